#!/usr/bin/env bash
# Sets up everything and runs every test: the native tests through CTest, then the page's tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

status=0
(cd build && ctest --output-on-failure -j"$(nproc)") || status=1
if [ -f ui/package.json ]; then
  (cd ui && npm test) || status=1
fi
exit $status
