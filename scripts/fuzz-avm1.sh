#!/usr/bin/env bash
# Builds the script engine's fuzz target with clang (libFuzzer + ASan + UBSan) in
# build/fuzz and runs it for a bounded time. Seeds: the DoAction bodies of the shared
# script suites are not extracted; libFuzzer starts from its own inputs and a dictionary
# of action codes. Exits non-zero on a crash, leak, timeout or excessive memory use; the
# input is left in build/fuzz/artifacts/.
#   scripts/fuzz-avm1.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_FUZZ_BUILD:-$top/build/fuzz}
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))

source "$top/scripts/fuzz-build.sh"
fuzz_build avm1_fuzz

corpus=$build/avm1-corpus
artifacts=$build/artifacts
mkdir -p "$corpus" "$artifacts"
"$build/fuzz/avm1/avm1_fuzz" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=4096 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" "$corpus"
