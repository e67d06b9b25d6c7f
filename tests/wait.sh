# The one wait of the test scripts, for the X and Wayland scripts and the X server they run in;
# sourced, not run.

# Every wait polls until its condition holds: no fixed sleeps. It gives up after 30 seconds on a
# quiet machine, MEANDIFF_TEST_SLOWNESS times that where the machine is slower (CTest passes the
# build's setting on).
wait_limit=$((30 * ${MEANDIFF_TEST_SLOWNESS:-1}))
wait_until() {
    local deadline=$((SECONDS + wait_limit))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
