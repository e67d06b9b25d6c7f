#!/usr/bin/env bash
# The program under sway (headless, no display needed), a compositor that draws the title bars,
# floats every fixed-size window, raises and hands the keyboard to whatever is clicked, and only
# marks a window that asks for the keyboard. For the error box, the information box and the About
# box: the box opens with the keyboard; after a click on the main window beside it, a Return typed
# at once still answers the box, and the box comes back on top with the keyboard; the main window
# has the keyboard again afterwards. Keys come from wtype's virtual keyboard, the
# pointer from sway's own seat commands; sway's window tree tells which window has the keyboard.
# sway refuses to run as root: there it runs as nobody, and everything else connects to it as root.
#   tests/e2e/sway.sh build/app/meandiff
set -euo pipefail
exe=$1
export LC_ALL=C.UTF-8
source "$(dirname "$0")/../xhelpers.sh"

runtime=$(mktemp -d)
compositor= keyboard= app=
cleanup() {
    for p in $app $keyboard $compositor; do kill "$p" 2>/dev/null || true; done
    [ -z "$compositor" ] || wait "$compositor" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown nobody:nogroup "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
cat >"$runtime/config" <<'CONFIG'
output HEADLESS-1 resolution 1024x768
CONFIG
chmod 644 "$runtime/config"
"${as_user[@]}" env HOME="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$runtime/config" >"$runtime/sway.log" 2>&1 &
compositor=$!
ready() {
    kill -0 "$compositor" 2>/dev/null || fail "sway ended: $(cat "$runtime/sway.log")"
    compgen -G "$runtime/sway-ipc.*.sock" >/dev/null && [ -S "$runtime/wayland-1" ]
}
wait_until ready || fail "sway not ready"
export WAYLAND_DISPLAY=wayland-1 SWAYSOCK
SWAYSOCK=$(compgen -G "$runtime/sway-ipc.*.sock" | head -n 1)
# A keyboard that stays plugged in: each wtype below plugs in one of its own for a moment, and the
# seat would have none between them.
wtype -s 100000000 " " &
keyboard=$!

# The program's windows in sway's tree: "title<TAB>focused<TAB>x y width height", one a line.
windows() { swaymsg -t get_tree | /usr/bin/python3 "$(dirname "$0")/swaytree.py"; }
has_keyboard() { windows | grep -q "^$1	True	"; }
present() { windows | grep -q "^$1	"; }
# Gone, in a tree that still shows the main window.
absent() {
    local w
    w=$(windows)
    grep -q "^平均値の差の検定	" <<<"$w" && ! grep -q "^$1	" <<<"$w"
}
rect() { windows | awk -F'\t' -v t="$1" '$1 == t { print $3 }'; }

# The client's protocol log tells when a menu opens.
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$exe" >"$runtime/app.log" 2>&1 &
app=$!
main_has_keyboard() {
    kill -0 "$app" 2>/dev/null || fail "the program ended: $(grep -av '^\[' "$runtime/app.log")"
    has_keyboard "平均値の差の検定"
}
wait_until main_has_keyboard || fail "no main window with the keyboard"
read -r main_x main_y main_w main_h <<<"$(rect "平均値の差の検定")"

# Clicks the main window at a point outside the box.
click_main_beside() {
    local bx by bw bh x y
    read -r bx by bw bh <<<"$(rect "$1")"
    x=$((main_x + 20)) y=$((main_y + main_h - 20))
    if [ "$x" -ge "$bx" ] && [ "$x" -lt $((bx + bw)) ] && [ "$y" -ge "$by" ] && [ "$y" -lt $((by + bh)) ]; then
        x=$((main_x + main_w - 20))
    fi
    swaymsg -q seat - cursor set "$x" "$y"
    swaymsg -q seat - cursor press button1
    swaymsg -q seat - cursor release button1
}
# Whether the box with this title is stacked above the main window, with the keyboard.
back_on_top() {
    local w
    w=$(windows)
    grep -q "^$1	True	" <<<"$w" &&
        [ "$(grep -n "^$1	" <<<"$w" | cut -d: -f1)" -gt "$(grep -n "^平均値の差の検定	" <<<"$w" | cut -d: -f1)" ]
}
# The box with this title, opened by the keys given, has the keyboard; a click on the main window
# beside it takes the keyboard there. Then either Return at once, which still answers the box
# (answer_at_once), or a wait until the box is back above the main window with the keyboard, and
# Return. The main window has the keyboard after the box.
box_after_a_click() {
    local how=$1 title=$2
    shift 2
    "$@"
    wait_until has_keyboard "$title" || fail "\"$title\" does not open with the keyboard: $(windows)"
    click_main_beside "$title"
    if [ "$how" = comes_back ]; then
        wait_until back_on_top "$title" || fail "after a click on the main window \"$title\" is not back on top with the keyboard: $(windows)"
    fi
    present "$title" || fail "a click on the main window closed \"$title\""
    wtype -k Return
    wait_until absent "$title" || fail "Return after a click on the main window leaves \"$title\" open: $(windows)"
    wait_until main_has_keyboard || fail "after \"$title\" the main window has no keyboard: $(windows)"
}
box_after_a_click answer_at_once "エラー" eval 'wtype abc; wtype -k Tab'
box_after_a_click comes_back "情報" wtype -M alt c -m alt
# The About box from the Help menu by its keys: Alt alone, H, and A once the menu is open.
popups() { grep -ac 'xdg_popup@[0-9]*\.configure(' "$runtime/app.log" || true; }
about_by_keys() {
    local before
    before=$(popups)
    wtype -k Alt_L
    wtype h
    menu_open() { [ "$(popups)" -gt "$before" ]; }
    wait_until menu_open || fail "Alt, then H opens no Help menu"
    wtype a
}
box_after_a_click comes_back "バージョン情報" about_by_keys
echo "under sway each box keeps the keys meant for it after a click on the main window, and comes back on top with the keyboard"
