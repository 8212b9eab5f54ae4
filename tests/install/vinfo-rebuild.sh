#!/usr/bin/env bash
# Builds a small project that carries version attributes in a scratch git repository, commits,
# and builds again without configuring: the library must name the new revision and a new
# build date.
#
#   bash vinfo-rebuild.sh <project's cmake/ folder> <the small project>
set -euo pipefail

cmake_dir=$(realpath "$1")
project=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git=(git -C "$work/src" -c user.name=corvanite -c user.email=corvanite@localhost)

cp -r "$project" "$work/src"
"${git[@]}" init -q
"${git[@]}" add .
"${git[@]}" commit -q -m "first"
cmake -S "$work/src" -B "$work/build" -DCORVANITE_CMAKE_DIR="$cmake_dir" >/dev/null

# The value of one attribute item in the built library.
item() {
  grep -a -o "[$]Attr: $1=[^$]* [$]" "$work/build/libprobe.so" | sed "s/^[$]Attr: $1=\(.*\) [$]$/\1/"
}
expect_revision() {
  local want
  want="corvanite-1.0.12-$("${git[@]}" rev-parse --short=7 HEAD)"
  if [ "$(item app.revision)" != "$want" ]; then
    echo "vinfo-rebuild.sh: app.revision is '$(item app.revision)', expected '$want'" >&2
    exit 1
  fi
}

cmake --build "$work/build" >/dev/null
expect_revision
first_date=$(item build.date)

sleep 1.1  # the date command prints seconds
"${git[@]}" commit -q --allow-empty -m "second"
cmake --build "$work/build" >/dev/null
expect_revision
if [ "$(item build.date)" = "$first_date" ]; then
  echo "vinfo-rebuild.sh: build.date stayed '$first_date' across two builds" >&2
  exit 1
fi
echo "vinfo-rebuild.sh: the rebuilt library names the new revision and build date"
