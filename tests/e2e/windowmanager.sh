#!/usr/bin/env bash
# The program's windows as a window manager (or none) handles them, end to end:
#  1. fresh starts in a row, each right after the window manager itself has started (when it is
#     openbox): the main window opens with its frame centred on the screen, and the help viewer
#     that F1 opens has its frame centred on the main window's, within 12 pixels; the offsets are
#     printed;
#  2. every box (error, information, progress, About) belongs to the main window (transient for
#     it), offers no maximise, and asks for no minimise; where the window manager honours that
#     (xfwm4), it offers none; openbox and KWin give every dialog a minimise action, and there
#     minimising a box (the information box, the progress box) takes the main window with it and
#     both come back together. After a click on the main window the box is still above it;
#  3. at a scale of 2 on this 1024 x 768 screen the main window, frame and all, fits the screen's work
#     area, its client area scrolling inside it.
# Run under an X server: tests/xserver.sh [--wm[=NAME]] 1024x768x24 tests/e2e/windowmanager.sh build/app/meandiff [starts]
set -euo pipefail
exe=$1
starts=${2:-1}
export LC_ALL=C.UTF-8
manager=${WINDOW_MANAGER:-none}

source "$(dirname "$0")/../xhelpers.sh"

# The screen's work area: sets area_x, area_y, area_width, area_height.
work_area() {
    local values
    values=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/^_NET_WORKAREA(CARDINAL) = //p')
    if [ -n "$values" ]; then
        IFS=', ' read -r area_x area_y area_width area_height _ <<<"$values"
    else
        area_x=0 area_y=0
        read -r area_width area_height < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
    fi
}

# openbox replaced by a fresh one, which has to frame the next program's windows from scratch.
fresh_window_manager() {
    [ "$manager" = openbox ] || return 0
    local before
    before=$(xprop -root _NET_SUPPORTING_WM_CHECK)
    openbox --replace >/dev/null 2>&1 &
    replaced() {
        local now
        now=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)
        [ "$now" != "$before" ] && [[ $now == *"window id"* ]] && xprop -root _NET_WORKAREA >/dev/null 2>&1
    }
    wait_until replaced || fail "openbox did not start again"
}

quit() {
    kill "$app"
    wait "$app" 2>/dev/null || true
}

# 1. Fresh starts: the main window centred on the screen, the help viewer on the main window.
work_area
placements=()
for start_number in $(seq "$starts"); do
    fresh_window_manager
    start
    # The window manager frames the window a moment after it shows.
    screen_centred() {
        frame "$main"
        main_off_x=$(((2 * x + width - 2 * area_x - area_width) / 2))
        main_off_y=$(((2 * y + height - 2 * area_y - area_height) / 2))
        [ "${main_off_x#-}" -le 1 ] && [ "${main_off_y#-}" -le 1 ]
    }
    wait_until screen_centred ||
        fail "start $start_number: the main window is framed $main_off_x,$main_off_y px off the screen's centre"
    xdotool key F1
    wait_until shown "平均値の差の検定 ヘルプ" || fail "start $start_number: F1 opens no help"
    viewer=$(window_id "平均値の差の検定 ヘルプ")
    wait_until centred_on "$viewer" "$main" ||
        fail "start $start_number: the help viewer's frame is $off_x,$off_y px off the main window's centre"
    placements+=("$off_x,$off_y")
    quit
done
echo "under $manager, the help viewer's frame off the main window's centre in $starts fresh starts:" \
    "$(printf '%s\n' "${placements[@]}" | sort | uniq -c | awk '{ printf "%s%s px %d times", (NR > 1 ? ", " : ""), $2, $1 }')"

