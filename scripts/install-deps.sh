#!/usr/bin/env bash
# Installs, with apt-get, whatever Clipvane needs to build, test and run and is not yet installed
# (clang with its libFuzzer runtime and llvm's symbolizer for the fuzz targets of scripts/fuzz.sh).
# Safe to run again: it installs nothing when everything is present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libgtest-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
  libavcodec-extra
  qt6-base-dev
  xvfb xauth xdotool x11-utils dbus locales
  librsvg2-bin desktop-file-utils
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Clipvane needs these Debian packages: ${missing[*]}" >&2
  echo "Run this script as root (or install them with: sudo apt-get install ${missing[*]})." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
