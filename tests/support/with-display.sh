#!/usr/bin/env bash
# with-display.sh COMMAND [ARG...]
# Runs COMMAND on a fresh virtual X display (Xvfb, on a free display number) managed by openbox,
# then stops both. The command's exit status is the script's.
set -euo pipefail

workdir=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the given descriptor.
exec 3>"$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$workdir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$workdir/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
display=":$(tr -d '[:space:]' <"$workdir/display")"
[ "$display" != ":" ] || { echo "with-display: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display"

openbox --sm-disable --config-file /dev/null >"$workdir/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it has announced itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "with-display: openbox did not start" >&2; cat "$workdir/openbox.log" >&2; exit 1; }

# No accessibility bus on a virtual display.
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit $status
