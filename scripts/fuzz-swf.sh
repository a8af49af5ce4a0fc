#!/usr/bin/env bash
# Builds the file-library fuzz target (libFuzzer + ASan + UBSan) in build/fuzz and runs it
# for a bounded time from seeds made by the test writer. Non-zero exit on any finding; the
# input is left in build/fuzz/artifacts/.
#   scripts/fuzz-swf.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_FUZZ_BUILD:-$top/build/fuzz}
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))

source "$top/scripts/fuzz-build.sh"
fuzz_build swf_fuzz mkdemo

seeds=$build/swf-seeds
corpus=$build/swf-corpus
artifacts=$build/artifacts
mkdir -p "$seeds" "$corpus" "$artifacts"
"$build/tests/support/mkdemo" "$seeds/demo.swf"
printf 'FWS\x06\x40\x00\x00\x00\x78\x00\x05\x5f\x00\x00\x0f\xa0\x00\x00\x0c\x01\x00\x43\x02\x11\x22\x33\x40\x00\x00\x00' > "$seeds/tiny.swf"
# A projector: a few stub bytes, the tiny movie, the magic and the length.
{ printf 'MZ-stub-'; cat "$seeds/tiny.swf"; printf '\x56\x34\x12\xfa\x1c\x00\x00\x00'; } > "$seeds/projector.exe"

"$build/fuzz/swf/swf_fuzz" \
  -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=64 -timeout=10 -max_len=4096 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" \
  "$corpus" "$seeds"
