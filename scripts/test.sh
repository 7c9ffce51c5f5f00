#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Non-zero exit on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev
