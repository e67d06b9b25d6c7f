#!/usr/bin/env bash
# End to end in a real X server: starts the program binary, types the inputs with real key events,
# moves between fields with Tab, clicks Calculate and Copy, answers the confirmation and compares
# the real clipboard with the expected report. Then one refusal: a non-number in a field, a click on
# Calculate, the error box answered, the previous value back and no calculation.
# Run under an X server: tests/xserver.sh 1024x768x24 tests/e2e/e2e.sh build/app/meandiff
set -euo pipefail
exe=$1
export LC_ALL=C.UTF-8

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
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
shown() { [ -n "$(window_id "$1")" ]; }
gone() { [ -z "$(window_id "$1")" ]; }
clipboard() { xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null; }

# Answers the modal box with this caption by its default button.
answer() {
    wait_until shown "$1" || fail "no box \"$1\""
    local box
    box=$(window_id "$1")
    xdotool windowfocus --sync "$box"
    xdotool key --clearmodifiers Return
    wait_until gone "$1" || fail "box \"$1\" stays open"
    xdotool windowfocus --sync "$main"
}

# Clicks the control at client position x, y (the layout's own coordinates, below the menu bar).
click_at() {
    xdotool mousemove --window "$main" "$1" $(($2 + menubar)) click 1
}

type_field() {
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$1"
}

report() { # the expected report: the arguments are its lines, each followed by CR LF
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
}

"$exe" &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT

started() {
    kill -0 "$app" 2>/dev/null || fail "the program ended before its window appeared"
    shown "$1"
}
wait_until started "平均値の差の検定" || fail "the main window did not appear"
main=$(window_id "平均値の差の検定")
xdotool windowfocus --sync "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
menubar=$((HEIGHT - 404))

# NSamples1 has the focus at start; Tab takes the inputs in the order size, mean, SD.
for value in 9 48 6 11 41 5; do
    type_field "$value"
    xdotool key Tab
done
click_at 297 172 # CalcBtn
click_at 297 204 # CopyBtn
answer "情報"

expected=$(report "標本数１	9" "平均値１	48" "標準偏差１	6" "標本数２	11" "平均値２	41" "標準偏差２	5" \
    "有意水準	0.05" "検定方法	両側検定" "Ｆ値	1.44" "確率	0.289119731701092" "ｔ値	2.84869369397304" \
    "確率	0.0106616676096133" "自由度	18" "結論" "等分散の仮定は棄却されませんでした。" \
    "帰無仮説は有意水準 0.05 で棄却されました。" "自由度 18 におけるＰの値は" "0.0106616676096133" "です。" | od -An -tx1)
actual=$(clipboard | od -An -tx1)
[ "$actual" = "$expected" ] || fail "clipboard report differs:
$(clipboard | cat -A)"

# A new mean is accepted; then a non-number in Sd1Edit and a click on Calculate: the error box,
# the previous value back, and no calculation (the results still belong to mean 48).
click_at 140 90 # Mean1Edit
type_field 50
xdotool key Tab
type_field abc
click_at 297 172 # CalcBtn
answer "エラー"
xdotool key --clearmodifiers alt+c # Copy without moving the focus
answer "情報"
refused=$(clipboard | tr -d '\r' | head -n 13)
expected_lines=$(printf '%s\n' "標本数１	9" "平均値１	50" "標準偏差１	6" "標本数２	11" "平均値２	41" "標準偏差２	5" \
    "有意水準	0.05" "検定方法	両側検定" "Ｆ値	1.44" "確率	0.289119731701092" "ｔ値	2.84869369397304" \
    "確率	0.0106616676096133" "自由度	18")
[ "$refused" = "$expected_lines" ] || fail "after the refusal:
$refused"

click_at 377 212 # ExitBtn
wait_until bash -c "! kill -0 $app 2>/dev/null" || fail "the program did not end on Exit"
trap - EXIT
echo "1 passed, 0 failed"
