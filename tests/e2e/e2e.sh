#!/usr/bin/env bash
# End to end in a real X server: starts the program binary and works it as a person does, with X
# key and mouse events, typing into fields without selecting their text first, and reads the real
# clipboard back:
#  1. the window is its desktop entry's (class, icons); the worked example, entered right after the
#     start, a spreadsheet cell with a trailing blank pasted and partly in full-width digits,
#     calculated and copied;
#     F1 opens the help centred on the window and Esc closes it; a refused entry, whose short
#     message takes one line of its box, after which the next field takes the typing, and a click
#     that a refusal cancels;
#  2. Alt highlights the menu bar and the digits typed next land in the field; sizes 51 and 51,
#     whose eight-line conclusion must show whole in a picture of the window; two long
#     calculations cancelled by Esc, from the progress box and from the main window, which change
#     nothing; 3,000 pasted digits and an "x", refused in a box that fits the screen, on many lines;
#  3. Alt, then F opens the File menu and leaves the field as it was; the worked example under a
#     comma locale, with F10 highlighting the menu bar.
# Run under an X server: tests/xserver.sh 1024x768x24 tests/e2e/e2e.sh build/app/meandiff [picture prefix]
set -euo pipefail
exe=$1
pictures=${2:-e2e}
export LC_ALL=C.UTF-8

source "$(dirname "$0")/../xhelpers.sh"
entry=$(dirname "$0")/../../resources/io.github.meandiff.meandiff.desktop
clipboard() { xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null; }
# Puts text on the clipboard, as another program's copy does.
copy_text() { printf '%s' "$1" | xclip -selection clipboard -t UTF8_STRING; }

