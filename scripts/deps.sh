#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tool need, when they are missing.
# Safe to run again: it only installs what dpkg does not report as installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  glslang-tools glslang-dev spirv-cross
  libpng-dev libstb-dev libcli11-dev nlohmann-json3-dev
  chromium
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

echo "deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "deps: these packages are missing and this user cannot install them: ${missing[*]}" >&2
    echo "deps: run 'apt-get install ${missing[*]}' as root, then try again." >&2
    exit 1
  fi
else
  SUDO=
fi

export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y -q "${missing[@]}"; then
  $SUDO apt-get update -q
  if ! $SUDO apt-get install -y -q "${missing[@]}"; then
    echo "deps: apt-get could not install: ${missing[*]}" >&2
    exit 1
  fi
fi
