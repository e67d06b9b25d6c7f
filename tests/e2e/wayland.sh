#!/usr/bin/env bash
# The program under Wayland, in a private weston that draws its output in a window of the X server
# this runs in (tests/xserver.sh): X key and mouse events reach weston as its seat's, and pictures
# of the X screen are pictures of weston's. No display is needed.
#  - The app_id the program gives the compositor is the name of its desktop entry, so that a dock
#    shows the window under the entry's name and icon.
#  - The help viewer and every box (error, About, information) are the main window's children
#    (xdg_toplevel.set_parent), which the compositor keeps above it.
#  - After a click on the main window the information box is still above it.
#  - Every step waits for the window it types into to have the keyboard (the compositor's enter).
#   tests/xserver.sh 1024x768x24 tests/e2e/wayland.sh build/app/meandiff resources/io.github.meandiff.meandiff.desktop [picture prefix]
set -euo pipefail
exe=$1
entry=$2
pictures=${3:-wayland}
source "$(dirname "$0")/../xhelpers.sh"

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

# A plain background and no panel: whatever changes in a picture is the program's.
cat >"$runtime/weston.ini" <<'EOF'
[shell]
panel-position=none
background-color=0xff204060
EOF
weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --config="$runtime/weston.ini" \
    --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$runtime/weston.log" 2>&1 &
compositor=$!
ready() {
    kill -0 "$compositor" 2>/dev/null || fail "weston ended: $(cat "$runtime/weston.log")"
    [ -S "$runtime/$WAYLAND_DISPLAY" ] && xwininfo -root -tree | grep -q "Weston Compositor"
}
wait_until ready || fail "weston not ready after 30 s"
output=$(xwininfo -root -tree | awk '/Weston Compositor/ { print $1; exit }')

# Pictures of weston's output; the pointer, which weston draws, waits in a corner.
picture() { import -window root "$1"; }
point() { xdotool mousemove --window "$output" "$1" "$2"; }
# The box around what differs between two pictures, as width x height + x + y; nothing: 0x0+0+0.
changed() {
    convert "$1" "$2" -compose difference -composite -colorspace Gray -threshold 2% -format %@ info: 2>/dev/null
}
# The number of pixels that differ between two pictures within a box (width x height + x + y).
differing() {
    convert "$1" "$2" -crop "$3" +repage -compose difference -composite -colorspace Gray -threshold 2% \
        -format '%[fx:round(mean * w * h)]' info:
}
# Takes a picture once the screen has changed from a picture taken before (the second argument),
# and then stopped changing.
changed_from() {
    picture "$1"
    [ "$(differing "$2" "$1" 1024x768+0+0)" != 0 ]
}
settled_after() {
    wait_until changed_from "$1" "$2" || fail "nothing new on the screen"
    settled "$1"
}
# Takes a picture once the screen has stopped changing.
settled() {
    local previous=$runtime/previous.png
    picture "$previous"
    steady() {
        picture "$1"
        [ "$(differing "$previous" "$1" 1024x768+0+0)" = 0 ] || {
            cp "$1" "$previous"
            return 1
        }
    }
    wait_until steady "$1" || fail "the screen keeps changing"
}

point 1020 760
background() {
    picture "$runtime/empty.png"
    [ "$(convert "$runtime/empty.png" -format '%[pixel:p{900,700}]' info:)" = "srgb(32,64,96)" ]
}
wait_until background || fail "weston shows no background"

# The client's own protocol log names every request it sends.
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$exe" >"$runtime/client.log" 2>&1 &
app=$!
# The surface whose title is given, as "xdg_toplevel@N".
toplevel() {
    grep -ao "xdg_toplevel@[0-9]*\.set_title(\"$1\")" "$runtime/client.log" | tail -n 1 | cut -d. -f1
}
titled() {
    kill -0 "$app" 2>/dev/null || fail "the program ended: $(grep -av '^\[' "$runtime/client.log")"
    [ -n "$(toplevel "$1")" ]
}
wait_until titled "平均値の差の検定" || fail "no main window"
main=$(toplevel "平均値の差の検定")

wanted=$(basename "$entry" .desktop)
app_id=$(grep -ao 'set_app_id("[^"]*")' "$runtime/client.log" | head -n 1)
[ "$app_id" = "set_app_id(\"$wanted\")" ] || fail "app_id: ${app_id:-none}, desktop entry: $wanted"

# Each window opens as the main window's child: the request comes before the window first shows.
# What the protocol log says of the keyboard and the menus lately, for a failure's message.
recent_events() { grep -a 'wl_keyboard@[0-9]*\.\(enter\|leave\|key\)\|popup_done\|get_popup\|set_title' "$runtime/client.log" | tail -n 12; }
child_of_main() {
    wait_until titled "$1" || fail "no window \"$1\"; lately:
$(recent_events)"
    grep -aq "$(toplevel "$1")\.set_parent($main)" "$runtime/client.log" ||
        fail "\"$1\" is not the main window's child: $(grep -ao "$(toplevel "$1")\.set_parent([^)]*)" "$runtime/client.log")"
}
settled_after "$runtime/main.png" "$runtime/empty.png"
# The main window, decorations included, as weston placed it (x, y: its top-left corner).
IFS='x+' read -r main_width main_height main_x main_y <<<"$(changed "$runtime/empty.png" "$runtime/main.png")"
[ "$main_width" -gt 400 ] || fail "the main window is not on the screen ($main_width x $main_height)"

