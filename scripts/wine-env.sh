# Wine for one edition of the programs: the loader, the prefix and the locale.
# Sourced by the other scripts; every Wine call of theirs goes through here.
#   veldrin_wine_env EDITION [PREFIX]   EDITION: win32 or win64
#   vwine PROGRAM ARGS...               runs PROGRAM under the chosen loader
#
# Debian's /usr/bin/wine always starts the 32-bit loader when wine32 is installed, and some
# machines run no 32-bit code at all; so each edition names its own loader.
veldrin_wine_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

veldrin_wine_env() {
  local edition=$1 build=${VELDRIN_BUILD:-$veldrin_wine_top/build}
  case $edition in
    win64) export WINELOADER=/usr/lib/wine/wine64 WINEARCH=win64 ;;
    win32) export WINELOADER=/usr/lib/wine/wine WINEARCH=win32 ;;
    *) echo "unknown edition '$edition' (win32 or win64)" >&2; return 2 ;;
  esac
  export WINEPREFIX=${2:-$build/wine/$edition}
  export WINEDEBUG=${WINEDEBUG:--all}
  # Wine takes its ANSI code page from the Unix locale: zh_CN.UTF-8 gives 936.
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
}

vwine() { "$WINELOADER" "$@"; }

# Whether this machine runs 32-bit x86 code, as found out by setup.sh.
veldrin_runs_32bit() {
  local build=${VELDRIN_BUILD:-$veldrin_wine_top/build}
  [ "$(cat "$build/wine/runs-32bit" 2>/dev/null)" = yes ]
}

# veldrin_display_prefix EDITION NAME: switches to a copy of the edition's test prefix,
# build/wine/NAME-EDITION, that draws on an X display through a Wine virtual desktop;
# made on first use.
veldrin_display_prefix() {
  local build=${VELDRIN_BUILD:-$veldrin_wine_top/build}
  local prefix=$build/wine/$2-$1
  veldrin_wine_env "$1" "$prefix"
  if [ ! -f "$prefix/.veldrin-$2" ]; then
    rm -rf "$prefix" && cp -a "$build/wine/$1" "$prefix"
    vwine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
    vwine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    vwine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.veldrin-$2"
  fi
}
