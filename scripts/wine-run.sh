#!/usr/bin/env bash
# Runs a Windows program under Wine in the test prefix of its edition (made by setup.sh).
# Used by ctest as the cross-compiling emulator and by the other scripts.
#   wine-run.sh [win32|win64] PROGRAM ARGS...     (default win64)
# VELDRIN_WINEPREFIX, when set, names another prefix of the same edition.
set -uo pipefail
edition=win64
case ${1:-} in win32 | win64) edition=$1; shift ;; esac
source "$(dirname "$0")/wine-env.sh"
veldrin_wine_env "$edition" "${VELDRIN_WINEPREFIX:-}" || exit 2
if [ "$edition" = win32 ] && ! veldrin_runs_32bit; then
  echo "wine-run: this machine runs no 32-bit code" >&2
  exit 126
fi
exec "$WINELOADER" "$@"
