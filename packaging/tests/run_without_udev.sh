#!/bin/sh
# Runs a maintainer script as dpkg would (postinst configure, postrm remove)
# on a machine without a udev daemon, with an udevadm on PATH that records
# every call: the script must succeed and leave udevadm alone.
#   run_without_udev.sh SCRIPT CALL_LOG
set -eu
script="$1"
log="$2"
if [ -S /run/udev/control ]; then
  echo "a udev daemon runs here: nothing to check"
  exit 0
fi
stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
printf '#!/bin/sh\necho "udevadm $*" >> "%s"\n' "$log" > "$stand_in/udevadm"
chmod +x "$stand_in/udevadm"
rm -f "$log"
case "$(basename "$script")" in
  postinst) action=configure ;;
  *) action=remove ;;
esac
PATH="$stand_in:$PATH" sh "$script" "$action"
if [ -e "$log" ]; then
  echo "udevadm was called without a udev daemon:"
  cat "$log"
  exit 1
fi
echo "$(basename "$script") $action: done, udevadm left alone"
