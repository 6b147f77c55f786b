#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for a short fixed time from its seeds. FUZZ_SECONDS overrides the
# time per target. A crash, leak or sanitizer report fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps
seconds=${FUZZ_SECONDS:-25}
# Every target that fuzz/CMakeLists.txt declares with vyk_add_fuzzer.
mapfile -t targets < <(sed -n 's/^vyk_add_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVYK_BUILD_FUZZERS=ON -DVYK_BUILD_TESTS=OFF -DVYK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for t in "${targets[@]}"; do
  seeds=fuzz/seeds/${t#fuzz_}
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus" "build-fuzz/artifacts/$t"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  echo "--- $t (${seconds} s)"
  build-fuzz/bin/"$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t/" "${args[@]}" 2>&1 | tail -n 12
  test "${PIPESTATUS[0]}" -eq 0
done
