#!/usr/bin/env bash
# The program under Wayland, in a private headless weston: its window opens, and the app_id it
# gives the compositor is the name of its desktop entry, so that a dock shows the window under the
# entry's name and icon.
#   tests/e2e/wayland.sh build/app/meandiff resources/io.github.meandiff.meandiff.desktop
set -euo pipefail
exe=$1
entry=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

runtime=$(mktemp -d)
chmod 700 "$runtime"
compositor=
app=
cleanup() {
    [ -z "$app" ] || kill "$app" 2>/dev/null || true
    [ -z "$compositor" ] || kill "$compositor" 2>/dev/null || true
    [ -z "$compositor" ] || wait "$compositor" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=meandiff-test LC_ALL=C.UTF-8

weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$runtime/weston.log" 2>&1 &
compositor=$!
deadline=$((SECONDS + 30))
until [ -S "$runtime/$WAYLAND_DISPLAY" ]; do
    kill -0 "$compositor" 2>/dev/null || fail "weston ended: $(cat "$runtime/weston.log")"
    [ "$SECONDS" -lt "$deadline" ] || fail "weston not ready after 30 s"
    sleep 0.05
done

# The client's own protocol log names every request it sends, app_id and title among them.
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$exe" >"$runtime/client.log" 2>&1 &
app=$!
deadline=$((SECONDS + 30))
until grep -aq 'xdg_toplevel@[0-9]*\.set_title("平均値の差の検定")' "$runtime/client.log"; do
    kill -0 "$app" 2>/dev/null || fail "the program ended: $(grep -av '^\[' "$runtime/client.log")"
    [ "$SECONDS" -lt "$deadline" ] || fail "no main window after 30 s"
    sleep 0.05
done
wanted=$(basename "$entry" .desktop)
app_id=$(grep -ao 'set_app_id("[^"]*")' "$runtime/client.log" | head -n 1)
[ "$app_id" = "set_app_id(\"$wanted\")" ] || fail "app_id: ${app_id:-none}, desktop entry: $wanted"
echo "under Wayland the window's app_id is $wanted, its desktop entry's name"
