#!/usr/bin/env bash
# private-network.sh COMMAND [ARG...]
# Runs COMMAND in a network namespace of its own with only loopback up, so that it can listen on
# the program's fixed port 47321 beside other tests and programs. Creating the namespace needs
# root (or CAP_SYS_ADMIN); without it the script says so and exits with 77, which CTest counts as
# a skipped test.
set -euo pipefail

if [ "${VANTORELLE_PRIVATE_NETWORK:-}" != 1 ]; then
  if ! unshare --net true 2>/dev/null; then
    echo "private-network: skipped: cannot create a network namespace (unshare --net needs root" \
         "or CAP_SYS_ADMIN); this test runs the program on its fixed port 47321 there" >&2
    exit 77
  fi
  exec unshare --net env VANTORELLE_PRIVATE_NETWORK=1 "$0" "$@"
fi
ip link set lo up
exec "$@"
