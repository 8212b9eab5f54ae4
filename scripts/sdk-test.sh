#!/usr/bin/env bash
# The SDK as a user meets it: installs a build tree into a temporary prefix, builds the example
# package (examples/package) out of tree against that installation with find_package only,
# and runs the example's script with the installed shell; compiles the example's model with
# the flags of the installed pkg-config files too.
#
#   bash scripts/sdk-test.sh [build dir]      default build/, configured and built if needed
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
bash "$root/scripts/check-run-paths.sh" "$prefix"

cmake -S "$root/examples/package" -B "$work/package" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/package" -j"$(nproc)" >/dev/null
# The pkg-config files give what a build without CMake needs to compile and link the model.
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --exists corvanite-tarnkit corvanite-sys
# shellcheck disable=SC2046
g++ -std=c++17 -shared -fPIC -o "$work/counter-model.so" "$root/examples/package/Counter.cpp" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs corvanite-tarnkit)
(
  cd "$work"  # nothing of the source or build tree is in reach
  # The prompt after the script gets an empty input, not the terminal this was started from.
  PACKAGE="$work/package/libcounter.so" LUA_CPATH="$prefix/lib/lua/5.4/?.so;;" \
    "$prefix/bin/corvanite" "$root/examples/package/counter.lua" </dev/null
)
echo "sdk-test.sh: the example package built against $prefix and ran in its shell"
