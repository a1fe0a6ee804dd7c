#!/usr/bin/env bash
# Renders the screenshots in docs/ from a built tree, on a private X server:
#   docs/message-box.png    the uninstall question
#   docs/image-buttons.png  the caption buttons: normal, hover (刷新), pressed (刷新)
#   docs/login-loading.png  the splash with its popup while the login page loads
#   docs/login-page.png     the same once the page has loaded
#   docs/launcher-playing.png     the launcher maximised, the game below its strip, the tray
#   docs/launcher-restored.png    the restored 1000 x 700 window
#   docs/launcher-fullscreen.png  full screen: the game alone on the whole screen
#   docs/launcher-tray-menu.png   the tray icon's menu
#   docs/compatibility.png  the local site's compatibility page in the game host, taken by its
#                           GUI test on the test rig
# and at 200 % (GDK_SCALE=2 on a 2560 x 1600 screen), each picture drawn from its 2x artwork:
#   docs/login-page-200.png     the splash with its loaded login page
#   docs/caption-200.png        the caption strip's right end with its buttons, over the game
#   docs/message-box-200.png    the exit question
# usage: tools/docs-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
probe=$build/tests/probes/ui_probe
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

"$probe" msgbox "卸载" "您是否确认卸载《Orvenna》？" >/dev/null 2>&1 &
pids+=($!)
box=$(window '^卸载$')
xdotool mousemove 0 0
sleep 0.5
import -window "$box" docs/message-box.png
kill "${pids[-1]}"

"$probe" buttons >/dev/null 2>&1 &
pids+=($!)
strip=$(window '^ui_probe buttons$')
eval "$(xdotool getwindowgeometry --shell "$strip")"
refresh_x=$((X + 700 - 448 + 29))
refresh_y=$((Y + 15))
xdotool mousemove 0 0; sleep 0.5
import -window "$strip" "$work/normal.png"
xdotool mousemove "$refresh_x" "$refresh_y"; sleep 0.5
import -window "$strip" "$work/hover.png"
xdotool mousedown 1; sleep 0.5
import -window "$strip" "$work/pressed.png"
xdotool mousemove 0 0 mouseup 1
for state in normal hover pressed; do
    convert "$work/$state.png" -background '#3a3a3a' -fill white -font DejaVu-Sans -pointsize 12 \
        label:"$state" -gravity west -append "$work/$state-labelled.png"
done
convert "$work/normal-labelled.png" "$work/hover-labelled.png" "$work/pressed-labelled.png" \
    -background '#3a3a3a' -splice 0x6 -append docs/image-buttons.png
# The login, in a home of its own, against the local publisher site: first with the login
# page held back (the popup shows its loading notice), then as it is.
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
mkdir -p "$HOME"
login_shot() {  # login_shot OUTPUT SITE_ARGS...
    local out=$1
    shift
    python3 tools/publisher-site/publisher_site.py --port 0 "$@" >"$work/site.log" 2>&1 &
    local site=$!
    pids+=($site)
    for _ in $(seq 100); do grep -q 'listening on' "$work/site.log" && break; sleep 0.1; done
    local address
    address=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/site.log" | head -1)
    ORVENNA_PUBLISHER=$address "$build/orvenna" 1 >/dev/null 2>&1 &
    local launcher=$!
    pids+=($launcher)
    window '^Orvenna登录器$' >/dev/null
    sleep 3
    import -window root -crop 1076x618+102+91 "$out"
    kill "$launcher" "$site"
    wait "$launcher" "$site" 2>/dev/null || true
}
login_shot docs/login-loading.png --fault "/client/gamecode/qv/skin/as/=stall,seconds=60"
login_shot docs/login-page.png

