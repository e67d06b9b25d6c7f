# Helpers for scripts that drive meandiff in an X server; sourced, not run.

source "${BASH_SOURCE[0]%/*}/fail.sh"
source "${BASH_SOURCE[0]%/*}/wait.sh"

# The program's visible window with this title. The title is read from _NET_WM_NAME, always UTF-8:
# under a locale the system does not have, Qt writes the older WM_NAME in Latin-1.
window_id() {
    local w
    for w in $(xdotool search --onlyvisible --class meandiff 2>/dev/null); do
        if [ "$(xprop -id "$w" _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]; then
            echo "$w"
            return
        fi
    done
}
shown() { [ -n "$(window_id "$1")" ]; }

# Fails unless the window's class is its desktop entry's StartupWMClass, by which a dock shows the
# window under the entry's name and icon.
expect_entry_class() {
    local class
    class=$(sed -n 's/^StartupWMClass=//p' "$2")
    [ -n "$class" ] && [ "$(xprop -id "$1" WM_CLASS)" = "WM_CLASS(STRING) = \"meandiff\", \"$class\"" ] ||
        fail "the window's $(xprop -id "$1" WM_CLASS) does not match StartupWMClass=$class of $2"
}
gone() { [ -z "$(window_id "$1")" ]; }

# Whether one of the program's menus is open: a drop-down menu window shows.
menu_open() {
    local w
    for w in $(xdotool search --onlyvisible --class meandiff 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DROPDOWN_MENU && return 0
    done
    return 1
}
menu_closed() { ! menu_open; }

# Starts the program ($exe, with any environment given as arguments) and waits for its window: sets
# app (its process), main (its window) and menubar (the menu bar's height above the client area).
start() {
    env "$@" "$exe" &
    app=$!
    started() {
        kill -0 "$app" 2>/dev/null || fail "the program ended before its window appeared"
        shown "平均値の差の検定"
    }
    wait_until started || fail "the main window did not appear"
    main=$(window_id "平均値の差の検定")
    xdotool windowfocus --sync "$main"
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main")"
    menubar=$((HEIGHT - 404))
}

# Answers the modal box with this caption by its default button.
answer() {
    wait_until shown "$1" || fail "no box \"$1\""
    local box
    box=$(window_id "$1")
    xdotool windowfocus --sync "$box"
    xdotool key --clearmodifiers Return
    wait_until gone "$1" || fail "box \"$1\" stays open"
}

# The frame of a window as the user sees it, title bar and borders included: sets x, y, width and
# height. The X server tells where the window is on the screen, the window manager the frame it
# drew around it (_NET_FRAME_EXTENTS); without a window manager there is no frame. (xdotool's
# geometry is the window's own, and under a window manager that frames windows it counts the
# frame's offset twice in the position.)
frame() {
    local info left=0 right=0 top=0 bottom=0 extents
    info=$(xwininfo -id "$1")
    x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
    width=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
    height=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p')
    [ -z "$extents" ] || IFS=', ' read -r left right top bottom <<<"$extents"
    x=$((x - left)) y=$((y - top)) width=$((width + left + right)) height=$((height + top + bottom))
}

# Whether the first window's frame is centred on the second's, within 12 pixels each way (the
# offsets in off_x and off_y). Waited for: a window manager frames a new window a moment after it
# shows, on a busy machine a long moment.
centred_on() {
    frame_offset "$1" "$2"
    [ "${off_x#-}" -le 12 ] && [ "${off_y#-}" -le 12 ]
}

# How far the centre of the first window's frame lies from the centre of the second's, in whole
# pixels: sets off_x and off_y.
frame_offset() {
    local x y width height
    frame "$2"
    local centre_x=$((2 * x + width)) centre_y=$((2 * y + height))
    frame "$1"
    off_x=$(((2 * x + width - centre_x) / 2)) off_y=$(((2 * y + height - centre_y) / 2))
}
