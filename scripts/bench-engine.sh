#!/usr/bin/env bash
# Builds the engine benchmark in an optimised native build and runs it on the demo movie,
# the heavy reference movie (1280x720), a movie of filtered instances (1280x720, made by
# scripts/mkfilters.py) and the slowest corpus movies; then the partial redraw figures for
# the demo and the corpus.
#   scripts/bench-engine.sh [extra movies...]
# VELDRIN_BENCH_BUILD overrides the build folder (default build/bench).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_BENCH_BUILD:-$top/build/bench}
corpus=$top/../shared/corpus
heavy_tool=$top/../shared/tools/mkheavy.py

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(engine_bench vdswf redraw_bench)
if ninja -C "$build" -t targets all 2>/dev/null | grep -q '^mkdemo:'; then targets+=(mkdemo); fi
ninja -C "$build" -j2 "${targets[@]}"

movies=()
if [ -x "$build/tests/support/mkdemo" ]; then
  "$build/tests/support/mkdemo" "$build/demo.swf"
  movies+=("$build/demo.swf")
else
  echo "bench-engine: mkdemo not built; the demo movie is left out" >&2
fi
args=()
if [ -f "$heavy_tool" ]; then
  python3 "$heavy_tool" -o "$build/heavy.swf" >/dev/null
  args+=(--heavy "$build/heavy.swf")
else
  echo "bench-engine: $heavy_tool not found; the heavy movie is left out" >&2
fi
python3 "$top/scripts/mkfilters.py" -o "$build/filters.swf"
args+=(--filters "$build/filters.swf")
[ -d "$corpus" ] && args+=(--corpus "$corpus")

status=0
"$build/bench/engine/engine_bench" "${args[@]}" "${movies[@]}" "$@" || status=$?

# Peak resident memory of the command-line renderer drawing one frame of the heavy movie
# and of the largest corpus movie.
echo
echo "peak resident memory of vdswf render (last frame, stage size)"
peak() {
  local movie=$1 frames
  frames=$("$build/cli/vdswf" frames "$movie" 2>/dev/null | sed -n 's/^frames *\([0-9]*\).*/\1/p' | head -1)
  local out=$build/peak.png kb
  /usr/bin/time -f '%M' -o "$build/peak.kb" "$build/cli/vdswf" render "$movie" \
    --frame $(( ${frames:-1} - 1 )) -o "$out" >/dev/null 2>&1 || true
  kb=$(tail -1 "$build/peak.kb")
  printf '%-60s %8s KB\n' "$(basename "$(dirname "$movie")")/$(basename "$movie")" "$kb"
}
if [ -f "$build/heavy.swf" ]; then peak "$build/heavy.swf"; fi
if [ -d "$corpus" ]; then
  largest=$(find "$corpus/swfdec-image" "$corpus"/ruffle-visual* -name '*.swf' -printf '%s %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2-)
  if [ -n "$largest" ]; then peak "$largest"; fi
fi

# Partial redraw: share of the surface redrawn per frame, against whole renders.
corpus_args=()
[ -d "$corpus" ] && corpus_args=(--corpus "$corpus")
"$build/bench/redraw/redraw_bench" "${corpus_args[@]}" "${movies[@]}" || status=$?
exit $status
