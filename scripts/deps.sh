#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the terminal need.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
#   scripts/deps.sh         what the build and the tests need
#   scripts/deps.sh --run   also what the README's first round needs: the print scheduler with its
#                           backends, so that a network printer can be made known to it, and netcat
#                           for the listener that stands in for a printer
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git
    # Qt and the libraries the terminal links
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev libxkbcommon-dev
    qt6-webengine-dev qt6-webengine-dev-tools
    qt6-multimedia-dev
    qt6-httpserver-dev qt6-websockets-dev
    qt6-connectivity-dev
    qt6-svg-dev
    qcoro-qt6-dev
    libboost-json1.81-dev
    qtkeychain-qt6-dev
    libcups2-dev cups-daemon cups-client
    libssl-dev openssl
    zlib1g-dev
    libsqlite3-dev
    # tests: fonts for rendering, a display for screenshots, a private session bus and keyring
    fonts-dejavu-core xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
    libclang-rt-14-dev
    # a faster linker for the many test executables
    lld
)
if [ "${1:-}" = "--run" ]; then
    packages+=(cups netcat-openbsd)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: all ${#packages[@]} packages present"
    exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}" </dev/null
