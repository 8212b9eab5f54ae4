#!/usr/bin/env bash
# Runs the tests: installs the dependencies (as root), configures build/ as a release build,
# builds it with all cores and runs every test under CTest.
#
#   bash scripts/test.sh              release build in build/
#   bash scripts/test.sh --sanitize   AddressSanitizer and UBSan build in build-asan/
#                                     (also chosen by CORVANITE_SANITIZE=1)
#
# CORVANITE_CTEST_JOBS sets how many tests run at once (default: the number of processors;
# every test that listens takes a port the system picks).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

sanitize=${CORVANITE_SANITIZE:-0}
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -eq 0 ]; then
  bash scripts/install-deps.sh
else
  echo "test.sh: not root, dependencies are taken as installed" >&2
fi

if [ "$sanitize" = 1 ]; then
  build=build-asan
  options=(-DCORVANITE_SANITIZE=ON)
  # Stop at the first report, with its stack; leaks count as failures. Dynamic thread-local
  # blocks are not tracked: the leak checker's tracer can crash reading those of a thread that
  # is ending.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/ubsan.supp"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
else
  build=build
  options=(-DCORVANITE_SANITIZE=OFF)
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANITE_WERROR=ON "${options[@]}"
cmake --build "$build" -j "$(nproc)"
tests=(ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300
  -j "${CORVANITE_CTEST_JOBS:-$(nproc)}")
"${tests[@]}" && exit 0
# The leak checker's own tracer crashes now and then at process exit, after the test has
# passed (an intermittent fault of the sanitizer runtime, not of the code under test). When
# that crash is the only failure of every failed test, those tests run once more.
[ "$sanitize" = 1 ] || exit 1
log=$build/Testing/Temporary
crashed=$(awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
  /LeakSanitizer has encountered a fatal error/ { print name }' "$log/LastTest.log" | sort -u)
failed=$(cut -d: -f2- "$log/LastTestsFailed.log" | sort -u)
[ -n "$failed" ] && [ "$failed" = "$crashed" ] || exit 1
echo "test.sh: ended by a crash of the leak checker's tracer, run again:" $failed >&2
"${tests[@]}" --rerun-failed
