# Sourced by scripts that make a simulated machine: sets `octet` to an X of 127.77.X.1 that no
# other running test holds, and keeps it by holding /tmp/tvm-loopback-X.lock open on fd 9 for
# the life of the script (the test main of tests/support takes the same locks).
for i in $(seq 0 252); do
    octet=$((2 + ($$ + i) % 253))
    exec 9>"/tmp/tvm-loopback-$octet.lock"
    if flock -n 9; then
        break
    fi
done
