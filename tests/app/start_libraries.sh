#!/bin/sh
# start_libraries.sh TERMINAL SOUND_MODULE BLUETOOTH_MODULE
# The terminal's start loads no sound, CUPS or Bluetooth library, directly or through another library: those come
# with the modules and the first print. Each module is checked to load its own library, so that a change in how
# ldd prints cannot make the check pass without looking.
set -eu
terminal=$1
sound=$2
bluetooth=$3

# loads FILE LIBRARY: FILE, once loaded, has LIBRARY (a soname without its version) loaded with it.
loads() {
    ldd "$1" | grep -q "^[[:space:]]*$2\.so[. ]"
}

status=0
for library in libQt6Multimedia libpulse libsndfile libcups libgnutls libavahi-client libQt6Bluetooth; do
    if loads "$terminal" "$library"; then
        echo "FAIL: $terminal loads $library at its start" >&2
        status=1
    fi
done
for pair in "$sound libQt6Multimedia" "$bluetooth libQt6Bluetooth"; do
    set -- $pair
    if ! loads "$1" "$2"; then
        echo "FAIL: $1 does not load $2: the check above cannot be trusted" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "PASS: the terminal starts without the sound, CUPS and Bluetooth libraries"
exit $status