# The surface of the window with this title, as "wl_surface@N" (ids are used again once freed: the
# latest request that made one counts).
surface_of() {
    local xdg
    xdg=$(grep -ao "xdg_surface@[0-9]*\.get_toplevel(new id $(toplevel "$1"))" "$runtime/client.log" | tail -n 1 | cut -d. -f1)
    grep -ao "get_xdg_surface(new id $xdg, wl_surface@[0-9]*)" "$runtime/client.log" | tail -n 1 | grep -o 'wl_surface@[0-9]*'
}
# Whether the window with this title has the keyboard: the compositor's latest word on it is an
# enter on that window's surface. A key sent before that would go elsewhere, or nowhere.
keyboard_on() {
    local last
    last=$(grep -ao 'wl_keyboard@[0-9]*\.\(enter\|leave\)([0-9]*, [a-z_@0-9]*' "$runtime/client.log" | tail -n 1)
    [[ $last == *".enter("*", $(surface_of "$1")" ]]
}
# The window with this title is gone.
closed() { grep -aq "$(toplevel "$1")\.destroy()" "$runtime/client.log"; }
# A click on the main window's empty corner gives it the keyboard; then a picture of the screen.
click_main() {
    point $((main_x + 30)) $((main_y + main_height - 30))
    xdotool click 1
    wait_until keyboard_on "平均値の差の検定" || fail "a click on the main window gives it no keyboard"
    settled "$runtime/clicked.png"
}
# Waits until the window with this title has the keyboard.
keyboard_to() { wait_until keyboard_on "$1" || fail "\"$1\" has no keyboard"; }
# F1, and Esc in the viewer; the sample-size error (sizes of 0), and its OK; the About box from the
# Help menu by its keys, and its OK. A new window has the keyboard once it shows.
click_main
xdotool key F1
child_of_main "平均値の差の検定 ヘルプ"
settled_after "$runtime/viewer.png" "$runtime/clicked.png"
keyboard_to "平均値の差の検定 ヘルプ"
xdotool key Escape
wait_until closed "平均値の差の検定 ヘルプ" || fail "Esc leaves the help viewer open"
click_main
xdotool key alt+r
child_of_main "エラー"
settled_after "$runtime/error.png" "$runtime/clicked.png"
keyboard_to "エラー"
xdotool key Return
wait_until closed "エラー" || fail "Return leaves the error box open"
click_main
popups=$(grep -ac 'xdg_popup@[0-9]*\.configure(' "$runtime/client.log" || true)
xdotool key alt h
# Open once the compositor has placed the menu (its configure), ready for the A.
menu_open() { [ "$(grep -ac 'xdg_popup@[0-9]*\.configure(' "$runtime/client.log")" -gt "$popups" ]; }
wait_until menu_open || fail "Alt, then H opens no Help menu"
xdotool key a
child_of_main "バージョン情報"
settled_after "$runtime/about.png" "$runtime/clicked.png"
keyboard_to "バージョン情報"
xdotool key Return
wait_until closed "バージョン情報" || fail "Return leaves the About box open"
click_main
cp "$runtime/clicked.png" "$runtime/main.png" # the pointer where it stays from now on

# The information box, then a click on the main window beside it: the box stays above the window.
xdotool key alt+c
child_of_main "情報"
settled_after "$runtime/box.png" "$runtime/main.png"
# The box: what changed below the main window's title bar, whose colour changes with the keyboard.
box=$(convert "$runtime/main.png" "$runtime/box.png" -compose difference -composite -colorspace Gray \
    -threshold 2% -fill black -draw "rectangle $main_x,$main_y $((main_x + main_width)),$((main_y + 32))" \
    -format %@ info:)
IFS='x+' read -r box_width box_height box_x box_y <<<"$box"
[ "$box_width" -gt 100 ] || fail "no information box on the screen"
inside_box() { [ "$1" -ge "$box_x" ] && [ "$1" -lt $((box_x + box_width)) ] && [ "$2" -ge "$box_y" ] && [ "$2" -lt $((box_y + box_height)) ]; }
click_x=$((main_x + 30)) click_y=$((main_y + main_height - 30))
inside_box "$click_x" "$click_y" && click_x=$((main_x + main_width - 30))
point "$click_x" "$click_y"
settled "$runtime/before-click.png"
xdotool click 1
settled "$runtime/after-click.png"
cp "$runtime/after-click.png" "$pictures-box-after-click.png"
covered=$(differing "$runtime/before-click.png" "$runtime/after-click.png" "$box")
[ "$covered" -lt $((box_width * box_height / 20)) ] ||
    fail "after a click on the main window $covered of the box's $((box_width * box_height)) pixels changed: the box fell behind ($pictures-box-after-click.png)"
echo "under Wayland the app_id is $wanted, the help viewer and every box are the main window's children," \
    "and the information box stays above the main window after a click on it ($covered pixels of it changed)"
