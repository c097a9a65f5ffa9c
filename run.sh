#!/usr/bin/env bash
# Demo: builds the Release configuration, creates a demo registry on first
# run, starts the stand-in application server on a free port and the client
# logged in to it as the demo administrator (the password goes through the
# environment, never on the command line).
#   ./run.sh            the client logs in by itself
#   ./run.sh --dialog   the client shows its login dialog, server and user filled in
# Further arguments go to the client.
set -euo pipefail
cd "$(dirname "$0")"

# The client is a window: without a display say what to do, before anything
# is installed or built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ "${QT_QPA_PLATFORM:-}" != offscreen* ]]; then
  echo "run.sh: no graphical display; start it in a desktop session, or without one as 'xvfb-run ./run.sh' (xvfb comes with scripts/install-deps.sh)." >&2
  exit 2
fi

bash scripts/install-deps.sh

DIALOG=0
if [ "${1:-}" = "--dialog" ]; then
  DIALOG=1
  shift
fi

BUILD=${BUILD_DIR:-build/release}
[ -x "$BUILD/programs/Velmora6JD" ] || echo "Building the client and the stand-in server: the first build takes 10 to 20 minutes, later ones only what changed..."
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target vmsr_standin Velmora6JD

SERVER="$BUILD/standin_server/vmsr_standin"
CLIENT="$BUILD/programs/Velmora6JD"
DEMO_DIR=${VM_DEMO_DIR:-$HOME/.local/share/velmora-demo}
DEMO_DB="$DEMO_DIR/registry.sqlite"
DEMO_USER=${VELMORA_DEMO_USER:-ADMIN}
export VELMORA_PASSWORD=${VELMORA_PASSWORD:-velmora-admin}

# The demo registry is made again when its seed, schema or patient generator
# has changed since it was made, so that an updated tree shows its own
# vocabularies; the earlier registry is kept beside it.
DEMO_STAMP="$DEMO_DIR/seed.stamp"
SEED_HASH=$(cat standin_server/seed/*.sql standin_server/seed/vocabularies/*.tsv \
  standin_server/VmSrDatabase.cpp standin_server/VmSrDemoPatients.cpp standin_server/VmSrSeedVocabularies.cpp \
  standin_server/VmSrVocIndex.cpp |
  sha256sum | cut -d' ' -f1)
mkdir -p "$DEMO_DIR"
if [ -f "$DEMO_DB" ] && [ "$(cat "$DEMO_STAMP" 2>/dev/null)" != "$SEED_HASH" ]; then
  echo "The demo registry was made from an earlier seed: making it again (the earlier one is kept as $DEMO_DB.old)."
  for part in "" -wal -journal; do
    if [ -f "$DEMO_DB$part" ]; then mv -f "$DEMO_DB$part" "$DEMO_DB.old$part"; fi
  done
  rm -f "$DEMO_DB-shm"
fi
if [ ! -f "$DEMO_DB" ]; then
  echo "Creating the demo registry (twenty thousand patients, once)..."
  "$SERVER" --db "$DEMO_DB" --init --demo-patients 20000
  echo "$SEED_HASH" >"$DEMO_STAMP"
fi

PORT_FILE=$(mktemp)
"$SERVER" --db "$DEMO_DB" --listen 127.0.0.1 --port 0 >"$PORT_FILE" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null; rm -f "$PORT_FILE"' EXIT
for _ in $(seq 100); do
  grep -q '^LISTENING' "$PORT_FILE" && break
  sleep 0.1
done
PORT=$(awk '/^LISTENING/ {print $2; exit}' "$PORT_FILE")
if [ -z "$PORT" ]; then
  echo "The stand-in server did not start (registry: $DEMO_DB)." >&2
  exit 1
fi
HOST="localhost:$PORT"
echo "Stand-in server: $HOST (demo users are listed in standin_server/README.md)"

# The demo keeps its own settings and installation data, so that nothing of
# the user's own client configuration is touched.
VERSION=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
export APPDATA="$DEMO_DIR/appdata"
export VELMORA_INSTALL_INFO="$DEMO_DIR/install.ini"
printf '[CurrentVersion]\nFileVersion=%s\nProductVersion=%s\n' "$VERSION" "${VERSION%.*.*}" >"$VELMORA_INSTALL_INFO"

if [ "$DIALOG" = 1 ]; then
  INI_DIR="$APPDATA/Velmora6JD/Client/Bin"
  mkdir -p "$INI_DIR"
  printf '[Connection]\nconnection=TCP/IP\nHostName=%s\nUserName=%s\n' "$HOST" "$DEMO_USER" >"$INI_DIR/Velmora6JD.ini"
  unset VELMORA_PASSWORD
  "$CLIENT" "$@"
else
  "$CLIENT" -h "$HOST" -l "$DEMO_USER" "$@"
fi
