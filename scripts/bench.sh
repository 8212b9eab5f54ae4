#!/usr/bin/env bash
# Runs every benchmark and prints its figures, each benchmark's ratios last. Installs what it
# needs (as root: the dependencies, Google Benchmark, nginx and wrk from Debian), builds
# build-bench/ with the benchmarks and runs them on the loopback interface only. Not a test:
# the figures depend on the machine.
#
#   bash scripts/bench.sh
#
# BENCH_DURATION sets the seconds of each HTTP load (default 3), BENCH_ROUNDS how many times each
# load runs (default 3, the report takes the medians); BENCH_PORT and
# BENCH_NGINX_PORT the local ports of the service and of nginx (default 18180 and 18181).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=build-bench

installMissing() {  # installMissing PACKAGE... : the first package that installs
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 && return 0
    done
    for package in "$@"; do
        apt-get install -y --no-install-recommends "$package" && return 0
    done
    return 1
}

if [ "$(id -u)" -eq 0 ]; then
    bash scripts/install-deps.sh
    installMissing libbenchmark-dev
    installMissing nginx-light nginx
    installMissing wrk
else
    echo "bench.sh: not root, nginx, wrk and Google Benchmark are taken as installed" >&2
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANITE_SANITIZE=OFF -DCORVANITE_TESTS=ON \
    -DCORVANITE_BENCH=ON
cmake --build "$build" -j "$(nproc)" --target corvanite prompt corvanite_lua corvanite_rest \
    corvanite_kern corvanite_testpkg bench_entry_point bench_scaling bench_hold_connections

export LUA_CPATH="$root/$build/lib/lua/5.4/?.so;;"
export BENCH_BIN=$root/$build/bin
export BENCH_LIB=$root/$build/lib
export BENCH_MODELS=$root/bench/models
export BENCH_PORT=${BENCH_PORT:-18180}
export BENCH_NGINX_PORT=${BENCH_NGINX_PORT:-18181}
export BENCH_HOOK=$root/bench/rest_load.sh
# The connection benchmark holds 2000 connections open in two processes.
ulimit -n 8192

# Every process started here is stopped on the way out, and the run directory removed.
BENCH_RUN=$(mktemp -d /tmp/corvanite-bench.XXXXXX)
export BENCH_RUN
# The REST benchmark's server runs in a process group of its own (with the load it starts),
# stopped as a whole.
pids=()
groups=()
cleanup() {
    for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}" "${groups[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$BENCH_RUN"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Each section names the machine's load: on a shared machine it explains much of the spread.
section() {
    printf '\n=== %s\n' "$1"
    echo "($(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg))"
}

# A benchmark that fails is reported and the others still run; the status says so at the end.
failed=()
fail() {
    echo "bench.sh: benchmark failed: $1" >&2
    failed+=("$1")
}

section "LuaModel entry point Execute against a bare lua_pcall"
"$BENCH_BIN/bench_entry_point" || fail "entry point"

section "Scaling: build and recursive document of 1 000 and 10 000 components"
# Its figures are on standard error; the simulators' log lines go to the run directory.
"$BENCH_BIN/bench_scaling" 3 2>&1 >"$BENCH_RUN/scaling.log" || fail "scaling"

section "REST: throughput, latency, hand-off to the scheduler, idle connections"
# nginx as the yardstick: two workers like the service's two I/O threads, keep-alive without
# a request limit, static copies of the service's replies (written by the load script).
chmod 755 "$BENCH_RUN"
mkdir -p "$BENCH_RUN/www"
user=""
[ "$(id -u)" -eq 0 ] && user="user root;"
cat >"$BENCH_RUN/nginx.conf" <<CONF
$user
worker_processes 2;
daemon off;
pid $BENCH_RUN/nginx.pid;
error_log $BENCH_RUN/nginx-error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    default_type application/json;
    keepalive_requests 1000000000;
    keepalive_timeout 60s;
    server {
        listen 127.0.0.1:$BENCH_NGINX_PORT;
        root $BENCH_RUN/www;
    }
}
CONF
nginx -p "$BENCH_RUN" -c "$BENCH_RUN/nginx.conf" -e "$BENCH_RUN/nginx-error.log" &
pids+=($!)

# The shell serves the simulation and runs the load (bench/rest_load.sh) from its script.
setsid timeout 400 "$BENCH_BIN/corvanite" "$root/bench/rest.lua" </dev/null \
    >"$BENCH_RUN/rest-server.log" 2>&1 &
server=$!
groups+=("$server")
if wait "$server"; then
    bash "$root/bench/rest_report.sh" "$BENCH_RUN/rest.txt"
else
    tail -n 20 "$BENCH_RUN/rest-server.log" >&2
    fail "REST"
fi

if [ "${#failed[@]}" -gt 0 ]; then
    echo "bench.sh: failed: ${failed[*]}" >&2
    exit 1
fi
