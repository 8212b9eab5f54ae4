#!/usr/bin/env bash
# Installs what corvanite needs to build and test on Debian bookworm. Run as root.
# Idempotent: when every package is already present it only checks and returns.
set -euo pipefail

packages=(build-essential cmake pkg-config liblua5.4-dev lua5.4 libboost1.81-dev rapidjson-dev
  libreadline-dev libgtest-dev curl clang clang-format libclang-rt-14-dev python3)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# sol2 is not in bookworm: take the one binary package from unstable, through a temporary
# source list built from this machine's own Debian source. The machine's sources stay untouched.
if ! dpkg-query -W -f='${Status}' sol2-dev 2>/dev/null | grep -q "install ok installed"; then
  uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '/^URIs:/ {print $2; exit}' "$f")
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; exit } }' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "install-deps: no Debian source found on this machine" >&2; exit 1; }
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/lists/partial" "$tmp/cache/archives/partial"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri unstable main" >"$tmp/unstable.list"
  opts=(-o "Dir::Etc::sourcelist=$tmp/unstable.list" -o "Dir::Etc::sourceparts=-"
    -o "Dir::State::Lists=$tmp/lists" -o "Dir::Cache=$tmp/cache")
  apt-get "${opts[@]}" update -q
  (cd "$tmp" && apt-get "${opts[@]}" download sol2-dev)
  dpkg -i "$tmp"/sol2-dev_*.deb
fi
