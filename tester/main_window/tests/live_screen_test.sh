#!/bin/sh
# The real tesvane on its simulated bench, on an X display of its own: what
# the operator sees keeps following the pad while the windows paint at screen
# rate. Read from the screen only: the main window's picture changes from one
# look to the next, and the lamps of the buttons the autopilot has pressed
# turn green there.
#   live_screen_test.sh TESVANE
set -eu
if [ -z "${ZEM_LIVE_SCREEN_DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' env ZEM_LIVE_SCREEN_DISPLAY=1 sh "$0" "$@"
fi
# The test runner's offscreen platform would keep the program off this display.
unset QT_QPA_PLATFORM

work=$(mktemp -d)
"$1" --simulate >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT

main=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zemrik Padtrion' | head -n 1)
xinput=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tarka Test' | head -n 1)
# The XInput window opens over the main window; put it below.
xdotool windowmove "$xinput" 0 540

# Pure-green pixels of the main window: lamps of tested buttons.
green_pixels() {
  convert "$1" -fill black +opaque 'rgb(0,255,0)' -fill white -opaque 'rgb(0,255,0)' \
    -format '%[fx:round(mean*w*h)]' info:
}

import -window "$main" "$work/first.png"
changed=0
lit=0
looks=0
while [ "$looks" -lt 200 ]; do
  looks=$((looks + 1))
  import -window "$main" "$work/now.png"
  if [ "$changed" -eq 0 ] &&
     [ "$(compare -metric AE "$work/first.png" "$work/now.png" null: 2>&1 || true)" != "0" ]; then
    changed=1
  fi
  # Six lamps' worth of green (a lamp face is about 20 x 20 pixels).
  if [ "$(green_pixels "$work/now.png")" -ge 2400 ]; then lit=1; fi
  if [ "$changed" -eq 1 ] && [ "$lit" -eq 1 ]; then
    echo "live screen: the main window follows the pad and shows tested lamps green ($looks looks)"
    exit 0
  fi
done
echo "live screen: after $looks looks: picture changed=$changed, lamps lit=$lit" >&2
exit 1
