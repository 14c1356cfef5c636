#!/usr/bin/env bash
# Builds the terminal and starts it against the bundled demo merchant server, which runs in the
# background with a folder of its own and stops when the terminal exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --run
build_dir=${BUILD_DIR:-build}
port=${QUENDRY_DEMO_PORT:-8443}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --target quendry-pos quendry-payment-window quendry-demo-server

server_dir=$(mktemp -d -t quendry-demo-XXXXXX)
server_pid=
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$server_dir"
}
trap stop_server EXIT

server=$(find "$build_dir/tools" -type f -name quendry-demo-server -perm -u+x | head -n 1)
"$server" --port "$port" --folder "$server_dir/ca" >"$server_dir/server.out" 2>"$server_dir/server.err" &
server_pid=$!

# The server prints its CA certificate's path once it listens.
ca=
for _ in $(seq 1 100); do
    ca=$(sed -n 's/^ca: //p' "$server_dir/server.out")
    [ -n "$ca" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        cat "$server_dir/server.err" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$ca" ]; then
    echo "The demo server did not start." >&2
    exit 1
fi
cat "$server_dir/server.out"

SSL_CERT_FILE="$ca" "$build_dir/bin/quendry-pos" "$@"
