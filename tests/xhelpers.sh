# Helpers for scripts that drive meandiff in an X server; sourced, not run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every wait polls until its condition holds, for at most 30 seconds: no fixed sleeps.
wait_until() {
    local deadline=$((SECONDS + 30))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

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
