#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Non-zero exit on any failure.
#   scripts/test.sh          the dev build: unit, render and tool tests
#   scripts/test.sh --asan   also every test again under the address and undefined-behaviour
#                            sanitizers, render tests included (a second build; CI runs this)
set -euo pipefail
cd "$(dirname "$0")/.."

asan=0
for arg in "$@"; do
  case "$arg" in
    --asan) asan=1 ;;
    *) echo "test.sh: unknown option '$arg' (known: --asan)" >&2; exit 2 ;;
  esac
done

# Every test runs in a process of its own; one per core keeps the machine busy.
jobs=$(nproc)

scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev --parallel "$jobs"

if [ "$asan" -eq 1 ]; then
  # The sanitizer build is not optimised: built once and run once, as here, compiling at -O1
  # costs more (about twice the compile time) than its faster tests save (about a third).
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  ctest --preset asan --parallel "$jobs"
fi
