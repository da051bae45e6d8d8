#!/usr/bin/env bash
# Builds the Debian package and checks it the way a bench PC would use it:
# lintian finds no errors, `apt-get install ./PACKAGE.deb` installs it with its
# dependencies, every installed program answers --version, every desktop entry
# is valid and starts its program (under Xvfb, still running after a few
# seconds), and `apt-get remove` takes it all away again. Changes the system's
# packages: meant for CI (root) or a throw-away machine (sudo).
#
#   bash scripts/check_package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

deb="$(bash scripts/package.sh | tail -n 1)"
package="$(dpkg-deb --field "$deb" Package)"
version="$(dpkg-deb --field "$deb" Version)"
echo "check-package: $deb"

lintian --fail-on error "$deb"

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y "$deb"
mapfile -t files < <(dpkg -L "$package")

failed=0
for file in "${files[@]}"; do
  case "$file" in
    /usr/bin/*)
      program="$(basename "$file")"
      if output="$(env -u DISPLAY -u WAYLAND_DISPLAY "$file" --version)" &&
         [ "$output" = "$program $version" ]; then
        echo "check-package: $file --version: $output"
      else
        echo "check-package: $file --version gave '$output'" >&2
        failed=1
      fi
      ;;
    /usr/share/applications/*.desktop)
      desktop-file-validate "$file"
      command_line="$(sed -n 's/^Exec=//p' "$file")"
      executable="$(command -v "${command_line%% *}" || true)"
      if [ -z "$executable" ]; then
        echo "check-package: $file starts '$command_line', which is not installed" >&2
        failed=1
        continue
      fi
      # A window program that came up stays up until it is closed: the
      # timeout ending it (124) is the success.
      status=0
      xvfb-run -a -s '-screen 0 1280x1024x24' timeout 5 $command_line >/dev/null 2>&1 ||
        status=$?
      if [ "$status" -eq 124 ]; then
        echo "check-package: $file starts $executable"
      else
        echo "check-package: $file: '$command_line' ended with $status within 5 s" >&2
        failed=1
      fi
      ;;
  esac
done

"${sudo_cmd[@]}" apt-get remove -y "$package"
for file in "${files[@]}"; do
  if [ -f "$file" ]; then
    echo "check-package: $file is still there after removal" >&2
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "check-package: $package $version builds, installs, starts and removes cleanly"
