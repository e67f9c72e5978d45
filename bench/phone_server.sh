#!/usr/bin/env bash
# The phone server beside the Node.js peer and the floors, in one run, with the phone benchmark
# (a copy of it, built: cp -r ../shared/bench /tmp/bench && (cd /tmp/bench && npm ci && make)):
#
#   bench/phone_server.sh /tmp/bench [OUT]
#
# In a private network namespace (port 47321 is the program's) on a virtual display of its own,
# in this order: the benchmark's loopback floor; the connection floor (build/bench/board_floor:
# Beast's handshake, then the board for the first text, nothing else) under the servers' connect
# case; the Node peer beside the program; with BEFORE set to another build of the program (an
# earlier one, say), that build beside this one. ROUNDS (default 5) and the benchmark's other
# settings pass through. Needs root (unshare) and a build in build/.
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$self")/.."

case "${1:-}" in
  --in-namespace)
    ip link set lo up
    exec tests/support/with-display.sh bash "$self" --on-display
    ;;
  --on-display)
    cd "$BENCH"
    # shellcheck source=/dev/null
    source ./lib.sh
    split_cpus
    raise_nofile 1000 || true
    echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
    OUT=$OUT/floor ./loopback_floor.sh

    # Below the range of the clients' own ports, so no connection of the runs before holds it.
    floor_port=31390
    start_bg "$OUT/board_floor.log" "${PIN_SERVER[@]}" "$BOARD_FLOOR" $floor_port "$BENCH/board.json"
    floor_pid=$STARTED_PID
    wait_port $floor_port 10 || { echo "board_floor did not start:" >&2; cat "$OUT/board_floor.log" >&2; exit 1; }
    echo "connection floor (board_floor), connect case:"
    for ((r = 1; r <= ROUNDS; r++)); do
      "${PIN_LOAD[@]}" build/wsload connect --port $floor_port --conns "${CONNECT_CONNS:-1000}" \
        --inflight "${CONNECT_INFLIGHT:-128}" --threads "${LOAD_THREADS:-4}" |
        tail -n 1 | tee -a "$OUT/board_floor.txt"
    done
    stop_pid "$floor_pid"

    # shellcheck disable=SC2016
    OUT=$OUT/compare LABEL_A=node LABEL_B=app ./compare.sh \
      'node $BENCH/peer_server.mjs --port $PORT --board $BOARD --spawn /bin/true' \
      '$BENCH/app_server.sh'
    if [ -n "${BEFORE:-}" ]; then
      # shellcheck disable=SC2016
      OUT=$OUT/before LABEL_A=before LABEL_B=app ./compare.sh \
        'env VANTORELLE_APP=$BEFORE $BENCH/app_server.sh' '$BENCH/app_server.sh'
    fi
    echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
    ;;
esac

BENCH=$(cd "${1:?usage: bench/phone_server.sh BENCH_DIR [OUT]}" && pwd)
OUT=${2:-$BENCH/results/phone-server-$(date +%Y%m%d-%H%M%S)}
export BENCH OUT ROUNDS=${ROUNDS:-5} BEFORE=${BEFORE:-}
export VANTORELLE_APP=$PWD/build/src/vantorelle BOARD_FLOOR=$PWD/build/bench/board_floor
if [ ! -x "$VANTORELLE_APP" ] || [ ! -x "$BOARD_FLOOR" ]; then
  echo "build first: scripts/build.sh" >&2
  exit 1
fi
[ -x "$BENCH/build/wsload" ] || { echo "$BENCH is not built: (cd $BENCH && npm ci && make)" >&2; exit 1; }
mkdir -p "$OUT"
exec unshare --net bash "$self" --in-namespace
