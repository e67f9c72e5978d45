#!/usr/bin/env bash
# Sets up everything and runs every test: the native tests through CTest, the same tests built
# with AddressSanitizer and UndefinedBehaviorSanitizer, the threaded ones with ThreadSanitizer,
# every fuzz target for 30 seconds, and the page's tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# One tree after the other, each with every core.
scripts/build.sh
scripts/sanitized-tests.sh build asan tsan
scripts/fuzz.sh build

status=0
# The fuzz targets run beside the tests, on a core each.
scripts/fuzz.sh run 30 >build-fuzz/run.log 2>&1 &
fuzz_pid=$!
(cd build && ctest --output-on-failure -j"$(nproc)") || status=1
scripts/sanitized-tests.sh test asan tsan || status=1
if [ -f ui/package.json ]; then
  (cd ui && npm test) || status=1
fi
wait "$fuzz_pid" || status=1
cat build-fuzz/run.log
echo "scripts/test.sh: $([ $status -eq 0 ] && echo passed || echo FAILED) in $((SECONDS / 60)) min $((SECONDS % 60)) s"
exit $status
