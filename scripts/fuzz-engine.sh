#!/usr/bin/env bash
# Builds the engine fuzz target with clang (libFuzzer + ASan + UBSan) in build/fuzz and
# runs it for a bounded time from seed movies made by code. Exits non-zero when the fuzzer
# finds a crash, a leak, a timeout or excessive memory use; the input that did it is left
# in build/fuzz/artifacts/.
#   scripts/fuzz-engine.sh [SECONDS] [extra libFuzzer options...]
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

# New interesting inputs go into the first folder, which persists between runs.
"$build/fuzz/engine/engine_fuzz" \
  -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -max_len=65536 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" \
  "$corpus" "$seeds"
