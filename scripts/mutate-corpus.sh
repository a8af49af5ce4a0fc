#!/usr/bin/env bash
# Damaged-movie run: writes COUNT mutated copies of the shared corpus movies (tag-level
# changes, truncation, flipped bits, splices, wrong or huge stored lengths, recompression;
# fuzz/engine/SwfMutator.h) and runs `vdswf render` on each at frames 0, 3, 10 or 50 (and
# `vdswf trace` where the tool has it), built with ASan+UBSan in build/mutate. A run that
# dies of a signal or a sanitizer report counts as a crash, one over TIMEOUT seconds as a
# hang; both are kept in build/mutate/found/ with the command that failed.
#   scripts/mutate-corpus.sh [COUNT=3000] [SEED=1] [TIMEOUT=20]
# VELDRIN_MUTATE_BUILD names another sanitizer build folder to use.
# Not part of the test command (it takes long); exits non-zero on any crash or hang.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_MUTATE_BUILD:-$top/build/mutate}
count=${1:-3000}
seed=${2:-1}
limit=${3:-20}
shared=$top/../shared/corpus
if [ ! -d "$shared" ]; then
  echo "mutate-corpus: $shared not found; nothing to mutate" >&2
  exit 0
fi

# VELDRIN_MUTATE_NO_BUILD=1 uses the tools already in the build folder as they are.
if [ "${VELDRIN_MUTATE_NO_BUILD:-0}" != 1 ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRIN_SANITIZE=ON >/dev/null
  ninja -C "$build" -j2 vdswf swf_mutate
fi

work=$build/movies-$seed
found=$build/found
rm -rf "$work"
mkdir -p "$work" "$found"
mapfile -t inputs < <(find "$shared" -name '*.swf' | LC_ALL=C sort)
"$build/fuzz/engine/swf_mutate" "$seed" "$count" "$work" "${inputs[@]}"

vdswf=$build/cli/vdswf
has_trace=0
"$vdswf" trace --help >/dev/null 2>&1 && has_trace=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86
export UBSAN_OPTIONS=halt_on_error=1:exitcode=86
runs=0 crashes=0 hangs=0 failed=0
frames=(0 3 10 50)
check() {  # name, exit status, command...
  local name=$1 rc=$2
  shift 2
  runs=$((runs + 1))
  if [ "$rc" -eq 124 ]; then
    hangs=$((hangs + 1))
  elif [ "$rc" -ge 128 ] || [ "$rc" -eq 86 ]; then
    crashes=$((crashes + 1))
  elif [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    return 0
  else
    return 0
  fi
  cp "$work/$name" "$found/"
  echo "rc=$rc: $*" | tee -a "$found/commands.txt"
}
i=0
for f in "$work"/*.swf; do
  name=$(basename "$f")
  frame=${frames[$((i % 4))]}
  i=$((i + 1))
  rc=0
  timeout -k 5 "$limit" "$vdswf" render "$f" --frame "$frame" -o "$work/out.png" >/dev/null 2>"$work/err.txt" || rc=$?
  check "$name" "$rc" vdswf render "$f" --frame "$frame"
  if [ "$has_trace" = 1 ]; then
    rc=0
    timeout -k 5 "$limit" "$vdswf" trace "$f" >/dev/null 2>"$work/err.txt" || rc=$?
    check "$name" "$rc" vdswf trace "$f"
  fi
done
echo "mutate-corpus: seed $seed, $count movies, $runs runs (render$( [ $has_trace = 1 ] && echo ' + trace')):" \
  "$crashes crashes, $hangs hangs over ${limit}s, $failed refused with a message"
[ "$crashes" -eq 0 ] && [ "$hangs" -eq 0 ]
