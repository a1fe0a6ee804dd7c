#!/usr/bin/env bash
# Builds the launcher, starts the local publisher site on its default port and runs the
# launcher against it as a player would start it (from its menu entry: "orvenna 1").
# Needs an X display (DISPLAY); on a machine without one, run it under xvfb-run.
#
#   ./run-launcher.sh [--game NAME] [--offer-update [VERSION]]
#
# With --game the site serves a third-party game at the game address after sign-in instead of
# its demo, from the npm packages ./setup.sh installs: "phaser" (a scene of ours on that engine:
# arrow keys and a click move the square, Space or a click plays a tone, F or [ 全屏 ] toggles
# the engine's full screen) or "2048" (the complete tile game: arrow keys, New Game).
# With --offer-update the site offers this build a signed newer one (VERSION, by default this
# version with its last field raised), which the launcher installs when its login page loads.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    echo "usage: ./run-launcher.sh [--game phaser|2048|demo] [--offer-update [VERSION]]" >&2
    exit 2
}
offer=""
game=""
while (($# > 0)); do
    case $1 in
        --offer-update)
            offer=next
            if [[ $# -gt 1 && $2 != --* ]]; then
                offer=$2
                shift
            fi
            ;;
        --game)
            [[ $# -gt 1 ]] || usage
            game=$2
            shift
            ;;
        *) usage ;;
    esac
    shift
done

if [[ -z ${DISPLAY:-} ]]; then
    echo "run-launcher: no X display (DISPLAY is not set); start it from a desktop session" >&2
    echo "              or under a virtual one: xvfb-run -a ./run-launcher.sh" >&2
    exit 1
fi

./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

port=$(sed -n 's/^ORVENNA_LOCAL_SITE_PORT:STRING=//p' build/CMakeCache.txt)
site_args=(--port "$port")
if [[ -n $game ]]; then
    site_args+=(--game "$game")
fi
if [[ -n $offer ]]; then
    # A signed newer build, offered to this build's version only: the new one finds no update.
    if [[ $offer == next ]]; then
        build=$(tools/make-update-build)
    else
        build=$(tools/make-update-build "$offer")
    fi
    current=$(readelf -n build/orvenna | sed -n 's/.*"version":"\([^"]*\)".*/\1/p')
    site_args+=(--builds "$(dirname "$build")"
                --version-answer-for "$current=http://127.0.0.1:$port/builds/$(basename "$build")")
    echo "run-launcher: offering $(basename "$build") to version $current"
fi
# The sound page's tone files, made by the build.
if [[ -d build/tools/publisher-site/sounds ]]; then
    site_args+=(--sounds build/tools/publisher-site/sounds)
fi
log=$(mktemp)
python3 tools/publisher-site/publisher_site.py "${site_args[@]}" >"$log" 2>&1 &
site=$!
trap 'kill "$site" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 50); do
    grep -q 'listening on' "$log" 2>/dev/null && break
    kill -0 "$site" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
echo "run-launcher: publisher site on http://127.0.0.1:$port (demo account: demo / orvenna)${game:+, game: $game}"

export ORVENNA_PUBLISHER="http://127.0.0.1:$port"
status=0
./build/orvenna 1 || status=$?

# After an update this launcher has ended and the downloaded build replaces the installed one,
# which then starts: keep the site up for the new launcher until it ends too.
if [[ -n $offer && $status == 0 ]]; then
    installed="${XDG_DATA_HOME:-$HOME/.local/share}/plexo/qv/orvenna"
    log_file="$(dirname "$installed")/res/update.log"
    # The hand-off's outcome: the line before the closing separator.
    outcome() {
        iconv -f UTF-16LE -t UTF-8 "$log_file" 2>/dev/null | tail -n 2 | head -n 1 |
            sed 's/.*UpdateModule\t//'
    }
    for _ in $(seq 100); do
        [[ $(outcome) == Update* || $(outcome) == ERROR* ]] && break
        sleep 0.2
    done
    echo "run-launcher: hand-off: $(outcome)"
    if [[ $(outcome) == *"Update success"* ]]; then
        for _ in $(seq 50); do
            pids=()
            for proc in /proc/[0-9]*; do
                [[ $(readlink "$proc/exe" 2>/dev/null) == "$installed" ]] && pids+=("$proc")
            done
            ((${#pids[@]} > 0)) && break
            sleep 0.1
        done
        for proc in "${pids[@]}"; do
            while [[ -e $proc ]]; do sleep 0.5; done
        done
    fi
fi
exit "$status"
