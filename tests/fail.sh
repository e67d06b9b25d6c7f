# What every test script does when a check fails: says so on standard error and ends with status 1.
# Sourced, not run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
