#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses it as a game's build would:
#   - the installed programs and libraries carry no run path into the build tree, and the prefix
#     still works after it has been moved;
#   - examples/minimal builds with find_package(Vantle) and renders one frame to a PNG;
#   - a build generates programs with vantle_generate() and the imported tool Vantle::vantle,
#     again when a file they were made from changes and only then;
#   - a program built from the pkg-config flags alone (C++20 and the run path included) links
#     and runs;
#   - the manual page and the README are installed;
#   - the installed tool reports its version and compares the showcase with its installed media.
#
#   install_and_consume.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
scratch=$3

fail() { echo "install test: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
cmake --install "$build" --prefix "$scratch/staged" >"$scratch/install.log" ||
  fail "cmake --install failed (see $scratch/install.log)"
# A prefix that moves keeps working: nothing refers to where it was installed or built.
mv "$scratch/staged" "$scratch/prefix"
prefix=$scratch/prefix

for f in "$prefix"/bin/vantle "$prefix"/lib/*.so; do
  paths=$(readelf -d "$f" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  case "$paths" in
    *"$build"* | *"$source"*) fail "$f has a run path into the build: $paths" ;;
  esac
done

# The package and the example program.
cmake -S "$source/examples/minimal" -B "$scratch/minimal" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$scratch/minimal.log" ||
  fail "examples/minimal does not configure against the package (see $scratch/minimal.log)"
cmake --build "$scratch/minimal" >>"$scratch/minimal.log" ||
  fail "examples/minimal does not build (see $scratch/minimal.log)"
"$scratch/minimal/vantle_minimal" "$prefix/share/vantle/Media" \
  "$source/examples/minimal/Crate.material" "$scratch/crate.png" ||
  fail "examples/minimal did not render"
[ -s "$scratch/crate.png" ] || fail "examples/minimal wrote no image"

# Programs generated at build time. The example is copied: the test touches its files.
cp -r "$source/examples/generate" "$scratch/generate-source"
generate=$scratch/generate
cmake -S "$scratch/generate-source" -B "$generate" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  >"$scratch/generate.log" ||
  fail "examples/generate does not configure against the package (see $scratch/generate.log)"
grep -q "IMPORTED_LOCATION.*/bin/vantle" "$prefix"/lib/cmake/Vantle/VantleTargets-*.cmake ||
  fail "the package has no imported target for the tool"
cmake --build "$generate" >>"$scratch/generate.log" ||
  fail "examples/generate does not build (see $scratch/generate.log)"
manifest=$generate/programs/manifest.json
grep -q '"material": "Game/Metal"' "$manifest" || fail "no programs generated at build time"
pending() { ninja -C "$generate" -n | grep -c "vantle: generating" || true; }
[ "$(pending)" = 0 ] || fail "the programs are generated again with nothing changed"
# The material is a stated input; a shader library file is known from the tool's depfile only.
for input in "$scratch/generate-source/Game.material" \
  "$prefix/share/vantle/Media/VantleLib/FFPLib_Common.glsl"; do
  sleep 1
  touch "$input"
  [ "$(pending)" = 1 ] || fail "a change of $input does not generate the programs again"
  cmake --build "$generate" >>"$scratch/generate.log" || fail "regenerating failed"
done

# The manual page and the README.
[ -s "$prefix/share/doc/vantle/README.md" ] || fail "the README is not installed"
page=$prefix/share/man/man1/vantle.1
[ -s "$page" ] || fail "the manual page is not installed"
if command -v man >/dev/null; then
  man -l "$page" 2>/dev/null | grep -q "EXIT STATUS" || fail "the manual page does not read"
fi

# pkg-config alone is enough to build against the generator.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
cat >"$scratch/version.cpp" <<'CPP'
#include "VantleVersion.h"
#include "VeskShaderGenerator.h"
#include <iostream>
int main()
{
    std::cout << VANTLE_VERSION_STRING << " " << Vesk::Vantle::ShaderGenerator::DEFAULT_SCHEME_NAME
              << "\n";
}
CPP
# shellcheck disable=SC2046
g++ "$scratch/version.cpp" -o "$scratch/version" $(pkg-config --cflags --libs vantle) ||
  fail "pkg-config flags do not build a program"
"$scratch/version" | grep -q "ShaderGeneratorDefaultScheme" || fail "pkg-config program did not run"
[ "$(pkg-config --variable=mediadir vantle)" -ef "$prefix/share/vantle/Media" ] ||
  fail "pkg-config's mediadir is not the installed media"

# Every installed header stands alone: none needs a header the libraries keep in src/.
cflags=$(pkg-config --cflags vantle vantle-rendersystem-gl vantle-rendersystem-null)
export cflags scratch
check_header() {
  # shellcheck disable=SC2086
  printf '#include "%s"\n' "$1" | g++ $cflags -fsyntax-only -x c++ - 2>"$scratch/header-$1.log" ||
    echo "$1"
}
export -f check_header
(cd "$prefix/include/vantle" && ls -- *.h) | xargs -P 4 -I{} bash -c 'check_header {}' \
  >"$scratch/headers.txt"
[ ! -s "$scratch/headers.txt" ] ||
  fail "installed headers that do not compile alone: $(tr '\n' ' ' <"$scratch/headers.txt")"

# The installed tool, away from the source tree, with no media named.
cd "$scratch"
unset VANTLE_MEDIA
version=$("$prefix/bin/vantle" --version)
[ "$version" = "vantle $(sed -n 's/^#define VANTLE_VERSION_STRING "\(.*\)"/\1/p' \
  "$prefix/include/vantle/VantleVersion.h")" ] || fail "unexpected --version: $version"
"$prefix/bin/vantle" compare --out "$scratch/showcase" \
  "$prefix/share/vantle/Media/Materials/Showcase.material" >"$scratch/compare.txt" ||
  fail "the installed tool's compare failed: $(cat "$scratch/compare.txt")"
grep -q "materials passed" "$scratch/compare.txt" || fail "no compare summary"
echo "install test: passed ($(tail -1 "$scratch/compare.txt"))"
