#!/usr/bin/env bash
# Builds and runs the file library benchmark (native, Release).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_BUILD:-$top/build}/native
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" -j2 swf_bench
"$build/bench/swf/swf_bench" "$@"
