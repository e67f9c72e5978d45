#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f ui/package.json ]; then
  # A download that stalls is given up after two minutes and tried again, not waited on for
  # npm's five minutes at each try.
  (cd ui && npm ci --no-audit --no-fund --fetch-timeout=120000 --fetch-retries=5 &&
    npm run build && npm run build:phone)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
