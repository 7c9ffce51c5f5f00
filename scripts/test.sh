#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Non-zero exit on any failure.
#   scripts/test.sh          the dev build: unit, render and tool tests
#   scripts/test.sh --asan   also the unit tests under the address and undefined-behaviour
#                            sanitizers (a second full build)
set -euo pipefail
cd "$(dirname "$0")/.."

asan=0
for arg in "$@"; do
  case "$arg" in
    --asan) asan=1 ;;
    *) echo "test.sh: unknown option '$arg' (known: --asan)" >&2; exit 2 ;;
  esac
done

scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev

if [ "$asan" -eq 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  ctest --preset asan
fi