# A Japanese input method hands over full-width digits. xdotool types a character that the keyboard
# map lacks by remapping a key for the moment, which races with the program reading the map: the
# full-width digits get keys of their own, free ones, before any program starts.
free_keys=($(xmodmap -pke | awk 'NF == 3 { print $2 }' | tail -n 10))
[ ${#free_keys[@]} -eq 10 ] || fail "no 10 free key codes for the full-width digits"
for digit in 0 1 2 3 4 5 6 7 8 9; do
    xmodmap -e "keycode ${free_keys[digit]} = U$(printf %X $((0xFF10 + digit)))"
done

# Ends the program by its Exit button.
finish() {
    click_at 377 212 # ExitBtn
    wait_until bash -c "! kill -0 $app 2>/dev/null" || fail "the program did not end on Exit"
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

# Copy without moving the focus. The main window has the keyboard back once the box is gone.
copy_report() {
    xdotool key --clearmodifiers alt+c
    answer "情報"
}

# The geometry of a window, as xdotool gives it: sets x, y, width, height.
geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    x=$X y=$Y width=$WIDTH height=$HEIGHT
}

# Whether the window carries the program's icon, not a generic one: its sizes, from 16 to 256.
icon_sizes() { xprop -id "$1" -len 100000000 _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' '; }
program_icon() {
    [ "$(icon_sizes "$1")" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) Icon (256 x 256) " ]
}

# The share of the File title's pixels, in a picture of the main window, that are coloured: the
# highlight of a menu title the keyboard is on. The title and the menu bar are grey otherwise.
file_title_colour() {
    import -window "$main" "$1"
    convert "$1" -crop "40x${menubar}+0+0" +repage -colorspace HSL -channel G -separate +channel \
        -threshold 40% -format '%[fx:mean]' info:
}
highlighted() { awk -v share="$(file_title_colour "$1")" 'BEGIN { exit !(share > 0.3) }'; }

# The lines of text in a picture of a message box: runs of rows with dark pixels, right of its icon
# and left of where a scroll bar would be, above its button row (the layout at scale 1).
text_lines() {
    local width height
    width=$(identify -format %w "$1")
    height=$(identify -format %h "$1")
    convert "$1" -crop "$((width - 78))x$((height - 40))+48+0" +repage -colorspace Gray -negate -threshold 50% \
        -scale "1x$((height - 40))!" -threshold 0 -compress none pgm:- |
        awk 'NR > 3 { for (i = 1; i <= NF; i++) { ink = $i > 0; if (ink && !was) lines++; was = ink } }
             END { print lines + 0 }'
}

report() { # the expected report: the arguments are its lines, each followed by CR LF
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
}

# 1. The window is the one of the desktop entry: its class is the entry's StartupWMClass, so that a
# dock shows it under the entry's name and icon, and it offers the icon in every installed size.
start
expect_entry_class "$main" "$entry"
program_icon "$main" || fail "main window icon: $(icon_sizes "$main")"

# Right after the start the "0" of the first field is selected: a paste replaces it. A spreadsheet
# cell, "9" with the blank and line break a spreadsheet copies after it, pastes as 9. Full-width
# digits, as a Japanese input method gives them, are taken as ASCII.
copy_text $'9 \r\n'
xdotool key ctrl+v Tab
inputs ４８ 6 １１ 41 5
click_at 297 172 # CalcBtn
copy_report
expected=$(report "標本数１	9" "平均値１	48" "標準偏差１	6" "標本数２	11" "平均値２	41" "標準偏差２	5" \
    "有意水準	0.05" "検定方法	両側検定" "Ｆ値	1.44" "確率	0.289119731701092" "ｔ値	2.84869369397304" \
    "確率	0.0106616676096133" "自由度	18" "結論" "等分散の仮定は棄却されませんでした。" \
    "帰無仮説は有意水準 0.05 で棄却されました。" "自由度 18 におけるＰの値は" "0.0106616676096133" "です。" | od -An -tx1)
actual=$(clipboard | od -An -tx1)
[ "$actual" = "$expected" ] || fail "clipboard report differs:
$(clipboard | cat -A)"

# F1 opens the help viewer on the main window, with the program's icon; Esc closes it and the main
# window has the keyboard again.
xdotool key F1
wait_until shown "平均値の差の検定 ヘルプ" || fail "F1 opens no help"
viewer=$(window_id "平均値の差の検定 ヘルプ")
wait_until centred_on "$viewer" "$main" || fail "help viewer centred $off_x,$off_y px off the window's centre"
program_icon "$viewer" || fail "help viewer icon: $(icon_sizes "$viewer")"
xdotool key Escape
wait_until gone "平均値の差の検定 ヘルプ" || fail "Esc leaves the help viewer open"

# A new mean, selected by a double click; a non-number in Sd1Edit left by Tab: the error box, and
# the next field takes the typing. Then a non-number there and a click on Calculate: the error box,
# the previous value back, and no calculation (the results still belong to mean 48).
click_at 140 90 2 # Mean1Edit
typed 50
xdotool key Tab
typed abc
xdotool key Tab
# A short message takes one line of its box, not several of a few characters.
wait_until shown "エラー" || fail "no error box for abc"
import -window "$(window_id "エラー")" "$pictures-shortmessage.png"
[ "$(text_lines "$pictures-shortmessage.png")" = 1 ] ||
    fail "'abc' は浮動小数点数ではありません takes $(text_lines "$pictures-shortmessage.png") lines ($pictures-shortmessage.png)"
answer "エラー"
typed 12 # into NSamples2, entered as by Tab
xdotool key Tab
typed xyz
click_at 297 172 # CalcBtn
wait_until shown "エラー" || fail "no error box"
program_icon "$(window_id "エラー")" || fail "error box icon: $(icon_sizes "$(window_id "エラー")")"
answer "エラー"
copy_report
refused=$(clipboard | tr -d '\r' | head -n 13)
expected_lines=$(printf '%s\n' "標本数１	9" "平均値１	50" "標準偏差１	6" "標本数２	12" "平均値２	41" "標準偏差２	5" \
    "有意水準	0.05" "検定方法	両側検定" "Ｆ値	1.44" "確率	0.289119731701092" "ｔ値	2.84869369397304" \
    "確率	0.0106616676096133" "自由度	18")
[ "$refused" = "$expected_lines" ] || fail "after the refusals:
$refused"
finish

# 2. Alt alone gives the menu bar the keyboard, and its first title shows it; the digits typed
# next are no menu key: they go back to the field, over its selected "0".
start
! highlighted "$pictures-menubar.png" || fail "the menu bar is highlighted before Alt ($pictures-menubar.png)"
xdotool key alt
highlighted "$pictures-menubar-alt.png" || fail "no title highlighted after Alt ($pictures-menubar-alt.png)"
typed 51
! highlighted "$pictures-menubar.png" || fail "the menu bar keeps the keyboard after 51 ($pictures-menubar.png)"
xdotool key Tab

# Sizes 51 and 51: eight lines of conclusion, laid out to fit the label. In a picture of the
# window the label's first and last rows of pixels are blank: no line is cut.
inputs 10 3 51 12 3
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

# A long calculation (sizes of a billion): its progress box appears and takes the keyboard, also
# without a window manager, and Esc cancels it. Esc cancels it too after the main window was given
# the keyboard: the box takes it back, and the Esc is not lost, whichever of the two it reaches.
# (Waiting for the main window to have the keyboard would wait for the run's end, as the box takes
# it back at once.) The window shows what it showed before.
click_at 140 66 2 # NSamples1
typed 1000000000
xdotool key Tab Tab Tab
typed 1000000000
xdotool key Tab
for escape_in in box main; do
    click_at 297 172 # CalcBtn
    wait_until shown "計算中" || fail "no progress box for a long calculation"
    [ "$escape_in" = box ] || xdotool windowfocus "$main"
    xdotool key --clearmodifiers Escape
    wait_until gone "計算中" || fail "the progress box stays after Esc in the $escape_in window"
done
copy_report
after=$(clipboard | tr -d '\r' | sed -n '2,3p;5,$p')
[ "$after" = "$(printf '%s' "$before" | tr -d '\r' | sed -n '2,3p;5,$p')" ] || fail "a cancelled calculation changed the window:
$after"

# 3,000 digits and an "x" pasted as a size: the error box wraps them within half the screen's width
# and stays on the screen.
click_at 140 66 2 # NSamples1
copy_text "$(printf '7%.0s' $(seq 3000))x"
xdotool key ctrl+v Tab
wait_until shown "エラー" || fail "no error box for 3,000 digits and an x"
box=$(window_id "エラー")
import -window "$box" "$pictures-longentry.png"
geometry "$box"
box_width=$width
frame "$box" # the whole box, title bar included, on the screen
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le 1024 ] && [ $((y + height)) -le 768 ] &&
    [ "$box_width" -le 512 ] || fail "error box framed at $x,$y ${width}x$height, ${box_width} wide inside, on a screen of 1024x768 ($pictures-longentry.png)"
[ "$(text_lines "$pictures-longentry.png")" -gt 10 ] || fail "3,000 digits on $(text_lines "$pictures-longentry.png") lines"
answer "エラー"
finish

# 3. In the menu bar's keyboard mode a title's letter opens its menu and types nothing: Alt, then F
# opens File; Esc closes it, a second Esc gives the field the keyboard back, its "0" unchanged.
# With the user's decimal comma the window calculates and writes its numbers with a comma.
start LC_ALL=de_DE.UTF-8
xdotool key alt
xdotool key f
wait_until menu_open || fail "Alt, then F opens no File menu"
xdotool key Escape
wait_until menu_closed || fail "Esc leaves the File menu open"
xdotool key Escape
copy_report
[ "$(clipboard | head -n 1 | tr -d '\r')" = "標本数１	0" ] || fail "after Alt, F and Esc the first field holds: $(clipboard | head -n 1)"
xdotool key F10
highlighted "$pictures-menubar-f10.png" || fail "no title highlighted after F10 ($pictures-menubar-f10.png)"
xdotool key Escape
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
