#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the development host need, only when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qttools5-dev-tools
  qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-l10n-tools
  libcpp-httplib-dev zlib1g-dev libbenchmark-dev
  fonts-wqy-microhei fonts-noto-color-emoji
  clang libclang-rt-14-dev clang-format clang-tidy
  qttools5-dev-tools qtbase5-private-dev
  qtmultimedia5-dev libqt5multimedia5-plugins qt6-multimedia-dev
  # make test-windows: the cross compiler (and zlib for it), Wine to run what it builds, python3 for the
  # syntax pass.
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 wine python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
