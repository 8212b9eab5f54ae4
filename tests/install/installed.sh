#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and runs the given checks on that prefix:
# each check is a command to which the prefix is appended.
#
#   bash installed.sh <build tree> -- <command...> [-- <command...>]...
set -euo pipefail

build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
check=()
run() {
  [ ${#check[@]} -eq 0 ] || "${check[@]}" "$prefix"
  check=()
}
for arg in "$@"; do
  if [ "$arg" = "--" ]; then
    run
  else
    check+=("$arg")
  fi
done
run
