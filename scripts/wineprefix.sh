#!/usr/bin/env bash
# Creates (once) the Wine prefix one edition's Windows tests run in: null display driver,
# no crash dialog, Chinese code page, CJK fonts mapped, empty shell folders.
# Usage: wineprefix.sh EDITION PREFIX     (EDITION: win32 or win64)
set -euo pipefail
edition=$1 prefix=$2
source "$(dirname "$0")/wine-env.sh"
veldrin_wine_env "$edition" "$prefix"
stamp="$prefix/.veldrin-ready-4"
copy_fonts() {
  # This Wine build does not load its own fonts from /usr/share: the prefix needs copies
  # (Marlett draws the window frame buttons; Tahoma and friends the dialogs).
  local fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp -n /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$fonts/" 2>/dev/null || true
}
if [ -f "$stamp" ]; then
  copy_fonts
  exit 0
fi
echo "setup: creating the $edition Wine prefix $prefix"
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
# wineboot of a win64 prefix prints one harmless line about syswow64's rundll32.
vwine wineboot -i >/dev/null 2>&1 || true
wineserver -w || true
[ -f "$prefix/system.reg" ] || { echo "setup: wineboot made no $edition prefix in $prefix" >&2; exit 1; }

reg() { vwine reg "$@" /f >/dev/null 2>&1 || { echo "setup: reg $* failed" >&2; return 1; }; }
reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null
reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
for face in SimSun 宋体 NSimSun 新宋体; do
  reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Micro Hei"
done
for face in "MS Shell Dlg" "MS Shell Dlg 2"; do
  reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v "$face" /d Tahoma
done
copy_fonts
# Shell folders point into $HOME: make them plain empty folders.
for d in "$prefix"/drive_c/users/*/; do
  for sub in Desktop Documents Downloads Music Pictures Videos Templates; do
    if [ -L "$d$sub" ]; then rm -f "$d$sub"; mkdir -p "$d$sub"; fi
  done
done
wineserver -w || true
touch "$stamp"
