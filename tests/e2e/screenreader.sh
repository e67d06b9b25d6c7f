#!/usr/bin/env bash
# What a screen reader hears of a calculation, over AT-SPI, as Orca would: the program runs with its
# accessibility bridge on a private session and accessibility bus, a stand-in screen reader
# (screenreader.py) listens, the worked example is typed and calculated from the t value's edit,
# which has the keyboard. Every result edit tells its new text, and the conclusion is announced in
# one line.
# Run under an X server: tests/xserver.sh 1024x768x24 tests/e2e/screenreader.sh build/app/meandiff
set -euo pipefail
exe=$1
export LC_ALL=C.UTF-8
source "$(dirname "$0")/../xhelpers.sh"

dir=$(mktemp -d)
bus= launcher= listener= app=
cleanup() {
    for p in $app $listener $launcher $bus; do kill "$p" 2>/dev/null || true; done
    rm -rf "$dir"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$dir
chmod 700 "$dir"
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
    read -r address
    read -r pid
    echo "export DBUS_SESSION_BUS_ADDRESS=$address; bus=$pid"
})"
"$AT_SPI_BUS_LAUNCHER" --launch-immediately >"$dir/launcher.log" 2>&1 &
launcher=$!
heard=$dir/heard.txt
/usr/bin/python3 "$(dirname "$0")/screenreader.py" "$heard" 2>"$dir/listener.log" &
listener=$!
wait_until grep -q listening "$heard" 2>/dev/null || fail "the stand-in screen reader does not listen: $(cat "$dir/listener.log")"

start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
for value in 9 48 6 11 41 5; do
    xdotool type --delay 20 "$value"
    xdotool key Tab
done
# From the check box on to the t value: the levels, the kinds, Calculate, Exit.
xdotool key Tab Tab Tab Tab Tab
conclusion='等分散の仮定は棄却されませんでした。 帰無仮説は有意水準 0.05 で棄却されました。 自由度 18 におけるＰの値は 0.0106616676096133 です。'
xdotool key alt+r
announced() { grep -qxF "object:announcement	label	$conclusion	$conclusion" "$heard"; }
wait_until announced || fail "no announcement of the conclusion in one line; heard:
$(cat "$heard")"
for line in "Ｆ値	1.44" "Ｆ値の確率	0.289119731701092" "ｔ値	2.84869369397304" "自由度	18" \
    "ｐ値	0.0106616676096133"; do
    grep -qxF "object:text-changed:insert	text	$line" "$heard" || fail "no text-changed for ${line%%	*}; heard:
$(cat "$heard")"
done
kill "$app"
echo "a screen reader hears the five results and the conclusion announced in one line"
