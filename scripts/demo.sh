#!/usr/bin/env bash
# Runs the demonstration: installs the dependencies (as root), configures and builds build/,
# then runs examples/demo.lua with the shell from the build tree. Arguments are passed to the
# shell after the script.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if [ "$(id -u)" -eq 0 ]; then
  bash scripts/install-deps.sh
else
  echo "demo.sh: not root, dependencies are taken as installed" >&2
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

# The shell sets no search path of its own: point Lua at the build tree's modules.
export LUA_CPATH="$root/build/lib/lua/5.4/?.so;;"
exec build/bin/corvanite examples/demo.lua "$@"
