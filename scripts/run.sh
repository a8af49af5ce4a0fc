#!/usr/bin/env bash
# Sets everything up, builds, writes the demo movie and plays it in Nimbra under Wine.
# Without a display it starts a virtual one and saves a screenshot instead of waiting
# for a person: build/run-screenshot.png.
#   scripts/run.sh [MOVIE]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_BUILD:-$top/build}
export VELDRIN_BUILD=$build
bash "$top/scripts/setup.sh"

cmake -S "$top" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build/native" -j2 mkdemo vdswf
demo=$build/demo.swf
"$build/native/tests/support/mkdemo" "$demo"
movie=${1:-$demo}
"$build/native/cli/vdswf" info "$movie"

source "$top/scripts/wine-env.sh"
# The 32-bit edition where this machine runs 32-bit code, the 64-bit one elsewhere.
edition=win64
veldrin_runs_32bit && edition=win32
toolchain=$top/cmake/mingw-x86_64.cmake
[ "$edition" = win32 ] && toolchain=$top/cmake/mingw-i686.cmake
cmake -S "$top" -B "$build/$edition" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
if ! ninja -C "$build/$edition" -j2 Nimbra 2>/dev/null; then
  # No player in this build: draw a few frames with the command-line renderer.
  for f in 0 60 120; do
    "$build/native/cli/vdswf" render "$movie" --frame $f -o "$build/demo-frame$f.png"
    echo "frame $f: $build/demo-frame$f.png"
  done
  exit 0
fi

exe=$build/$edition/bin/Nimbra.exe
echo "playing in the ${edition#win}-bit edition: $exe"
# The player runs in a copy of the test prefix that draws on a real (or virtual) display.
veldrin_display_prefix "$edition" run
winmovie=$(vwine winepath -w "$movie" 2>/dev/null)

if [ -n "${DISPLAY:-}" ]; then
  exec "$WINELOADER" "$exe" "$winmovie"
fi
# No display: a virtual one, a few seconds of playback, then a screenshot.
Xvfb :93 -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wineserver -k 2>/dev/null' EXIT
export DISPLAY=:93
sleep 1
vwine "$exe" "$winmovie" &
sleep ${VELDRIN_RUN_SECONDS:-12}
import -window root "$build/run-screenshot.png"
echo "screenshot: $build/run-screenshot.png"