# 2. The boxes. Each belongs to the main window and asks for no minimise or maximise (its Motif
# hints: functions 8 and 16, decorations 32 and 64); the window manager offers no maximise, and no
# minimise where it follows the window's wishes.
transient_for_main() { [ "$(xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*# //p')" = "$(printf '0x%x' "$main")" ]; }
check_box() {
    local box=$1 caption=$2 hints functions decorations actions
    transient_for_main "$box" || fail "$caption: $(xprop -id "$box" WM_TRANSIENT_FOR), the main window is $(printf '0x%x' "$main")"
    hints=$(xprop -id "$box" _MOTIF_WM_HINTS | sed -n 's/.* = //p')
    IFS=', ' read -r _ functions decorations _ <<<"$hints"
    [ $((functions & 24)) = 0 ] && [ $((decorations & 96)) = 0 ] || fail "$caption asks for minimise or maximise: $hints"
    [ "$manager" != none ] || return 0
    wait_until bash -c "xprop -id $box _NET_WM_ALLOWED_ACTIONS | grep -q ACTION_CLOSE" || fail "$caption: no allowed actions"
    actions=$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)
    [[ $actions != *MAXIMIZE* ]] || fail "$caption can be maximised: $actions"
}
# Whether the window manager offers to minimise the window after all (openbox and KWin offer it to
# every dialog, whatever the window asks for).
minimisable() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MINIMIZE; }
# Where a box can be minimised, it takes the main window with it, and both come back together.
minimise_round_trip() {
    local box=$1 caption=$2
    minimisable "$box" || return 0
    xdotool windowminimize "$box"
    wait_until hidden "$main" || fail "minimising $caption leaves the main window on screen, taking no input"
    xdotool windowactivate "$main"
    wait_until showing "$box" || fail "$caption stays minimised when the main window comes back"
    wait_until above "$box" "$main" || fail "$caption comes back below the main window"
    minimised_boxes+=("$caption")
}
minimised_boxes=()
hidden() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
showing() { ! hidden "$1"; }
# Whether the first window is stacked above the second.
above() {
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n')
    [ "$(grep -nx "$(printf '0x%x' "$1")" <<<"$order" | cut -d: -f1)" -gt \
        "$(grep -nx "$(printf '0x%x' "$2")" <<<"$order" | cut -d: -f1)" ]
}

fresh_window_manager
start
xdotool key alt+r # sizes of 0: the sample-size error
wait_until shown "エラー" || fail "no error box"
check_box "$(window_id "エラー")" "エラー"
answer "エラー"

xdotool key alt+c
wait_until shown "情報" || fail "no information box"
box=$(window_id "情報")
check_box "$box" "情報"
if [ "$manager" != none ]; then
    # A click on the main window, beside the box: the box stays above it.
    xdotool mousemove --window "$main" 30 $((300 + menubar)) click 1
    wait_until above "$box" "$main" || fail "the box fell behind the main window after a click on it"
fi
minimise_round_trip "$box" "情報"
answer "情報"

# The About box, from the Help menu by its keys: Alt, H, and A once the menu is open.
xdotool key alt
xdotool key h
wait_until menu_open || fail "Alt, then H opens no Help menu"
xdotool key a
wait_until shown "バージョン情報" || fail "no About box"
check_box "$(window_id "バージョン情報")" "バージョン情報"
answer "バージョン情報"

# The progress box of a long calculation (sizes of a billion).
for value in 1000000000 1 1 1000000000 0 1; do
    xdotool type --delay 20 "$value"
    xdotool key Tab
done
xdotool key alt+r
wait_until shown "計算中" || fail "no progress box"
check_box "$(window_id "計算中")" "計算中"
minimise_round_trip "$(window_id "計算中")" "計算中"
xdotool key --clearmodifiers Escape
wait_until gone "計算中" || fail "Esc leaves the progress box"
quit

# 3. Twice the scale on 1024 x 768: the main window, frame included, fits the screen's work area, and
# its client area scrolls inside it.
fresh_window_manager
start QT_SCALE_FACTOR=2
wait_until bash -c "[ \"$manager\" = none ] || xprop -id $main _NET_FRAME_EXTENTS | grep -q =" || fail "not framed"
fits_the_work_area() {
    frame "$main"
    [ "$x" -ge "$area_x" ] && [ "$y" -ge "$area_y" ] && [ $((x + width)) -le $((area_x + area_width)) ] &&
        [ $((y + height)) -le $((area_y + area_height)) ]
}
wait_until fits_the_work_area ||
    fail "at scale 2 the main window is framed at $x,$y ${width}x$height, the screen's work area is $area_x,$area_y ${area_width}x$area_height"
quit
echo "under $manager: the boxes belong to the main window${minimised_boxes:+; minimised, ${minimised_boxes[*]} took it along and came back with it}; at scale 2 it fits the work area"
