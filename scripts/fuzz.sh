#!/usr/bin/env bash
# Fuzzes the REST request path (bytes to reply) for a bounded time: builds the tree with clang
# and -fsanitize=fuzzer-no-link,address in build-fuzz/, then runs the libFuzzer target on a
# copy of the seed corpus. Needs clang and the compiler's runtime libraries (Debian: clang,
# which brings libclang-rt-dev for its version).
#
#   bash scripts/fuzz.sh [seconds]    default 60; CORVANITE_FUZZ_SECONDS does the same
#
# A failing input is written to build-fuzz/fuzz-run/ (crash-*, oom-*, timeout-*) and the
# script fails. Replay one with: build-fuzz/tests/bin/reliability_request_fuzzer <file>
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-${CORVANITE_FUZZ_SECONDS:-60}}
build="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANITE_FUZZ=ON \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address
cmake --build "$build" -j"$(nproc)" --target reliability_request_fuzzer

run="$build/fuzz-run"
rm -rf "$run"
mkdir -p "$run/corpus"
cp "$root"/tests/reliability/fuzz/corpus/* "$run/corpus/"
cd "$run"
# Leak checks stay with the sanitized test runs: LeakSanitizer cannot stop the server's
# threads between inputs. The simulation's log lines go to fuzz.log.
if ! "$build/tests/bin/reliability_request_fuzzer" -max_total_time="$seconds" -timeout=30 \
  -detect_leaks=0 -malloc_limit_mb=512 -rss_limit_mb=4096 \
  -dict="$root/tests/reliability/fuzz/request.dict" corpus >fuzz.log 2>&1; then
  grep -a -v -E '^[0-9]+ (Info|Warning|Error|Debug) ' fuzz.log | tail -60 >&2
  echo "fuzz.sh: the fuzzer found a failing input; see $run" >&2
  exit 1
fi
grep -a -E '^#[0-9]+ +DONE' fuzz.log || true
echo "fuzz.sh: no failure in $seconds s"
