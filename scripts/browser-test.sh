#!/usr/bin/env bash
# A real browser against the REST service: the shell serves a simulator on one loopback port,
# a page served from another loopback port fetches the simulator document, and headless
# Chromium loads that page. The fetch must succeed because of the access-control headers; a
# JSON POST that writes a field must pass its preflight and the field must read back the value
# written; a fetch of a path under no route (answered without the headers) must be refused; and
# the HTTP layer's own refusals on a route (413 for a body above the limit, 400 for a request
# line too long, and 503 while other clients hold the budget for bodies) must be readable.
#
#   bash scripts/browser-test.sh [build dir]      default build/, configured if needed
#
# Installs Debian's chromium when it is missing (as root).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
scripts="$root/tests/reliability/scripts"

if ! command -v chromium >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "browser-test.sh: chromium is missing; install it as root: apt-get install chromium" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"$(nproc)" --target corvanite prompt corvanite_lua corvanite_kern corvanite_rest \
  corvanite_testpkg

work=$(mktemp -d)
shell_pid=""
page_pid=""
holder_pid=""
# Ends a helper this script started, by its id.
end_helper() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  end_helper "$holder_pid"
  end_helper "$page_pid"
  exec 3>&- 2>/dev/null || true  # end of input: the prompt returns and the shell ends
  if [ -n "$shell_pid" ]; then
    for _ in $(seq 50); do
      kill -0 "$shell_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$shell_pid" 2>/dev/null || true
    wait "$shell_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Waits (bounded) until the file holds a line matching the pattern; prints that line.
await_line() {
  for _ in $(seq 100); do
    if line=$(grep -m1 -E "$2" "$1"); then
      echo "$line"
      return 0
    fi
    sleep 0.1
  done
  echo "browser-test.sh: no line '$2' in $1:" >&2
  cat "$1" >&2
  return 1
}

# The simulation: its prompt reads from a pipe that this script holds open.
mkfifo "$work/input"
LUA_CPATH="$build/lib/lua/5.4/?.so;;" CORVANITE_LIB="$build/tests/lib" \
  stdbuf -oL "$build/bin/corvanite" "$scripts/serve.lua" <"$work/input" >"$work/shell.log" 2>&1 &
shell_pid=$!
exec 3>"$work/input"
rest_port=$(await_line "$work/shell.log" '^REST port [0-9]+$' | awk '{print $3}')

# The page, from another origin.
mkdir "$work/site"
sed "s/REST_PORT/$rest_port/" "$scripts/cross-origin.html" >"$work/site/index.html"
(cd "$work/site" && exec python3 -u -m http.server --bind 127.0.0.1 0) >"$work/page.log" 2>&1 &
page_pid=$!
page_port=$(await_line "$work/page.log" 'port [0-9]+' | sed -E 's/.*port ([0-9]+).*/\1/')

# Loads the page (with the query given) and writes its document to the file.
load_page() {
  timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --virtual-time-budget=10000 --dump-dom \
    "http://127.0.0.1:$page_port/index.html$1" >>"$work/dom.html" 2>>"$work/chromium.log" || true
}
load_page ""
# Other clients hold the budget for bodies in flight while the page writes.
python3 -u "$scripts/hold-budget.py" "$rest_port" >"$work/holder.log" 2>&1 &
holder_pid=$!
await_line "$work/holder.log" '^BUDGET HELD$' >/dev/null
load_page "?busy"
end_helper "$holder_pid"
holder_pid=""

status=0
if grep -q 'SIMULATOR-FETCHED name=sim' "$work/dom.html"; then
  echo "browser-test.sh: the page on port $page_port read the simulator from port $rest_port"
else
  echo "browser-test.sh: the cross-origin fetch failed" >&2
  status=1
fi
if grep -q 'WRITE-READ-BACK value=42' "$work/dom.html"; then
  echo "browser-test.sh: the page wrote a field with a cross-origin JSON POST and read it back"
else
  echo "browser-test.sh: the cross-origin JSON POST (with its preflight) failed" >&2
  status=1
fi
if grep -q 'CONTROL-BLOCKED' "$work/dom.html"; then
  echo "browser-test.sh: a reply without the access-control headers was refused, as it must be"
else
  echo "browser-test.sh: the control fetch was not refused" >&2
  status=1
fi
# The HTTP layer's refusals, each read by the page with its status and text.
for refusal in 'TOO-LARGE-READ status=413 413 Payload Too Large' \
  'BAD-REQUEST-READ status=400 400 Bad Request' \
  'BUSY-READ status=503 503 Service Unavailable : too many request bodies in flight, try again'; do
  if grep -qF "$refusal" "$work/dom.html"; then
    echo "browser-test.sh: the page read the refusal: $refusal"
  else
    echo "browser-test.sh: the page could not read the refusal: $refusal" >&2
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  cat "$work/dom.html" >&2
  tail -20 "$work/chromium.log" >&2
fi
exit "$status"
