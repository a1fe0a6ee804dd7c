#!/usr/bin/env bash
# Builds the launcher, starts the local publisher site on its default port and runs the
# launcher against it as a player would start it (from its menu entry: "orvenna 1").
# Needs an X display (DISPLAY); on a machine without one, run it under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")"

if [[ -z ${DISPLAY:-} ]]; then
    echo "run-launcher: no X display (DISPLAY is not set); start it from a desktop session" >&2
    echo "              or under a virtual one: xvfb-run -a ./run-launcher.sh" >&2
    exit 1
fi

./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

port=$(sed -n 's/^ORVENNA_LOCAL_SITE_PORT:STRING=//p' build/CMakeCache.txt)
log=$(mktemp)
python3 tools/publisher-site/publisher_site.py --port "$port" >"$log" 2>&1 &
site=$!
trap 'kill "$site" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 50); do
    grep -q 'listening on' "$log" 2>/dev/null && break
    kill -0 "$site" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
echo "run-launcher: publisher site on http://127.0.0.1:$port (demo account: demo / orvenna)"

ORVENNA_PUBLISHER="http://127.0.0.1:$port" ./build/orvenna 1
