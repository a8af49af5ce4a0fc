#!/usr/bin/env bash
# Sets everything up and runs every test: the native build (unit tests, fidelity harness),
# both Windows editions (64-bit and 32-bit) built and their tests run under Wine, and short
# fuzz runs. Builds incrementally when run again. Ends with a summary; exits non-zero when
# anything failed. The 32-bit edition's tests are skipped, and say so, on machines that run
# no 32-bit code.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_BUILD:-$top/build}
fuzz_seconds=${VELDRIN_FUZZ_SECONDS:-30}
video_fuzz_seconds=${VELDRIN_VIDEO_FUZZ_SECONDS:-24}  # shared by the three decoders
jobs=${VELDRIN_JOBS:-2}
export VELDRIN_BUILD=$build

bash "$top/scripts/setup.sh" || { echo "setup failed"; exit 1; }
source "$top/scripts/wine-env.sh"

declare -a results
failed=0
step() {  # step NAME COMMAND...
  local name=$1; shift
  local t0=$SECONDS
  echo "=== $name"
  if "$@"; then
    results+=("ok       $name ($((SECONDS - t0)) s)")
  else
    results+=("FAILED   $name ($((SECONDS - t0)) s)")
    failed=$((failed + 1))
    return 1
  fi
}
skip() {  # skip NAME REASON
  echo "=== $1: skipped: $2"
  results+=("skipped  $1: $2")
}

native_build() {
  cmake -S "$top" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELDRIN_WERROR=ON >/dev/null &&
    ninja -C "$build/native" -j"$jobs" -k 0
}
native_tests() {
  ctest --test-dir "$build/native" --output-on-failure -j"$jobs" --timeout 900
}
toolchain() { [ "$1" = win64 ] && echo "$top/cmake/mingw-x86_64.cmake" || echo "$top/cmake/mingw-i686.cmake"; }
win_build() {  # win_build EDITION
  cmake -S "$top" -B "$build/$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELDRIN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$(toolchain "$1")" >/dev/null &&
    ninja -C "$build/$1" -j"$jobs" -k 0
}
win_tests() {  # win_tests EDITION
  # One wineserver for all test programs: each then starts in a fraction of a second.
  (
    veldrin_wine_env "$1"
    setsid wineserver -p >/dev/null 2>&1 </dev/null &
    vwine cmd /c exit >/dev/null 2>&1
    ctest --test-dir "$build/$1" --output-on-failure --timeout 600
    rc=$?
    wineserver -k >/dev/null 2>&1
    exit $rc
  )
}

step "native build" native_build && step "native tests" native_tests
# Both editions are built before either is tested: each edition's tests also take
# projectors made on the other edition's free player.
step "windows build, 64-bit edition" win_build win64 && built64=1 || built64=0
step "windows build, 32-bit edition" win_build win32 && built32=1 || built32=0
[ "$built64" = 1 ] && step "windows tests, 64-bit edition (wine64)" win_tests win64
if ! veldrin_runs_32bit; then
  skip "windows tests, 32-bit edition (wine32)" "this machine runs no 32-bit code"
elif [ "$built32" = 1 ]; then
  step "windows tests, 32-bit edition (wine32)" win_tests win32
fi
# A fixed seed keeps the short runs repeatable from one run of this script to the next.
step "fuzz: file library (${fuzz_seconds} s)" "$top/scripts/fuzz-swf.sh" "$fuzz_seconds" -seed=1
step "fuzz: engine (${fuzz_seconds} s)" "$top/scripts/fuzz-engine.sh" "$fuzz_seconds" -seed=1
step "fuzz: scripts (${fuzz_seconds} s)" "$top/scripts/fuzz-avm1.sh" "$fuzz_seconds" -seed=1
step "fuzz: video decoders (${video_fuzz_seconds} s)" "$top/scripts/fuzz-video.sh" "$video_fuzz_seconds" -seed=1

echo
echo "=== summary"
for r in "${results[@]}"; do echo "  $r"; done
echo "steps: $(grep -c '^ok' <(printf '%s\n' "${results[@]}")) passed, $failed failed, $(grep -c '^skipped' <(printf '%s\n' "${results[@]}")) skipped"
[ "$failed" -eq 0 ]
