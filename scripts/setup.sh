#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine and
# prepares the test Wine prefixes inside the build tree, one per edition. Safe to run
# again: it only does what is missing. Run as root (or through sudo).
# Some machines run no 32-bit x86 code: there the 32-bit edition is built but not run,
# and nothing here fails because of it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_BUILD:-$top/build}

need_pkgs=(
  wine wine32:i386 wine64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  xvfb xauth fonts-wqy-microhei fonts-wine imagemagick locales cmake ninja-build
  googletest zlib1g-dev libpng-dev libjpeg62-turbo-dev clang libclang-rt-14-dev
  python3 wixl msitools fp-utils zip unzip lame libmpg123-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2 fonts-noto-core
)

missing=()
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes its ANSI code page from the Unix locale only: zh_CN.UTF-8 gives 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# Whether 32-bit code runs here: found out once by trying the 32-bit Wine loader.
source "$top/scripts/wine-env.sh"
mkdir -p "$build/wine"
if [ ! -f "$build/wine/runs-32bit" ]; then
  if (veldrin_wine_env win32 && vwine --version) >/dev/null 2>&1; then
    echo yes >"$build/wine/runs-32bit"
  else
    echo "setup: this machine runs no 32-bit code: the 32-bit edition is built, not run"
    echo no >"$build/wine/runs-32bit"
  fi
fi
"$top/scripts/wineprefix.sh" win64 "$build/wine/win64"
if veldrin_runs_32bit; then
  "$top/scripts/wineprefix.sh" win32 "$build/wine/win32"
fi
