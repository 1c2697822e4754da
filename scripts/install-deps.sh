#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run, test and benchmark Dizaruvad.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev qt6-tools-dev qt6-tools-dev-tools
  libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  fonts-ipafont-gothic fonts-ipafont-mincho qt6-translations-l10n
  desktop-file-utils appstream lintian dpkg-dev file shared-mime-info libxml2-utils
  xvfb xauth imagemagick
)

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"
