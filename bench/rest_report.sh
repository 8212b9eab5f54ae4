#!/usr/bin/env bash
# Prints the figures that bench/rest_load.sh wrote, then the ratios against their targets:
#   rest_report.sh RESULTS
set -euo pipefail

awk '
function value(key,   i, kv) {
    for (i = 5; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == key) return kv[2] }
    return ""
}
function verdict(ok) { return ok ? "met" : "NOT met" }
$1 == "stopped" || $1 == "executing" {
    id = $1 " " $2 " " $3 " " $4
    rps[id] = value("rps"); p50[id] = value("p50_us"); p99[id] = value("p99_us")
    printf "%-9s %-7s %-5s %2d conn: %10.0f req/s  p50 %8.1f us  p99 %8.1f us  errors %s\n",
        $1, $2, $3, $4, rps[id], p50[id], p99[id], value("errors")
    if (value("errors") + 0 > 0) failed = 1
}
$1 == "memory" {
    memory = 1
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); m[kv[1]] = kv[2] }
    held = $0; sub(/.*held /, "", held); held += 0
    delta = (m["after_kib"] - m["before_kib"]) / 1024
    printf "idle keep-alive connections held: %d; RSS %.1f MiB before, %.1f MiB after\n",
        held, m["before_kib"] / 1024, m["after_kib"] / 1024
}
END {
    print ""
    for (c = 1; c <= 64; c *= 64) {
        split("state field", targets, " ")
        for (t = 1; t <= 2; ++t) {
            ours = "stopped service " targets[t] " " c; theirs = "stopped nginx " targets[t] " " c
            if (!(ours in rps) || !(theirs in rps)) { printf "ratio %s %d conn: missing\n", targets[t], c; continue }
            r = rps[ours] / rps[theirs]; l = p99[ours] / p99[theirs]
            printf "ratio req/s service/nginx  %-5s %2d conn: %.2f (target at least 0.7): %s\n", targets[t], c, r, verdict(r >= 0.7)
            printf "ratio p99   service/nginx  %-5s %2d conn: %.2f (target at most 2): %s\n", targets[t], c, l, verdict(l <= 2)
        }
    }
    for (c = 1; c <= 64; c *= 64) {
        run = "executing service field " c; stop = "stopped service field " c
        if (!(run in p50) || !(stop in p50)) { printf "ratio field read executing/stopped %d conn: missing\n", c; continue }
        r = p50[run] / p50[stop]
        printf "ratio median field read executing/stopped %2d conn: %.2f (target at most 1.5): %s\n", c, r, verdict(r <= 1.5)
    }
    if (memory) printf "memory added by %d idle connections: %.1f MiB (target at most 64): %s\n", held, delta, verdict(delta <= 64 && held == 2000)
    else print "memory: missing"
    if (failed) print "some loads had errors: their figures are not comparable"
}' "$1"
