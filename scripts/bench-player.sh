#!/usr/bin/env bash
# What Nimbra costs beyond its engine, under Wine on a virtual display, with the demo movie:
#  - CPU time of the Nimbra process over SECONDS of playback (after a warm-up);
#  - the same for blitwindow, a bare window of ours that blits a DIB of the movie's size at
#    the movie's rate (what showing frames costs any Win32 program under this Wine);
#  - the engine's own time for those frames (engine_bench: tick + full render, native);
#  - the ratio player / (blit + engine);
#  - the same engine work done by the Windows build under Wine (enginerun): where it costs
#    much more than natively, the engine's Windows build is at fault, not the player;
#  - start-up: starting Nimbra with the demo to its first movie frame on screen, against
#    emptywindow (a window of ours that only shows itself) to its first paint.
# Medians of RUNS runs. Figures are printed, never checked.
#   scripts/bench-player.sh
# VELDRIN_BENCH_RUNS (default 3), VELDRIN_BENCH_SECONDS (default 10).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_BUILD:-$top/build}
export VELDRIN_BUILD=$build
runs=${VELDRIN_BENCH_RUNS:-3}
seconds=${VELDRIN_BENCH_SECONDS:-10}
warmup=2
edition=win64
bash "$top/scripts/setup.sh"

cmake -S "$top" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build/native" -j2 mkdemo engine_bench
cmake -S "$top" -B "$build/$edition" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake" >/dev/null
ninja -C "$build/$edition" -j2 Nimbra blitwindow emptywindow enginerun
demo=$build/demo.swf
"$build/native/tests/support/mkdemo" "$demo" >/dev/null
nimbra=$build/$edition/bin/Nimbra.exe
blit=$build/$edition/bench/player/blitwindow.exe
empty=$build/$edition/bench/player/emptywindow.exe
enginerun=$build/$edition/bench/player/enginerun.exe
# The demo: 640x480 at 30 frames per second.
width=640 height=480 fps=30
frames=$((fps * seconds))

source "$top/scripts/wine-env.sh"
# A copy of the test prefix that draws on an X display through a Wine virtual desktop.
veldrin_display_prefix "$edition" bench
winmovie=$(vwine winepath -w "$demo" 2>/dev/null)

display=
for n in $(seq 70 89); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "bench-player: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
sleep 1
setsid wineserver -p >/dev/null 2>&1 </dev/null &
vwine cmd /c exit >/dev/null 2>&1 || true

clk=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# CPU seconds the program uses over $seconds, after $warmup seconds of running.
cpu_run() {
  "$WINELOADER" "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$warmup"
  local a b
  a=$(cpu_ticks "$pid")
  sleep "$seconds"
  b=$(cpu_ticks "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$a" -v b="$b" -v c="$clk" 'BEGIN {printf "%.3f\n", (b - a) / c}'
}

# Seconds from starting the program to the stamp it writes on its first frame.
startup_run() {
  local stamp=$work/stamp
  rm -f "$stamp"
  local t0
  t0=$(date +%s.%N)
  # Wine's drive Z: is the Unix root.
  VELDRIN_FIRST_FRAME_FILE="Z:${stamp//\//\\}" "$WINELOADER" "$@" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    [ -s "$stamp" ] && break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -s "$stamp" ]; then
    awk -v a="$t0" -v b="$(cat "$stamp")" 'BEGIN {printf "%.3f\n", b - a}'
  else
    echo "bench-player: no first frame from $1 within 30 s" >&2
    echo nan
  fi
}

# One run of each first, unmeasured: the virtual desktop and the DLLs are in place after it.
startup_run "$empty" >/dev/null

player_cpu=() blit_cpu=() nimbra_up=() empty_up=()
for r in $(seq "$runs"); do
  player_cpu+=("$(cpu_run "$nimbra" "$winmovie")")
  blit_cpu+=("$(cpu_run "$blit" "$width" "$height" "$fps")")
  echo "run $r: CPU player ${player_cpu[-1]} s, blit ${blit_cpu[-1]} s" >&2
done
# Start-up times scatter more: twice the runs, each after a second of quiet.
for r in $(seq $((runs * 2))); do
  sleep 1
  nimbra_up+=("$(startup_run "$nimbra" "$winmovie")")
  sleep 1
  empty_up+=("$(startup_run "$empty")")
  echo "run $r: start-up Nimbra ${nimbra_up[-1]} s, empty window ${empty_up[-1]} s" >&2
done

# The engine alone on the same frames: tick + full render, native, one thread.
engine_ms=()
for r in $(seq "$runs"); do
  engine_ms+=("$("$build/native/bench/engine/engine_bench" --frames "$frames" "$demo" |
    awk -v s="${width}x$height" '$2 == s {print $4; exit}')")
done

# The same work done by the Windows build under Wine.
wine_engine_ms=()
for r in $(seq "$runs"); do
  wine_engine_ms+=("$(vwine "$enginerun" "$winmovie" "$frames" 2>/dev/null | awk '{print $3}')")
done

p=$(printf '%s\n' "${player_cpu[@]}" | median)
b=$(printf '%s\n' "${blit_cpu[@]}" | median)
e=$(printf '%s\n' "${engine_ms[@]}" | median)
we=$(printf '%s\n' "${wine_engine_ms[@]}" | median)
n=$(printf '%s\n' "${nimbra_up[@]}" | median)
m=$(printf '%s\n' "${empty_up[@]}" | median)
awk -v p="$p" -v b="$b" -v e="$e" -v we="$we" -v f="$frames" -v s="$seconds" -v n="$n" -v m="$m" \
  -v w="$width" -v h="$height" -v fps="$fps" -v runs="$runs" 'BEGIN {
  eng = e * f / 1000
  printf "\ndemo movie %dx%d at %d fps, %d s of playback under wine64, medians of %d runs\n", w, h, fps, s, runs
  printf "  Nimbra process CPU        %7.3f s  (%4.1f%% of a core)\n", p, 100 * p / s
  printf "  bare blit window CPU      %7.3f s  (%4.1f%% of a core)\n", b, 100 * b / s
  printf "  engine alone, %d frames  %7.3f s  (%.3f ms per frame)\n", f, eng, e
  printf "  player / (blit + engine)  %7.2f    (target <= 1.5)\n", p / (b + eng)
  printf "  the engine under wine64   %7.3f s  (%.3f ms per frame: the Windows build, one thread)\n", we * f / 1000, we
  printf "start-up to the first frame (medians of %d runs)\n", 2 * runs
  printf "  Nimbra with the demo      %7.3f s\n", n
  printf "  empty window of ours      %7.3f s\n", m
  printf "  ratio                     %7.2f    (target <= 2)\n", n / m
}'
