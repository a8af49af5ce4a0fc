#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's test prefix (made by setup.sh).
# Used by ctest as the cross-compiling emulator and by the run scripts.
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-${VELDRIN_BUILD:-$top/build}/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
exec wine "$@"
