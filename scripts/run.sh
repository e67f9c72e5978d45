#!/usr/bin/env bash
# Sets up everything, builds, and starts the application. Without a display (no DISPLAY), it
# runs on a virtual X display (Xvfb) with the openbox window manager, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

if [ -n "${DISPLAY:-}" ]; then
  exec build/src/vantorelle
fi
echo "No display (DISPLAY is not set): starting Vantorelle on a virtual X display (Xvfb)" \
     "with the openbox window manager. Stop it with Ctrl+C." >&2
exec tests/support/with-display.sh build/src/vantorelle
