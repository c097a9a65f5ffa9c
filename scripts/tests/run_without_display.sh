#!/usr/bin/env bash
# ./run.sh without a display ends at once with what to do and a non-zero
# code, before it installs or builds anything.
set -uo pipefail
ROOT=$1
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

start=$SECONDS
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM BUILD_DIR="$SCRATCH/build" VM_DEMO_DIR="$SCRATCH/demo" \
  timeout 20 "$ROOT/run.sh" >"$SCRATCH/out" 2>&1
code=$?
fail() { echo "FAIL: $*"; cat "$SCRATCH/out"; exit 1; }
[ "$code" -ne 0 ] || fail "exit code 0"
[ "$code" -ne 124 ] || fail "run.sh did not end within 20 s"
[ $((SECONDS - start)) -le 5 ] || fail "run.sh took $((SECONDS - start)) s"
[ "$(wc -l <"$SCRATCH/out")" -eq 1 ] || fail "more than one line of output"
grep -q "xvfb-run ./run.sh" "$SCRATCH/out" || fail "no word of xvfb-run"
grep -q "desktop session" "$SCRATCH/out" || fail "no word of a desktop session"
[ ! -e "$SCRATCH/build" ] && [ ! -e "$SCRATCH/demo" ] || fail "it built or created something"
echo "ok: $(cat "$SCRATCH/out")"
