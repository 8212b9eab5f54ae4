#!/usr/bin/env bash
# The load of the REST benchmark, run by bench/rest.lua from inside the shell that serves the
# simulation:  rest_load.sh stopped|executing
#
# stopped:   GET .../state and a field read with wrk, 1 and 64 keep-alive connections, against
#            the service and against nginx serving static files of the same sizes; then the
#            memory that 2000 idle keep-alive connections add to the serving process.
# executing: the same field read through the service while the simulation executes.
#
# Every measurement is taken BENCH_ROUNDS times (default 3), the service and nginx in turn, so
# that a moment of noise on a shared machine (which moves a p99 on one connection by several
# times) falls into one round of both and the report can take the medians.
# Figures are appended to $BENCH_RUN/rest.txt, one line per measurement and round.
set -euo pipefail

phase=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
duration=${BENCH_DURATION:-3}
rounds=${BENCH_ROUNDS:-3}
ours="http://127.0.0.1:$BENCH_PORT/api/v1/bench"
theirs="http://127.0.0.1:$BENCH_NGINX_PORT"
results=$BENCH_RUN/rest.txt
declare -A paths=([state]=/state [field]=/Models/stepper/fields/temperature_K)

# wrk with as many threads as connections, up to two; the first round warms up first.
measure() {  # measure ROUND PHASE SERVER TARGET CONNECTIONS URL
    local round=$1
    shift
    local threads=$(($4 < 2 ? $4 : 2))
    [ "$round" -gt 1 ] || wrk -t "$threads" -c "$4" -d 1s "$5" >/dev/null
    local line
    line=$(wrk -t "$threads" -c "$4" -d "${duration}s" -s "$here/wrk_report.lua" "$5" |
        grep '^requests=')
    echo "$1 $2 $3 $4 $line" >>"$results"
}

# The process that serves the simulation: the shell above this hook.
serverPid() {
    local pid=$$
    while [ "$pid" -gt 1 ] && [ "$(cat "/proc/$pid/comm")" != corvanite ]; do
        pid=$(awk '{print $4}' "/proc/$pid/stat")
    done
    [ "$pid" -gt 1 ] || { echo "rest_load.sh: no corvanite process above this one" >&2; exit 1; }
    echo "$pid"
}

rssKiB() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# Static copies of the service's replies, so nginx serves bodies of the same sizes.
copyReplies() {
    for target in "${!paths[@]}"; do
        curl -sf "$ours${paths[$target]}" >"$BENCH_RUN/www/$target.json"
    done
}

holdConnections() {
    local pid count=2000 out=$BENCH_RUN/hold.txt
    pid=$(serverPid)
    local before after
    before=$(rssKiB "$pid")
    "$BENCH_BIN/bench_hold_connections" 127.0.0.1 "$BENCH_PORT" /api/v1/bench/state \
        "$count" 30 >"$out" 2>&1 &
    local holder=$!
    for _ in $(seq 300); do
        grep -q '^held' "$out" && break
        sleep 0.1
    done
    sleep 1  # let the server settle on its idle connections
    after=$(rssKiB "$pid")
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    echo "memory $count before_kib=$before after_kib=$after $(grep -h . "$out" | tr '\n' ' ')" \
        >>"$results"
}

case "$phase" in
stopped)
    copyReplies
    for round in $(seq "$rounds"); do
        for connections in 1 64; do
            for target in state field; do
                measure "$round" stopped service "$target" "$connections" "$ours${paths[$target]}"
                measure "$round" stopped nginx "$target" "$connections" "$theirs/$target.json"
            done
        done
    done
    holdConnections
    ;;
executing)
    for round in $(seq "$rounds"); do
        for connections in 1 64; do
            measure "$round" executing service field "$connections" "$ours${paths[field]}"
        done
    done
    ;;
*)
    echo "usage: $0 stopped|executing" >&2
    exit 2
    ;;
esac
