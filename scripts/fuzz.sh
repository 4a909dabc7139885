#!/usr/bin/env bash
# Builds the libFuzzer target of the ZIP directory reader with clang into
# build-fuzz and runs it for a bounded time on a seed corpus of real
# archives. Exits non-zero when the fuzzer finds a crash, a hang, a huge
# allocation or a broken invariant; the input is kept in
# build-fuzz/artifacts/.
#   ZEMBREL_FUZZ_SECONDS (default 60) sets the run time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
seconds=${ZEMBREL_FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S tests/zip/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

# Seeds are made afresh each run; what the fuzzer finds beyond them stays in
# corpus/ and makes the next run start further on.
rm -rf "$build/seeds"
tests/zip/fuzz/make_seeds.sh "$build/seeds" "$build/zip_bench"
mkdir -p "$build/corpus" "$build/artifacts"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/zip_directory_fuzz" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 \
  -dict="$root/tests/zip/fuzz/zip.dict" -artifact_prefix="$build/artifacts/" \
  -print_final_stats=1 "$build/corpus" "$build/seeds"
echo "fuzz.sh: no crash in ${seconds} s"
