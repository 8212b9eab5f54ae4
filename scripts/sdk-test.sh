#!/usr/bin/env bash
# The SDK as a user meets it: installs a build tree into a temporary prefix, builds the example
# package (examples/package) out of tree against that installation with find_package only,
# and runs the example's script with the installed shell.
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
(
  cd "$work"  # nothing of the source or build tree is in reach
  PACKAGE="$work/package/libcounter.so" LUA_CPATH="$prefix/lib/lua/5.4/?.so;;" \
    "$prefix/bin/corvanite" "$root/examples/package/counter.lua"
)
echo "sdk-test.sh: the example package built against $prefix and ran in its shell"
