#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f ui/package.json ]; then
  (cd ui && npm ci --no-audit --no-fund && npm run build && npm run build:phone)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
