#!/usr/bin/env bash
# Renders the README's pictures of both programs' windows into docs/, from
# the real binaries on their simulated bench, on a virtual X display of its
# own (no window manager, so the pictures show the windows' contents only):
#
#   docs/tesvane-main.png        tester main window, lamps lit by the autopilot
#   docs/tesvane-touchpad.png    touchpad window drawing the autopilot's trace
#   docs/tesvane-xinput.png      XInput test window with the pad in slot 0
#   docs/flashory-before.png     upgrader with a controller at firmware 1.23
#   docs/flashory-after.png      upgrader after Update, with its result
#
#   bash scripts/screenshots.sh
#
# The windows are placed side by side and driven as an operator would: a
# double-click on the touch area opens the touchpad window, a click on Update
# starts the run. Re-running the script renders the same windows again; the
# autopilot's moving parts stand where the moment of the picture finds them.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${ZEM_SCREENSHOT_DISPLAY:-}" ]; then
  bash scripts/setup.sh >&2
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  cmake --build build --target tesvane flashory --parallel "$(nproc)" >&2
  exec xvfb-run -a -s '-screen 0 1920x1200x24' env ZEM_SCREENSHOT_DISPLAY=1 bash "$0" "$@"
fi

mkdir -p docs
tesvane=build/tester/main_window/tesvane
flashory=build/upgrader/window/flashory
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT

# The id of the visible window called NAME, once it is there (up to 30 s).
window() {
  local id
  id="$(timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1)"
  if [ -z "$id" ]; then
    echo "screenshots: no window \"$1\" appeared" >&2
    exit 1
  fi
  echo "$id"
}

# Clicks (COUNT times) at the centre of a control given in the dialog units of
# a dialog template of WIDTH x HEIGHT units: the window's pixel size per unit
# maps it to pixels.
click_control() {
  local id=$1 width=$2 height=$3 x=$4 y=$5 w=$6 h=$7 count=$8
  local geometry pixel_width pixel_height
  geometry="$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')"
  pixel_width="${geometry%x*}"
  pixel_height="${geometry#*x}"
  xdotool mousemove --window "$id" \
    $(((2 * x + w) * pixel_width / (2 * width))) $(((2 * y + h) * pixel_height / (2 * height)))
  xdotool click --repeat "$count" --delay 80 1
}

shoot() {
  import -window "$1" "docs/$2.png"
  echo "screenshots: docs/$2.png"
}

# The tester: main window at the top left, XInput window beside it.
"$tesvane" --simulate >/dev/null 2>&1 &
pids+=($!)
main="$(window '^Zemrik Padtrion')"
xinput="$(window '^Tarka Test')"
xdotool windowmove "$main" 0 0
xdotool windowmove "$xinput" 960 0
# The autopilot presses every button in turn: after a few rounds the lamps of
# the buttons it has pressed stay green.
sleep 8
shoot "$main" tesvane-main
shoot "$xinput" tesvane-xinput

# Touch area 1026 (110, 47, 157 x 76 in the 538 x 320 main dialog): a
# double-click opens the touchpad window.
click_control "$main" 538 320 110 47 157 76 2
touchpad="$(window '^Touch')"
xdotool windowmove "$touchpad" 0 560
sleep 6
shoot "$touchpad" tesvane-touchpad
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
pids=()

# The upgrader: its controller comes up in normal mode at firmware 1.23.
"$flashory" --simulate >/dev/null 2>&1 &
pids+=($!)
upgrader="$(window '^qxd51836$')"
xdotool windowmove "$upgrader" 0 0
sleep 3
shoot "$upgrader" flashory-before
# Update 1001 (105, 200, 50 x 14 in the 268 x 249 dialog); the run ends with
# the "Update OK" message over the window.
click_control "$upgrader" 268 249 105 200 50 14 1
result="$(timeout 60 xdotool search --sync --onlyvisible --name '^Update OK$' | head -n 1 || true)"
if [ -z "$result" ]; then
  echo "screenshots: the update run did not end with \"Update OK\"" >&2
  exit 1
fi
sleep 1
import -window root -crop "$(xdotool getwindowgeometry "$upgrader" | sed -n 's/.*Geometry: //p')+0+0" \
  +repage docs/flashory-after.png
echo "screenshots: docs/flashory-after.png"
