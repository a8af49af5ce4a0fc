#!/usr/bin/env bash
# Builds the engine fuzz target with clang (libFuzzer + ASan + UBSan) in build/fuzz and
# runs it for a bounded time. Seeds: small movies made by code, and every movie of the
# shared test corpus (../shared/corpus, read in place; skipped, saying so, when absent).
# Exits non-zero when the fuzzer finds a crash, a leak, a timeout or excessive memory use;
# the input that did it is left in build/fuzz/artifacts/.
#   scripts/fuzz-engine.sh [SECONDS] [extra libFuzzer options...]
# Runs shorter than two minutes take a fixed sample of the corpus, so the short run in the
# test command spends its time fuzzing rather than replaying two thousand seeds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_FUZZ_BUILD:-$top/build/fuzz}
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))

source "$top/scripts/fuzz-build.sh"
fuzz_build engine_fuzz engine_fuzz_seeds

seeds=$build/engine-seeds
corpus=$build/engine-corpus
artifacts=$build/artifacts
mkdir -p "$corpus" "$artifacts"
"$build/fuzz/engine/engine_fuzz_seeds" "$seeds"

shared=$top/../shared/corpus
list=$build/engine-corpus-seeds.txt
if [ -d "$shared" ]; then
  find "$shared" -name '*.swf' -size -192k | LC_ALL=C sort > "$list"
  if [ "$seconds" -lt 120 ]; then
    awk 'NR % 40 == 1' "$list" > "$list.sample" && mv "$list.sample" "$list"
  fi
  echo "fuzz-engine: $(wc -l < "$list") seed movies from $shared"
  # libFuzzer reads an @file of seed inputs as one comma-separated list.
  paste -sd, "$list" > "$list.csv"
  seed_opt=(-seed_inputs=@"$list.csv")
else
  seed_opt=()
  echo "fuzz-engine: $shared not found; seeding from the generated movies only"
fi

# New interesting inputs go into the first folder, which persists between runs.
"$build/fuzz/engine/engine_fuzz" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=196608 \
  -dict="$top/fuzz/engine/swf.dict" -use_value_profile=1 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "${seed_opt[@]}" "$@" \
  "$corpus" "$seeds"
