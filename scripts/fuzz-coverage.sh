#!/usr/bin/env bash
# Line and function coverage of the engine (flash/) reached by the engine fuzz target's
# corpus: the inputs the fuzzer kept (build/fuzz/engine-corpus), the generated seeds and
# the shared test corpus, each run once through a source-coverage build of the target in
# build/fuzz-cov. Prints the per-file table for flash/ and the totals; the HTML report
# goes to build/fuzz-cov/html. Not part of the test command.
#   scripts/fuzz-coverage.sh [CORPUS_DIR...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_COVERAGE_BUILD:-$top/build/fuzz-cov}
fuzz=${VELDRIN_FUZZ_BUILD:-$top/build/fuzz}
cov="-fprofile-instr-generate -fcoverage-mapping -fsanitize=fuzzer-no-link"
cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DVELDRIN_FUZZ=ON \
  "-DCMAKE_C_FLAGS=$cov" "-DCMAKE_CXX_FLAGS=$cov" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate" >/dev/null
ninja -C "$build" -j2 engine_fuzz engine_fuzz_seeds

dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then
  "$build/fuzz/engine/engine_fuzz_seeds" "$build/engine-seeds"
  dirs=("$build/engine-seeds")
  [ -d "$fuzz/engine-corpus" ] && dirs+=("$fuzz/engine-corpus")
fi
shared=$top/../shared/corpus
seed_opt=()
if [ -d "$shared" ]; then
  # libFuzzer reads an @file of seed inputs as one comma-separated list.
  find "$shared" -name '*.swf' -size -192k | LC_ALL=C sort | paste -sd, > "$build/shared-seeds.txt"
  seed_opt=(-seed_inputs=@"$build/shared-seeds.txt")
fi

rm -f "$build"/profile-*.profraw
# -runs=0 runs every input once and stops; one profile per process.
LLVM_PROFILE_FILE="$build/profile-%p.profraw" "$build/fuzz/engine/engine_fuzz" \
  -runs=0 -timeout=60 -rss_limit_mb=4096 -max_len=196608 "${seed_opt[@]}" "${dirs[@]}" 2>&1 | tail -3
llvm-profdata merge -sparse "$build"/profile-*.profraw -o "$build/engine.profdata"
ignore='(/usr/|swf/|native/|platform/|fuzz/|tests/)'
llvm-cov report "$build/fuzz/engine/engine_fuzz" -instr-profile="$build/engine.profdata" \
  -ignore-filename-regex="$ignore" | sed "s|$top/||"
llvm-cov show "$build/fuzz/engine/engine_fuzz" -instr-profile="$build/engine.profdata" \
  -ignore-filename-regex="$ignore" -format=html -output-dir="$build/html" >/dev/null
echo "fuzz-coverage: HTML report in $build/html/index.html"
