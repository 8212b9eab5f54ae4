#!/usr/bin/env bash
# Runs the shell of a tree from a working directory holding a planted library under the names
# the loader would look for there (Lua's library, the kernel in its short forms): the script
# must run to its end without loading any of them. The shell reads no terminal: its prompt
# ends at once on the empty input it is given.
#
#   bash planted.sh <planted library> <script> <tree>
set -euo pipefail

planted=$(realpath "$1")
script=$(realpath "$2")
tree=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in liblua5.4.so.0 corvanite_kern corvanite_kern.so libcorvanite_kern.so; do
  cp "$planted" "$work/$name"
done
cd "$work"
status=0
output=$(LUA_CPATH="$tree/lib/lua/5.4/?.so;;" "$tree/bin/corvanite" "$script" </dev/null 2>&1) ||
  status=$?
echo "$output"
if [ "$status" -ne 0 ] || ! grep -q 'made by the kernel of the tree' <<<"$output"; then
  echo "planted.sh: the shell of $tree did not run the script with its own libraries (status $status)" >&2
  exit 1
fi
