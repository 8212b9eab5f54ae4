#!/usr/bin/env bash
# Checks the run path of every deliverable in a build tree or an installation prefix: exactly
# $ORIGIN/../lib, or for the Lua library (opened from lib/ and, through its module links, from
# lib/lua/5.4/) that and $ORIGIN/../../../lib; none for the prompt module, which links nothing
# of ours. An empty element, an absolute directory or an old-style RPATH fails the check.
#
#   bash scripts/check-run-paths.sh <build tree or prefix>
set -euo pipefail

tree=${1:?usage: $0 <build tree or prefix>}
status=0
checked=0

expected() {
  case "$1" in
    lib/libcorvanite_lua.so | lib/lua/5.4/corvanite_lua.so | lib/lua/5.4/libcorva_lua.so)
      echo '$ORIGIN/../lib:$ORIGIN/../../../lib' ;;
    lib/lua/5.4/prompt.so) echo '' ;;
    *) echo '$ORIGIN/../lib' ;;
  esac
}

# The value of one dynamic-section entry (RUNPATH or RPATH), empty when there is none.
entry() {
  readelf -d "$2" | sed -n "s/.*(${1})[^[]*\[\(.*\)\]$/\1/p"
}

cd "$tree"
for file in bin/* lib/*.so lib/lua/5.4/*.so; do
  [ -e "$file" ] || continue
  checked=$((checked + 1))
  want=$(expected "$file")
  have=$(entry RUNPATH "$file")
  old=$(entry RPATH "$file")
  if [ "$have" != "$want" ] || [ -n "$old" ]; then
    echo "check-run-paths.sh: $tree/$file: RUNPATH '$have' RPATH '$old', expected RUNPATH '$want'" >&2
    status=1
  fi
done
if [ "$checked" -eq 0 ]; then
  echo "check-run-paths.sh: no deliverable found in $tree" >&2
  exit 1
fi
[ "$status" -eq 0 ] && echo "check-run-paths.sh: $checked files in $tree carry their run paths"
exit "$status"
