#!/usr/bin/env bash
# The native tests built with sanitizers, each set in a tree of its own, build-<set>/:
#   scripts/sanitized-tests.sh build SET...   builds the trees
#   scripts/sanitized-tests.sh test SET...    runs their tests
#   scripts/sanitized-tests.sh SET...         both
# Sets:
#   asan  AddressSanitizer and UndefinedBehaviorSanitizer (g++), every native test
#   tsan  ThreadSanitizer (g++), the tests of the server, the runtime, the broadcast, the
#         commands and the child runners: the code that runs on more than one thread
# The program and the benchmarks are left out: the trees hold the core and its tests.
set -euo pipefail
cd "$(dirname "$0")/.."

# For SET: the -fsanitize list, the tests to run (ctest arguments; none for all) and the
# sanitizers' run-time options.
configure_set() {
  case "$1" in
    asan)
      sanitize=address,undefined
      tests=()
      export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1}"
      export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
      ;;
    tsan)
      sanitize=thread
      tests=(-R '^(HttpEndpoint|Listener|ManyPhones|Pairing|PairingAddresses|ParseClientMessage|PhoneSession|Robustness|Runtime|Broadcast|AppState|Commands|RunChild|RunButton|ToolRunners)\.')
      export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1}"
      ;;
    *)
      echo "sanitized-tests.sh: no set named '$1' (asan, tsan)" >&2
      exit 2
      ;;
  esac
}

build() {
  configure_set "$1"
  # -O1 keeps the checks quick and builds about twice as fast as -O2; -g1 gives the reports
  # their file and line.
  cmake -S . -B "build-$1" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DVANTORELLE_SANITIZE="$sanitize" -DVANTORELLE_BUILD_APP=OFF -DVANTORELLE_BUILD_BENCH=OFF
  cmake --build "build-$1" -j"$(nproc)"
}

run_tests() {
  configure_set "$1"
  (cd "build-$1" && ctest --output-on-failure -j"$(nproc)" "${tests[@]}")
}

step=all
case "${1:-}" in
  build | test) step=$1 && shift ;;
esac
[ $# -gt 0 ] || { echo "usage: scripts/sanitized-tests.sh [build|test] SET..." >&2; exit 2; }
status=0
for set_name in "$@"; do
  [ "$step" = test ] || build "$set_name"
  [ "$step" = build ] || run_tests "$set_name" || status=1
done
exit $status
