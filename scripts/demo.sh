#!/usr/bin/env bash
# Builds the project and runs the main job: every material of Media/Materials/Showcase.material
# is drawn by the fixed-function reference and by its generated GLSL programs, in the default
# scene, and the two images are compared.
#
#   out/showcase/<material>_reference.png    the fixed-function reference
#   out/showcase/<material>_generated.png    the same material through the generated programs
#   out/showcase/<material>_difference.png   heat map: black where they agree, blue within the
#                                            pass threshold, yellow to red beyond it
#   out/showcase/report.html                 the three images per material side by side
#   out/programs/                            the generated program sources and manifest.json
#   out/known/                               the same for a material that differs by design
#
# The figures (max and mean error per channel, PSNR, verdict) are printed. The exit status is
# that of the comparison: 0 when every material passed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset release >/dev/null
# The demo runs the tool only; tests and benchmarks are built by scripts/test.sh.
cmake --build --preset release --target vantle
mkdir -p out

vantle=build/release/bin/vantle
showcase=Media/Materials/Showcase.material

echo
echo "== vantle generate $showcase"
generated=0
"$vantle" generate --out out/programs "$showcase" || generated=$?

echo
echo "== vantle compare $showcase"
compared=0
"$vantle" compare --out out/showcase "$showcase" || compared=$?

echo
echo "== vantle compare Media/Materials/KnownDifferences.material (differs by design)"
echo "   a spot light's penumbra, which GL's cut-off and exponent can only approximate;"
echo "   its heat map shows where the two paths part"
"$vantle" compare --scene Media/Scenes/Spotlight.scene --out out/known \
  Media/Materials/KnownDifferences.material || true

echo
echo "== vantle compare Media/Materials/Lighting.material (lighting the fixed-function path cannot do)"
echo "   per-pixel lighting and normal maps against the per-vertex reference: the highlight"
echo "   and the bumps are where they part (the image tests compare them with finer meshes)"
"$vantle" generate --out out/lighting-programs Media/Materials/Lighting.material || true
"$vantle" compare --out out/lighting Media/Materials/Lighting.material || true

echo
echo "== vantle render Media/Materials/Shadows.material (no fixed-function equivalent)"
echo "   shadows from three parallel-split shadow maps, received inside the generated programs"
rendered=0
"$vantle" render --scene Media/Scenes/Shadows.scene --size 640x480 --out out/shadows \
  Media/Materials/Shadows.material || rendered=$?

echo
if [ "$compared" -eq 0 ] && [ "$generated" -eq 0 ] && [ "$rendered" -eq 0 ]; then
  echo "demo: every showcase material renders the same through its generated programs"
else
  echo "demo: generate exited with $generated, compare with $compared, render with $rendered (see the messages above)"
fi
echo "demo: images in out/showcase, out/known and out/lighting (open report.html in each) and out/shadows, program sources in out/programs and out/lighting-programs"
exit "$compared"
