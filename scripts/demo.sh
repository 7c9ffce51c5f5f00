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
#   out/known/, out/lighting/                the same for materials that differ by design
#
# The figures (max and mean error per channel, PSNR, verdict) are printed. A material that differs
# from the fixed-function path by design (a spot light's penumbra, lighting per pixel or from a
# normal map) is judged against the reference that fits it and reported as "differs as
# designed"; FAILED is a real failure. The exit status is 0 when nothing failed.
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
echo "== vantle compare --lang glsles300 $showcase (a platform without fixed function)"
echo "   GLSL ES 3.00 programs drawn in an OpenGL ES 3.2 context, against the fixed-function"
echo "   reference drawn in the compatibility context"
targeted=0
"$vantle" compare --lang glsles300 --out out/showcase-glsles300 "$showcase" || targeted=$?
"$vantle" generate --lang spirv --out out/programs-spirv "$showcase" || targeted=$?

echo
echo "== vantle compare Media/Materials/KnownDifferences.material (differs by design)"
echo "   a spot light's penumbra, which GL's cut-off and exponent can only approximate, judged"
echo "   with the spot drawn as a smooth lobe both paths draw alike"
known=0
"$vantle" compare --scene Media/Scenes/Spotlight.scene --out out/known \
  Media/Materials/KnownDifferences.material || known=$?
echo "   and fog computed per vertex across large triangles, judged on meshes finer than the pixels"
"$vantle" compare --scene Media/Scenes/CoarseFog.scene --out out/known-fog \
  Media/Materials/KnownDifferences.material || known=$?

echo
echo "== vantle compare Media/Materials/Lighting.material (lighting the fixed-function path cannot do)"
echo "   per-pixel lighting and normal maps, judged against the fixed-function path on meshes"
echo "   finer than the pixels (a normal map's field as the reference's normals)"
lighting=0
"$vantle" generate --out out/lighting-programs Media/Materials/Lighting.material || lighting=$?
"$vantle" compare --out out/lighting Media/Materials/Lighting.material || lighting=$?

echo
echo "== vantle render Media/Materials/Shadows.material (no fixed-function equivalent)"
echo "   shadows from three parallel-split shadow maps, received inside the generated programs"
rendered=0
"$vantle" render --scene Media/Scenes/Shadows.scene --size 640x480 --out out/shadows \
  Media/Materials/Shadows.material || rendered=$?

echo
if [ "$compared" -eq 0 ] && [ "$generated" -eq 0 ] && [ "$targeted" -eq 0 ] && [ "$known" -eq 0 ] &&
  [ "$lighting" -eq 0 ] && [ "$rendered" -eq 0 ]; then
  echo "demo: every showcase material renders the same through its generated programs, and no"
  echo "      material failed: those that differ by design match the reference that fits them,"
  echo "      or are shown unjudged where none does (their reports say which)"
else
  echo "demo: showcase generate exited with $generated and compare with $compared (glsles300 and"
  echo "      spirv: $targeted), the designed"
  echo "      differences with $known and $lighting, render with $rendered (see the messages above)"
fi
echo "demo: images in out/showcase, out/known, out/known-fog and out/lighting (open report.html in each) and out/shadows, program sources in out/programs and out/lighting-programs"
status=0
for part in "$generated" "$compared" "$known" "$lighting" "$rendered"; do
  [ "$part" -gt "$status" ] && status=$part
done
exit "$status"
