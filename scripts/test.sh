#!/usr/bin/env bash
# Sets everything up and runs every test: the native build (unit tests, fidelity harness),
# the Windows build under Wine, and short fuzz runs. Builds incrementally when run again.
# Ends with a summary; exits non-zero when anything failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_BUILD:-$top/build}
fuzz_seconds=${VELDRIN_FUZZ_SECONDS:-30}
jobs=${VELDRIN_JOBS:-2}
export VELDRIN_BUILD=$build

bash "$top/scripts/setup.sh" || { echo "setup failed"; exit 1; }

declare -a results
failed=0
step() {  # step NAME COMMAND...
  local name=$1; shift
  local t0=$SECONDS
  echo "=== $name"
  if "$@"; then
    results+=("ok      $name ($((SECONDS - t0)) s)")
  else
    results+=("FAILED  $name ($((SECONDS - t0)) s)")
    failed=$((failed + 1))
    return 1
  fi
}

native_build() {
  cmake -S "$top" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELDRIN_WERROR=ON >/dev/null &&
    ninja -C "$build/native" -j"$jobs" -k 0
}
native_tests() {
  ctest --test-dir "$build/native" --output-on-failure -j"$jobs" --timeout 900
}
win_build() {
  cmake -S "$top" -B "$build/win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELDRIN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" >/dev/null &&
    ninja -C "$build/win" -j"$jobs" -k 0
}
win_tests() {
  # One wineserver for all test programs: each then starts in a fraction of a second.
  export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
  setsid wineserver -p >/dev/null 2>&1 < /dev/null &
  wine cmd /c exit >/dev/null 2>&1
  ctest --test-dir "$build/win" --output-on-failure --timeout 600
  local rc=$?
  wineserver -k >/dev/null 2>&1
  return $rc
}

step "native build" native_build && step "native tests" native_tests
step "windows build" win_build && step "windows tests (Wine)" win_tests
# A fixed seed keeps the short runs repeatable from one run of this script to the next.
step "fuzz: file library (${fuzz_seconds} s)" "$top/scripts/fuzz-swf.sh" "$fuzz_seconds" -seed=1
if [ -x "$top/scripts/fuzz-engine.sh" ]; then
  step "fuzz: engine (${fuzz_seconds} s)" "$top/scripts/fuzz-engine.sh" "$fuzz_seconds" -seed=1
fi

echo
echo "=== summary"
for r in "${results[@]}"; do echo "  $r"; done
passed=$(( ${#results[@]} - failed ))
echo "steps: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
