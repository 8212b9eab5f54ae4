#!/usr/bin/env bash
# Checks that a build tree's or an installation's bin/ and lib/ hold the deliverables and
# nothing else (beside an installation's CMake package and pkg-config files): no test program,
# test package, probe library, test-only kernel or static library of the build.
#
#   bash deliverables.sh <build tree or prefix>
set -euo pipefail

expected="bin/corvanite
lib/libcorvanite_kern.so
lib/libcorvanite_lua.so
lib/libcorvanite_mt.so
lib/libcorvanite_rest.so
lib/libcorvanite_sys.so
lib/libtarnkit.so
lib/lua/5.4/corvanite_lua.so
lib/lua/5.4/libcorva_lua.so
lib/lua/5.4/prompt.so"

cd "$1"
# The SDK's CMake package and pkg-config files are an installation's own.
found=$(find bin lib \( -type f -o -type l \) -not -path 'lib/cmake/*' -not -path 'lib/pkgconfig/*' |
  sort)
if [ "$found" != "$expected" ]; then
  echo "deliverables.sh: $1 holds other files than the deliverables:" >&2
  diff <(echo "$expected") <(echo "$found") >&2 || true
  exit 1
fi
echo "deliverables.sh: $1 holds exactly the deliverables"
