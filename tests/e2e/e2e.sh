#!/usr/bin/env bash
# End to end in a real X server: starts the program binary and works it as a person does, with X
# key and mouse events, typing into fields without selecting their text first, and reads the real
# clipboard back:
#  1. the worked example, typed right after the start, calculated and copied; a refused entry, after
#     which the next field takes the typing, and a click that a refusal cancels;
#  2. sizes 51 and 51, whose eight-line conclusion must show whole in a picture of the window; then
#     a long calculation cancelled from its progress box, which changes nothing;
#  3. the worked example under a comma locale.
# Run under an X server: tests/xserver.sh 1024x768x24 tests/e2e/e2e.sh build/app/meandiff [picture prefix]
set -euo pipefail
exe=$1
pictures=${2:-e2e}
export LC_ALL=C.UTF-8

source "$(dirname "$0")/../xhelpers.sh"
clipboard() { xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null; }

# Starts the program (with any environment given as arguments) and waits for its window.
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
    eval "$(xdotool getwindowgeometry --shell "$main")"
    menubar=$((HEIGHT - 404))
}

# Ends the program by its Exit button.
finish() {
    click_at 377 212 # ExitBtn
    wait_until bash -c "! kill -0 $app 2>/dev/null" || fail "the program did not end on Exit"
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

# Clicks the control at client position x, y (the layout's own coordinates, below the menu bar),
# once or the given number of times (2: a double click, which selects a word).
click_at() {
    xdotool mousemove --window "$main" "$1" $(($2 + menubar)) click --repeat "${3:-1}" --delay 60 1
}

# Types as a person: into whatever has the focus, over whatever is selected there.
typed() { xdotool type --delay 20 "$1"; }

# Types the six inputs into the fields from the one with the focus, Tab after each.
inputs() {
    local value
    for value in "$@"; do
        typed "$value"
        xdotool key Tab
    done
}

copy_report() {
    xdotool key --clearmodifiers alt+c # Copy without moving the focus
    answer "情報"
    xdotool windowfocus --sync "$main"
}

report() { # the expected report: the arguments are its lines, each followed by CR LF
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
}

# 1. Right after the start the "0" of the first field is selected: typing replaces it.
start
inputs 9 48 6 11 41 5
click_at 297 172 # CalcBtn
copy_report
expected=$(report "標本数１	9" "平均値１	48" "標準偏差１	6" "標本数２	11" "平均値２	41" "標準偏差２	5" \
    "有意水準	0.05" "検定方法	両側検定" "Ｆ値	1.44" "確率	0.289119731701092" "ｔ値	2.84869369397304" \
    "確率	0.0106616676096133" "自由度	18" "結論" "等分散の仮定は棄却されませんでした。" \
    "帰無仮説は有意水準 0.05 で棄却されました。" "自由度 18 におけるＰの値は" "0.0106616676096133" "です。" | od -An -tx1)
actual=$(clipboard | od -An -tx1)
[ "$actual" = "$expected" ] || fail "clipboard report differs:
$(clipboard | cat -A)"

# A new mean, selected by a double click; a non-number in Sd1Edit left by Tab: the error box, and
# the next field takes the typing. Then a non-number there and a click on Calculate: the error box,
# the previous value back, and no calculation (the results still belong to mean 48).
click_at 140 90 2 # Mean1Edit
typed 50
xdotool key Tab
typed abc
xdotool key Tab
answer "エラー"
typed 12 # into NSamples2, entered as by Tab
xdotool key Tab
typed xyz
click_at 297 172 # CalcBtn
answer "エラー"
copy_report
refused=$(clipboard | tr -d '\r' | head -n 13)
expected_lines=$(printf '%s\n' "標本数１	9" "平均値１	50" "標準偏差１	6" "標本数２	12" "平均値２	41" "標準偏差２	5" \
    "有意水準	0.05" "検定方法	両側検定" "Ｆ値	1.44" "確率	0.289119731701092" "ｔ値	2.84869369397304" \
    "確率	0.0106616676096133" "自由度	18")
[ "$refused" = "$expected_lines" ] || fail "after the refusals:
$refused"
finish

# 2. Sizes 51 and 51: eight lines of conclusion, laid out to fit the label. In a picture of the
# window the label's first and last rows of pixels are blank: no line is cut.
start
inputs 51 10 3 51 12 3
click_at 297 172 # CalcBtn
copy_report
before=$(clipboard)
[ "$(printf '%s' "$before" | tr -d '\r' | sed -n 17p)" = "自由度 100 におけるＰの値は" ] || fail "51/51: $before"
picture="$pictures-conclusion.png"
import -window "$main" "$picture"
row_colours() { convert "$picture" -crop "161x1+232+$(($1 + menubar))" +repage -format %k info:; }
column_colours() { convert "$picture" -crop "161x97+232+$((272 + menubar))" +repage -format %k info:; }
[ "$(row_colours 272)" = 1 ] || fail "the conclusion's first row of pixels is not blank: a line is cut ($picture)"
[ "$(row_colours 368)" = 1 ] || fail "the conclusion's last row of pixels is not blank: a line is cut ($picture)"
[ "$(column_colours)" -gt 1 ] || fail "the conclusion shows nothing ($picture)"

# A long calculation (sizes of a billion): its progress box appears, Esc cancels it, and the window
# shows what it showed before.
click_at 140 66 2 # NSamples1
typed 1000000000
xdotool key Tab Tab Tab
typed 1000000000
xdotool key Tab
click_at 297 172 # CalcBtn
wait_until shown "計算中" || fail "no progress box for a long calculation"
box=$(window_id "計算中")
xdotool windowfocus --sync "$box"
xdotool key --clearmodifiers Escape
wait_until gone "計算中" || fail "the progress box stays after Esc"
xdotool windowfocus --sync "$main"
copy_report
after=$(clipboard | tr -d '\r' | sed -n '2,3p;5,$p')
[ "$after" = "$(printf '%s' "$before" | tr -d '\r' | sed -n '2,3p;5,$p')" ] || fail "a cancelled calculation changed the window:
$after"
finish

# 3. With the user's decimal comma the window calculates and writes its numbers with a comma.
start LC_ALL=de_DE.UTF-8
inputs 9 48 6 11 41 5
click_at 297 172 # CalcBtn
copy_report
comma=$(clipboard | tr -d '\r')
for line in "有意水準	0.05" "確率	0,289119731701092" "帰無仮説は有意水準 0,05 で棄却されました。"; do
    printf '%s\n' "$comma" | grep -qxF "$line" || fail "comma locale: no line \"$line\" in
$comma"
done
finish
echo "3 passed, 0 failed"
