#!/usr/bin/env bash
# Sets up everything, builds, and starts the application. Without a display (no DISPLAY), it
# runs on a virtual X display (Xvfb) with the openbox window manager, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

# Our own osascript, pbcopy, pbpaste and open come first on the program's PATH.
program=(env PATH="$PWD/build/system-tools/bin:$PATH" build/src/vantorelle)

if [ -n "${DISPLAY:-}" ]; then
  exec "${program[@]}"
fi
echo "No display (DISPLAY is not set): starting Vantorelle on a virtual X display (Xvfb)" \
     "with the openbox window manager. Stop it with Ctrl+C." >&2
exec tests/support/with-display.sh "${program[@]}"
