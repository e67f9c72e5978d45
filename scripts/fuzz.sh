#!/usr/bin/env bash
# The fuzz targets of fuzz/, built with clang 14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/.
#   scripts/fuzz.sh build          builds them
#   scripts/fuzz.sh run [SECONDS]  runs every target at once, each for SECONDS (30 unless given)
#   scripts/fuzz.sh [SECONDS]      both
# Each target starts from its seed corpus in fuzz/corpus/<target>/ and keeps what it finds in
# build-fuzz/corpus/<target>/, so a later run goes on from there. A failing input is written to
# build-fuzz/findings/; rerun it with `build-fuzz/fuzz/<target> <file>`.
set -euo pipefail
cd "$(dirname "$0")/.."

build() {
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DVANTORELLE_SANITIZE=fuzzer-no-link,address,undefined -DVANTORELLE_BUILD_FUZZ=ON \
    -DVANTORELLE_BUILD_TESTS=OFF -DVANTORELLE_BUILD_BENCH=OFF -DVANTORELLE_BUILD_APP=OFF
  cmake --build build-fuzz -j"$(nproc)"
}

run() {
  local seconds=$1 failed=0 name binary
  # Debian installs clang 14's symbolizer under its own name only.
  if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}"
  fi
  local -A pids=()
  mkdir -p build-fuzz/findings build-fuzz/logs
  while read -r name binary; do
    mkdir -p "build-fuzz/corpus/$name"
    local dict=()
    [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$name-" "${dict[@]}" \
      "build-fuzz/corpus/$name" "fuzz/corpus/$name" >"build-fuzz/logs/$name.log" 2>&1 &
    pids[$name]=$!
  done <build-fuzz/fuzz_targets.txt
  for name in "${!pids[@]}"; do
    if wait "${pids[$name]}"; then
      echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
        "build-fuzz/logs/$name.log" | grep -o '[0-9]*$') runs in ${seconds} s, nothing found"
    else
      failed=1
      echo "fuzz $name FAILED; its log, build-fuzz/logs/$name.log, ends:" >&2
      tail -n 40 "build-fuzz/logs/$name.log" >&2
    fi
  done
  return $failed
}

case "${1:-}" in
  build) build ;;
  run) run "${2:-30}" ;;
  *) build && run "${1:-30}" ;;
esac
