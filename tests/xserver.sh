#!/usr/bin/env bash
# Runs a command against a private Xvfb server: tests/xserver.sh [--wm[=NAME]] 1024x768x24 command [arguments...]
# With --wm, openbox manages the server's windows, as on a desktop; with --wm=xfwm4, Xfce's window
# manager does, with --wm=kwin_x11 KDE's, with --wm=mutter GNOME's; those with a session bus of their
# own for their settings. The command finds the manager's name
# in WINDOW_MANAGER.
#
# The server chooses its own display number (-displayfd): it takes the first number at which it can
# open every listening socket, so a lock file or socket left behind by another X server, or a server
# of another job on the same machine, never makes our clients meet a stranger's display. A fresh
# cookie lets only our clients in. The command runs once the server answers, and the server goes
# with it.
set -euo pipefail
manager=
case "$1" in
--wm) manager=openbox && shift ;;
--wm=*) manager=${1#--wm=} && shift ;;
esac
export WINDOW_MANAGER=${manager:-none}
screen=$1
shift

source "${BASH_SOURCE[0]%/*}/wait.sh"

dir=$(mktemp -d)
server=
cleanup() {
    stop_server
    rm -rf "$dir"
}
trap cleanup EXIT

log() {
    echo "xserver.sh: $*" >&2
    echo "--- Xvfb log:" >&2
    cat "$dir/xvfb.log" >&2 || true
}

# Whether none of these processes runs any more: a wait for processes that are not our children.
ended() {
    local pid
    for pid in "$@"; do
        ! kill -0 "$pid" 2>/dev/null || return 1
    done
}

stop_server() {
    if [ -n "${wm:-}" ]; then
        kill "$wm" 2>/dev/null || true
        wait "$wm" 2>/dev/null || true
    fi
    wm=
    if [ -n "${bus:-}" ]; then
        # The services the bus started (xfconfd, which detaches from it) write their settings into our
        # folder until they end: they are found by the bus they were given, ended and waited for before
        # the folder is removed.
        local services
        services=$(grep -lzxF "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" /proc/[0-9]*/environ 2>/dev/null |
            cut -d/ -f3 | grep -vx "$$" || true)
        kill "$bus" 2>/dev/null || true
        if [ -n "$services" ]; then
            # shellcheck disable=SC2086 # one process a word
            kill $services 2>/dev/null || true
        fi
        # shellcheck disable=SC2086
        wait_until ended "$bus" $services || true
    fi
    bus=
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    [ -z "$server" ] || wait "$server" 2>/dev/null || true
    server=
}

# Starts a server and waits until our client gets in; on failure, says why and leaves no server.
start_server() {
    local cookie
    rm -f "$dir/display" "$dir/server" "$dir/client"
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    # The server takes every cookie of its file whatever display number the entry names.
    xauth -q -f "$dir/server" add :0 . "$cookie" 2>/dev/null
    # Without -noreset the server resets itself when its last client leaves (our check below, or one
    # program before the next), and a client that connects during the reset is turned away.
    Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$dir/server" -screen 0 "$screen" 3>"$dir/display" \
        >"$dir/xvfb.log" 2>&1 &
    server=$!

    # Xvfb writes the number when it is ready for clients.
    ready_or_ended() { [ -s "$dir/display" ] || ended "$server"; }
    if ! wait_until ready_or_ended; then
        log "Xvfb not ready after $wait_limit s"
        stop_server
        return 1
    fi
    if [ ! -s "$dir/display" ]; then
        log "Xvfb ended before it was ready"
        server=
        return 1
    fi

    export XAUTHORITY=$dir/client DISPLAY=:$(tr -d '\n' <"$dir/display")
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie" 2>/dev/null
    if ! xdotool getmouselocation >/dev/null 2>&1; then
        log "no client can connect to $DISPLAY"
        stop_server
        return 1
    fi
}

# A server that cannot be reached is the machine's trouble, not the test's: try a fresh one.
attempt=1
until start_server; do
    [ "$attempt" -lt 3 ] || exit 1
    attempt=$((attempt + 1))
done

# The window manager is ready once it has announced itself on the root window.
if [ -n "$manager" ]; then
    if [ "$manager" != openbox ]; then
        # xfwm4 and KWin read their settings through a session bus, from a fresh configuration of
        # their own.
        export XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache XDG_DATA_HOME=$dir/data
        eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
            read -r address
            read -r pid
            echo "export DBUS_SESSION_BUS_ADDRESS=$address; bus=$pid"
        })"
        case "$manager" in
        xfwm4) xfwm4 --compositor=off >"$dir/wm.log" 2>&1 & ;;
        # KWin draws no compositing effects here: Xvfb has no GL, and effects would only slow it.
        kwin_x11) KWIN_COMPOSE=N QT_QPA_PLATFORM=xcb kwin_x11 --replace >"$dir/wm.log" 2>&1 & ;;
        mutter) mutter --x11 --replace >"$dir/wm.log" 2>&1 & ;;
        *) "$manager" >"$dir/wm.log" 2>&1 & ;;
        esac
    else
        "$manager" >"$dir/wm.log" 2>&1 &
    fi
    wm=$!
    announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    announced_or_ended() { announced || ended "$wm"; }
    if ! wait_until announced_or_ended || ! announced; then
        echo "xserver.sh: $manager did not start" >&2
        cat "$dir/wm.log" >&2
        exit 1
    fi
fi

status=0
"$@" || status=$?
exit "$status"
