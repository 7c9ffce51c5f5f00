#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tool need, when they are missing.
# Safe to run again: it only installs what dpkg does not report as installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  glslang-tools glslang-dev spirv-cross libspirv-cross-c-shared-dev spirv-tools
  libpng-dev libstb-dev libcli11-dev nlohmann-json3-dev
  chromium
  nvidia-cg-toolkit
)

# The Cg toolkit lives in Debian's non-free component. When no configured source offers it, a
# source file is derived from this machine's own Debian entries (same locations and suites, the
# component widened to non-free); the repository names no host.
nonfree_list=/etc/apt/sources.list.d/vantle-non-free.sources
derive_non_free_source() {
  local entries
  entries=$(
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$nonfree_list" ] || continue
      # The stanzas of the Debian archive itself (its URIs end in /debian), components widened.
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
        /URIs:[^\n]*\/debian\/?(\n|$)/ && /Components:/ {
          gsub(/Components:[^\n]*/, "Components: non-free"); print }' "$f"
    done
    if [ -f /etc/apt/sources.list ]; then
      awk '$1 == "deb" && $2 ~ /\/debian\/?$/ {
        printf "Types: deb\nURIs: %s\nSuites: %s\nComponents: non-free\n\n", $2, $3 }' /etc/apt/sources.list
    fi
  )
  if [ -z "$entries" ]; then
    echo "deps: no Debian source entry found to derive a non-free entry from; enable Debian's non-free component for the Cg toolkit (nvidia-cg-toolkit)." >&2
    return 1
  fi
  echo "deps: enabling Debian's non-free component for the Cg toolkit: writing $nonfree_list from this machine's Debian source entries"
  printf '%s\n' "$entries" | $SUDO tee "$nonfree_list" >/dev/null
  $SUDO apt-get update -q
}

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
if [[ " ${missing[*]} " == *" nvidia-cg-toolkit "* ]] &&
  ! apt-cache policy nvidia-cg-toolkit 2>/dev/null | grep -q 'Candidate: [0-9]'; then
  derive_non_free_source || exit 1
fi
if ! $SUDO apt-get install -y -q "${missing[@]}"; then
  $SUDO apt-get update -q
  if ! $SUDO apt-get install -y -q "${missing[@]}"; then
    echo "deps: apt-get could not install: ${missing[*]}" >&2
    exit 1
  fi
fi
