#!/usr/bin/env bash
# Builds the video decoders' fuzz targets with clang (libFuzzer + ASan + UBSan) in
# build/fuzz and runs each for a share of the given time. Seeds: the packets of the shared
# corpus's embedded videos (../shared/corpus, read in place; skipped, saying so, when
# absent) and a few Screen Video packets made by code. Exits non-zero when a fuzzer finds a
# crash, a leak, a timeout or excessive memory use; the input is left in build/fuzz/artifacts/.
#   scripts/fuzz-video.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_FUZZ_BUILD:-$top/build/fuzz}
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))

source "$top/scripts/fuzz-build.sh"
fuzz_build video_h263_fuzz video_screen_fuzz video_screen2_fuzz video_vp6_fuzz video_vp6a_fuzz \
  video_fuzz_seeds

seeds=$build/video-seeds
artifacts=$build/artifacts
rm -rf "$seeds"
mkdir -p "$seeds" "$artifacts"
movies=()
if shared=$(cd "$top/../shared/corpus" 2>/dev/null && pwd -P); then
  # The suites name their video movies so; the seed writer skips those without frames.
  while IFS= read -r m; do movies+=("$m"); done < <(
    find "$shared" -name '*.swf' -ipath "$shared/*video*" | LC_ALL=C sort)
else
  echo "fuzz-video: $top/../shared/corpus not found; seeding from the packets made by code only"
fi
"$build/fuzz/video/video_fuzz_seeds" "$seeds" "${movies[@]}"

share=$(( seconds / 5 > 1 ? seconds / 5 : 1 ))
for target in h263:2 screen:3 screen2:6 vp6:4 vp6a:5; do
  name=${target%%:*}
  codec=${target##*:}
  corpus=$build/video-$name-corpus
  mkdir -p "$corpus" "$seeds/$codec"
  echo "fuzz-video: $name for $share s"
  "$build/fuzz/video/video_${name}_fuzz" \
    -max_total_time="$share" -rss_limit_mb=2048 -timeout=20 -max_len=65536 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" \
    "$corpus" "$seeds/$codec"
done
