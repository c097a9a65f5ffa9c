#!/usr/bin/env bash
# The Debian packages of a build install a client that works: both packages
# are built, unpacked into a scratch root, the unpacked stand-in server is
# started over a new registry and the unpacked client logs in to it, finds
# its templates, its guide and its installation data, and shows its main form.
#   install_package.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SCRATCH=$(mktemp -d)
SERVER_PID=
CLIENT_PID=
cleanup() {
  [ -n "$CLIENT_PID" ] && kill "$CLIENT_PID" 2>/dev/null
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to $2 seconds for the pattern $3 in the file $1.
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    grep -q "$3" "$1" && return 0
    sleep 0.1
  done
  return 1
}

cpack --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH/pkg" >"$SCRATCH/cpack.log" 2>&1 || { cat "$SCRATCH/cpack.log"; fail "cpack"; }
ROOT="$SCRATCH/root"
mkdir -p "$ROOT"
for deb in velmora6jd vmsr-standin; do
  file=$(ls "$SCRATCH"/pkg/${deb}_*.deb 2>/dev/null | head -1)
  [ -n "$file" ] || fail "no package $deb (cpack made: $(ls "$SCRATCH/pkg"))"
  dpkg-deb -f "$file" Package Version Depends | sed "s/^/$deb: /"
  dpkg -x "$file" "$ROOT"
done

APP="$ROOT/opt/Velmora6JD"
for f in Bin/Velmora6JD Bin/VmUpdater Bin/libVmRep6JD.so RTmp/F7.fr3 Help/VmHelp6JD/index.html; do
  [ -f "$APP/$f" ] || fail "the client package lacks $f"
done
[ -d "$APP/Bin/Schema" ] || fail "the client package lacks Bin/Schema"
# Every picture the guide's pages name is installed beside them.
for page in "$APP"/Help/VmHelp6JD/*.html; do
  for picture in $(grep -o '<img src="[^"]*"' "$page" | sed 's/^<img src="//; s/"$//'); do
    [ -f "$APP/Help/VmHelp6JD/$picture" ] || fail "$(basename "$page") names $picture, which is not installed"
  done
done
# Qt's own texts in Russian come from Debian's translations of Qt.
dpkg-deb -f "$(ls "$SCRATCH"/pkg/velmora6jd_*.deb | head -1)" Depends | grep -q 'qt6-translations-l10n' \
  || fail "the client package does not depend on qt6-translations-l10n"
for f in etc/xdg/KVERN/Velmora6JD.ini usr/share/applications/velmora6jd.desktop \
         usr/share/icons/hicolor/scalable/apps/velmora6jd.svg usr/sbin/vmsr_standin lib/systemd/system/vmsr-standin.service; do
  [ -f "$ROOT/$f" ] || fail "the packages lack /$f"
done
grep -q '^Exec=/opt/Velmora6JD/Bin/Velmora6JD$' "$ROOT/usr/share/applications/velmora6jd.desktop" || fail "desktop entry"

"$ROOT/usr/sbin/vmsr_standin" --db "$SCRATCH/registry.sqlite" --init --demo-patients 5 >/dev/null
"$ROOT/usr/sbin/vmsr_standin" --db "$SCRATCH/registry.sqlite" --listen 127.0.0.1 --port 0 >"$SCRATCH/server.out" 2>&1 &
SERVER_PID=$!
wait_for "$SCRATCH/server.out" 30 '^LISTENING' || fail "the stand-in did not start: $(cat "$SCRATCH/server.out")"
PORT=$(awk '/^LISTENING/ {print $2; exit}' "$SCRATCH/server.out")

# The installation data as the package put them; the unpacked tree stands
# where the package would install it.
env QT_QPA_PLATFORM=offscreen VELMORA_UNATTENDED=1 APPDATA="$SCRATCH/appdata" VELMORA_PASSWORD=velmora-admin \
  VELMORA_INSTALL_INFO="$ROOT/etc/xdg/KVERN/Velmora6JD.ini" \
  "$APP/Bin/Velmora6JD" -h "localhost:$PORT" -l ADMIN >"$SCRATCH/client.out" 2>&1 &
CLIENT_PID=$!
wait_for "$SCRATCH/client.out" 120 'установочные данные' || fail "the client did not show its main form: $(cat "$SCRATCH/client.out")"
kill -TERM "$CLIENT_PID"
wait "$CLIENT_PID" || fail "the client ended with $?: $(cat "$SCRATCH/client.out")"
CLIENT_PID=

out=$(cat "$SCRATCH/client.out")
echo "$out"
grep -q "главная форма показана" <<<"$out" || fail "no main form"
grep -q "шаблоны отчетов: $APP/RTmp;" <<<"$out" || fail "templates not found in $APP/RTmp"
grep -q "руководство: $APP/Help/VmHelp6JD/index.html;" <<<"$out" || fail "guide not found"
grep -q "Velmora6JD.ini: верны" <<<"$out" || fail "installation data not accepted"
! grep -q "СООБЩЕНИЕ\|QStandardPaths" <<<"$out" || fail "messages at start"
echo "ok"
