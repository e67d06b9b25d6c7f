#!/usr/bin/env bash
# The installed program in an X server: its window appears as its installed desktop entry's (the
# window's class is the entry's StartupWMClass), and F1 opens the help viewer on the help document
# (whose title the viewer shows), not on the message that the file is missing.
#   tests/xserver.sh 1024x768x24 tests/package/installed_help.sh /usr/bin/meandiff
set -euo pipefail
source "$(dirname "$0")/../xhelpers.sh"
export LC_ALL=C.UTF-8

"$1" &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
wait_until shown "平均値の差の検定" || fail "the installed program shows no window"
main=$(window_id "平均値の差の検定")
expect_entry_class "$main" /usr/share/applications/io.github.meandiff.meandiff.desktop
xdotool windowfocus --sync "$main"
xdotool key F1
wait_until shown "平均値の差の検定 ヘルプ" || {
    shown "meandiff ヘルプ" && fail "F1 shows the message that the help file is missing"
    fail "F1 opens no help viewer"
}
echo "the installed program shows its help document"
