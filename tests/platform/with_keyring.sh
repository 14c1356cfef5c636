#!/bin/sh
# Runs a command inside a private D-Bus session with its own unlocked gnome-keyring, in a
# throwaway home folder, so the test never sees or touches the user's own keyring. The
# keyring daemon is stopped by its process id before the folder goes.
set -eu

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 700 "$home/run"

HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
XDG_RUNTIME_DIR="$home/run" dbus-run-session -- sh -c '
    set -eu
    # The keyring is unlocked with a throwaway password read from standard input.
    started=$(printf "throwaway" | gnome-keyring-daemon --unlock --components=secrets)
    [ -z "$started" ] || eval "$started"
    # The daemon may take a moment to claim its name on the bus.
    keyring=""
    tries=0
    while [ -z "$keyring" ] && [ $tries -lt 200 ]; do
        keyring=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null \
            | awk "/uint32/ {print \$2}") || true
        [ -n "$keyring" ] || { sleep 0.05; tries=$((tries + 1)); }
    done
    [ -n "$keyring" ] || { echo "with_keyring: no keyring on the session bus" >&2; exit 1; }
    export QUENDRY_TEST_KEYRING=1
    status=0
    "$@" || status=$?
    kill "$keyring" 2>/dev/null || true
    tries=0
    while kill -0 "$keyring" 2>/dev/null && [ $tries -lt 100 ]; do sleep 0.05; tries=$((tries + 1)); done
    exit $status
' with_keyring "$@"
