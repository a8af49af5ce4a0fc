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
links=$build/engine-shared-seeds
rm -rf "$links"
mkdir -p "$links"
if [ -d "$shared" ]; then
  # Links to the shared movies, not copies: libFuzzer reads them in place.
  find "$shared" -name '*.swf' -size -192k | LC_ALL=C sort > "$links.txt"
  if [ "$seconds" -lt 120 ]; then
    awk 'NR % 40 == 1' "$links.txt" > "$links.sample" && mv "$links.sample" "$links.txt"
  fi
  # Many movies share a name (test.swf): numbered backups keep them all.
  xargs -d '\n' -a "$links.txt" ln -s --backup=numbered -t "$links"
  echo "fuzz-engine: $(wc -l < "$links.txt") seed movies from $shared"
else
  echo "fuzz-engine: $shared not found; seeding from the generated movies only"
fi

# New interesting inputs go into the first folder, which persists between runs.
"$build/fuzz/engine/engine_fuzz" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=196608 \
  -dict="$top/fuzz/engine/swf.dict" -use_value_profile=1 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" \
  "$corpus" "$seeds" "$links"
