#!/usr/bin/env bash
# Builds the project and runs the main job: the generated programs of the worked examples, in
# GLSL, Cg and HLSL, written into out/ and printed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
mkdir -p out
build/release/bin/vantle-examples out
