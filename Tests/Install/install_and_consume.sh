#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses it as a game's build would:
#   - the installed programs and libraries carry no run path into the build tree, and the prefix
#     still works after it has been moved;
#   - examples/minimal builds with find_package(Vantle) and renders one frame to a PNG;
#   - a program built from the pkg-config flags alone links and runs;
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
g++ -std=c++20 "$scratch/version.cpp" -o "$scratch/version" $(pkg-config --cflags --libs vantle) \
  -Wl,-rpath,"$prefix/lib" || fail "pkg-config flags do not build a program"
"$scratch/version" | grep -q "ShaderGeneratorDefaultScheme" || fail "pkg-config program did not run"
[ "$(pkg-config --variable=mediadir vantle)" -ef "$prefix/share/vantle/Media" ] ||
  fail "pkg-config's mediadir is not the installed media"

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