# The launcher with the game, after a sign-in with the keyboard, beside a panel with a tray.
cat >"$work/tint2rc" <<'TINT2'
panel_items = FSF
panel_size = 100% 32
panel_position = bottom center horizontal
panel_layer = top
strut_policy = follow_size
disable_transparency = 1
systray_padding = 0 4 2
systray_icon_size = 24
TINT2
tint2 -c "$work/tint2rc" >/dev/null 2>&1 &
pids+=($!)
sleep 1
python3 tools/publisher-site/publisher_site.py --port 0 >"$work/site.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q 'listening on' "$work/site.log" && break; sleep 0.1; done
address=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/site.log" | head -1)
G_MESSAGES_DEBUG=Orvenna ORVENNA_PUBLISHER=$address "$build/orvenna" 1 >/dev/null 2>"$work/launcher.log" &
pids+=($!)
for _ in $(seq 300); do grep -q 'login page complete' "$work/launcher.log" && break; sleep 0.1; done
sleep 1
xdotool type --delay 50 demo; xdotool key Tab; xdotool type --delay 50 orvenna; xdotool key Return
for _ in $(seq 300); do grep -q 'game host fit' "$work/launcher.log" && break; sleep 0.1; done
sleep 3
xdotool mousemove 900 500
import -window root docs/launcher-playing.png
xdotool mousemove $((1280 - 57 + 14)) 16 click 1     # restore
sleep 2
xdotool mousemove 0 0
import -window root docs/launcher-restored.png
eval "$(xdotool getwindowgeometry --shell "$(window '^Orvenna登录器$')")"
xdotool mousemove $((X + 1000 - 57 + 14)) $((Y + 16)) click 1   # maximise again
sleep 2
xdotool mousemove $((1280 - 192 + 42)) 16 click 1    # full screen
sleep 2
xdotool mousemove 900 500
import -window root docs/launcher-fullscreen.png
xdotool key alt+F4                                   # asks; Cancel leaves full screen
sleep 1
box=$(window '^关闭提示$')
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + 120 + 39)) $((Y + 96 + 12)) click 1
sleep 2
xdotool mousemove 640 784 click 3                    # the tray icon's menu
sleep 1
import -window root docs/launcher-tray-menu.png
xdotool key Escape
# The compatibility page: its GUI test runs it in the game host and keeps the picture.
ORVENNA_SCREENSHOT_DIR=$PWD/docs "$build/tests/gui/gui_page_feature_tests" \
    --gtest_filter='*CompatibilityPage*' >/dev/null

# At 200 %: a screen twice the size, GDK_SCALE=2, a home of its own.
exec 6>"$work/display-200"
Xvfb -displayfd 6 -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display-200 ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display-200")
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
export HOME=$work/home-200 XDG_DATA_HOME=$work/home-200/data XDG_CACHE_HOME=$work/home-200/cache
mkdir -p "$HOME"
python3 tools/publisher-site/publisher_site.py --port 0 >"$work/site-200.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q 'listening on' "$work/site-200.log" && break; sleep 0.1; done
address=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/site-200.log" | head -1)
GDK_SCALE=2 G_MESSAGES_DEBUG=Orvenna ORVENNA_PUBLISHER=$address "$build/orvenna" 1 >/dev/null \
    2>"$work/launcher-200.log" &
pids+=($!)
for _ in $(seq 300); do grep -q 'login page shown' "$work/launcher-200.log" && break; sleep 0.1; done
sleep 1
import -window root -crop 2152x1236+204+182 docs/login-page-200.png
xdotool type --delay 50 demo; xdotool key Tab; xdotool type --delay 50 orvenna; xdotool key Return
for _ in $(seq 300); do grep -q 'game host fit' "$work/launcher-200.log" && break; sleep 0.1; done
sleep 3
xdotool mousemove 1800 900
import -window root -crop 1100x140+1460+0 docs/caption-200.png
xdotool mousemove $((2560 - 2 * 28 + 28)) 32 click 1  # close: asks
box=$(window '^关闭提示$')
xdotool mousemove 0 0
sleep 1
import -window "$box" docs/message-box-200.png
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + 2 * (120 + 39))) $((Y + 2 * (96 + 12))) click 1
echo "wrote docs/message-box.png docs/image-buttons.png docs/login-loading.png docs/login-page.png"
echo "      docs/launcher-playing.png docs/launcher-restored.png docs/launcher-fullscreen.png"
echo "      docs/launcher-tray-menu.png docs/compatibility.png"
echo "      docs/login-page-200.png docs/caption-200.png docs/message-box-200.png"
