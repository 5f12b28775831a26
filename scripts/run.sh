#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts FlashQuill on
# the simulated adapter. Without a display (or with --xvfb) it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" normal
program="$root/build/normal/bin/flashquill"
use_xvfb=0
args=()
for a in "$@"; do
  if [[ "$a" == "--xvfb" ]]; then use_xvfb=1; else args+=("$a"); fi
done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then use_xvfb=1; fi
if ((use_xvfb)); then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "${args[@]}"
fi
exec "$program" "${args[@]}"
