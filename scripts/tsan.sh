#!/usr/bin/env bash
# Builds the kit, kernel, Lua model, REST and reliability tests with ThreadSanitizer in
# build-tsan/ and runs them; any data race or lock-order report fails the run.
#
#   bash scripts/tsan.sh [gtest filter]     e.g. 'RestFieldsTest.*'; default: every test
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-tsan"
filter=${1:-*}
# GCC warns that TSan does not model the fences Asio uses; they are mutex-backed here.
flags="-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan"
tests=(kit_tests kern_tests model_tests
  HttpReqTest HttpRespTest HttpRouterTest HttpRepliesTest HttpServerTest
  FieldHandlerTest JsonDocumentTest PostedAccessTest AccessReplyTest
  RestRoutesTest RestFieldsTest RestStateTest RestScheduleTest RestServiceTest
  reliability_LoadTest reliability_FaultTest reliability_BadInputTest reliability_AccessTest
  reliability_TreeGrowthTest reliability_ShutdownTest)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build "$build" -j"$(nproc)" --target "${tests[@]}"

# TSan needs the classic address-space layout on kernels with large mmap randomisation.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
# With glibc 2.36, TSan's __tls_get_addr hook misreads the size of the dynamic TLS block that
# Asio's thread-local call stack (in libcorvanite_rest.so) lives in, and dies trying to map
# hundreds of terabytes of shadow for it ("failed to allocate ... errno: 12"). Not hooking it
# only stops TSan from resetting the shadow of new TLS blocks.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 intercept_tls_get_addr=0 ${TSAN_OPTIONS:-}"
export LUA_CPATH="$build/lib/lua/5.4/?.so;;"
failed=()
for test in "${tests[@]}"; do
  echo "== $test"
  if ! "${run[@]}" "$build/tests/bin/$test" --gtest_filter="$filter" --gtest_brief=1 \
    >"$build/$test.log" 2>&1; then
    grep -v -E '^[0-9]+ (Info|Warning|Error|Debug) ' "$build/$test.log" | tail -80
    failed+=("$test")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "tsan.sh: failed: ${failed[*]} (logs in $build)" >&2
  exit 1
fi
echo "tsan.sh: ${#tests[@]} test programs passed under ThreadSanitizer"
