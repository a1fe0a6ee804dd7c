#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the launcher need
# (with --bench also what the benchmarks compare against), then the sample games' npm packages
# (tools/games, which the local publisher site serves with --game NAME).
# Quick when everything is already there: apt is only asked about missing packages, and npm only
# when the games' lock file changed since their last install.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  # build
  cmake ninja-build g++ clang pkg-config binutils
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libglib2.0-dev libglib2.0-dev-bin
  zlib1g-dev libminizip-dev libsodium-dev nlohmann-json3-dev libx11-dev libxcb1-dev
  libdbusmenu-glib-dev
  libegl-dev libgles-dev
  librsvg2-bin python3
  # run time; the GStreamer plugins decode the game's sound (WAV, Ogg Vorbis, Opus and MP3 in
  # base and good, AAC in libav) and play it to the sound server (pulsesink, in good)
  glib-networking fonts-noto-cjk libgl1-mesa-dri
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # tests: X server, window manager, tray, compositor, input and inspection tools,
  # a Wayland desktop with XWayland, the tools that read our files, and HTTP servers
  libgtest-dev googletest xvfb xauth openbox tint2 xcompmgr xdotool x11-utils imagemagick
  weston xwayland desktop-file-utils zip unzip minisign nginx-light python3-gi curl
  # the X resources of a desktop set to 200 % (xrdb)
  x11-xserver-utils
  # the clipboard, the decoders' inspector, a private session bus and its monitor; Chinese
  # input: fcitx5 and ibus with pinyin and their GTK 3 modules
  xclip gstreamer1.0-tools dbus-daemon dbus-bin fcitx5 fcitx5-chinese-addons fcitx5-frontend-gtk3 ibus ibus-libpinyin
  ibus-gtk3
  # sound: a private sound server per GUI test and its recording library (gstreamer1.0-tools
  # above also makes the site's sound files)
  pulseaudio libpulse-dev
  # the Debian package: its tools, and the checkers of the package and its metadata
  dpkg-dev lintian appstream man-db
)

# The sample games come from the npm registry through npm: Debian's where the machine has none
# (a machine may have node and npm from elsewhere, whose package conflicts with Debian's npm).
if ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

# The clients benchmark (bench/run clients) compares the launcher with a browser's app window
# and draws its chart, the soak benchmark (bench/run soak) counts X resources with xrestop: only
# `./setup.sh --bench` installs these.
if [[ ${1:-} == --bench ]]; then
  packages+=(chromium python3-matplotlib xrestop)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
else
  echo "setup: installing ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: installing packages needs root (run as root or through sudo)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "setup: done"
fi

# The games exactly as tools/games/package-lock.json pins them (versions and integrity hashes),
# unmodified: no install scripts run. npm ci replaces node_modules whole, so a copy of the lock
# file it installed marks an install that needs no repeat.
games=tools/games
installed="$games/node_modules/.installed-package-lock.json"
if ! cmp -s "$games/package-lock.json" "$installed"; then
  echo "setup: installing the sample games (npm ci in $games)"
  (cd "$games" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$games/package-lock.json" "$installed"
fi
