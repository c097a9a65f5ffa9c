#!/usr/bin/env bash
# Demo: builds the Release configuration, creates a demo registry on first
# run, starts the stand-in application server on a free port and the client
# connected to it. Extra arguments go to the client.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh

BUILD=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

SERVER="$BUILD/standin_server/vmsr_standin"
CLIENT="$BUILD/programs/Velmora6JD"
DEMO_DIR=${VM_DEMO_DIR:-$HOME/.local/share/velmora-demo}
DEMO_DB="$DEMO_DIR/registry.sqlite"

if [ ! -x "$SERVER" ]; then
  echo "The stand-in server is not built yet; nothing to start."
  exit 0
fi
mkdir -p "$DEMO_DIR"
[ -f "$DEMO_DB" ] || "$SERVER" --db "$DEMO_DB" --init --demo-patients 200

PORT_FILE=$(mktemp)
"$SERVER" --db "$DEMO_DB" --listen 127.0.0.1 --port 0 >"$PORT_FILE" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null; rm -f "$PORT_FILE"' EXIT
for _ in $(seq 50); do
  grep -q '^LISTENING' "$PORT_FILE" && break
  sleep 0.1
done
PORT=$(awk '/^LISTENING/ {print $2; exit}' "$PORT_FILE")
echo "Stand-in server: localhost:$PORT (demo users are listed in standin_server/README.md)"

if [ -x "$CLIENT" ]; then
  "$CLIENT" "$@"
else
  echo "The client is not built yet; the server runs until Ctrl+C."
  wait $SERVER_PID
fi
