#!/usr/bin/env bash
# Install tests of one edition's shipping files, in a scratch Wine prefix of their own (the
# shared test prefix stays untouched): packages the edition with scripts/package.sh (plus an
# older build of it), then under msiexec /qn: install, Start-menu shortcuts and uninstall
# entry, the player starting from the installed folder, upgrade from the older build,
# installing the same version again, refusing a downgrade, the optional features,
# uninstall keeping only the user's settings, per-machine and chosen-folder installs removed
# from where they went; finally the portable archive unpacked and run.
#
#   msi-test.sh --edition win64|win32 --bin BIN_DIR --probe vd_window_probe.exe
#
# Exit status 0 passed, 1 failed, 77 skipped (said why).
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
edition="" bin="" probe=""
while [ $# -gt 0 ]; do
  case $1 in
    --edition) edition=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    *) echo "usage: msi-test.sh --edition win64|win32 --bin DIR --probe EXE" >&2; exit 2 ;;
  esac
done
case $edition in
  win64) arch=x64 ;;
  win32) arch=x86 ;;
  *) echo "msi-test: --edition win64 or win32" >&2; exit 2 ;;
esac
skip() { echo "SKIP: $*"; exit 77; }

source "$top/scripts/wine-env.sh"
if [ "$edition" = win32 ] && ! veldrin_runs_32bit; then
  skip "this machine runs no 32-bit code, so the x86 package cannot be installed and run under Wine here"
fi
command -v wixl >/dev/null || skip "wixl is missing (Debian package wixl): no package to test"
command -v msiinfo >/dev/null || skip "msiinfo is missing (Debian package msitools)"
command -v unzip >/dev/null || skip "unzip is missing"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/veldrin-msi.XXXXXX")
veldrin_wine_env "$edition" "$scratch/prefix"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
[ -x "$WINELOADER" ] || skip "no Wine loader $WINELOADER"
w() { vwine "$@"; }

failures=0
ok() { echo "ok - $*"; }
bad() { echo "FAIL - $*"; failures=$((failures + 1)); }
expect() {  # expect DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}

# --- packages: this build, and the same files as an older version -----------------------
start=$SECONDS
"$top/scripts/package.sh" --edition "$edition" --bin "$bin" --out "$scratch/new" >"$scratch/package.log" 2>&1 ||
  { cat "$scratch/package.log"; echo "FAIL - scripts/package.sh"; exit 1; }
new_msi=$(ls "$scratch"/new/Veldrin-*-"$arch".msi)
new_zip=$(ls "$scratch"/new/Veldrin-*-"$arch".zip)
version=$(basename "$new_msi" | sed -E "s/^Veldrin-(.*)-$arch\.msi$/\1/")
IFS=. read -r v1 v2 v3 _ <<<"$version"
if [ "$v3" -gt 0 ]; then old_version=$v1.$v2.$((v3 - 1)).0
elif [ "$v2" -gt 0 ]; then old_version=$v1.$((v2 - 1)).0.0
else old_version=$((v1 - 1)).0.0.0; fi
"$top/scripts/package.sh" --edition "$edition" --bin "$bin" --out "$scratch/old" --version "$old_version" \
  >>"$scratch/package.log" 2>&1 || { cat "$scratch/package.log"; echo "FAIL - older package"; exit 1; }
old_msi=$scratch/old/Veldrin-$old_version-$arch.msi
code_of() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }
new_code=$(code_of "$new_msi") old_code=$(code_of "$old_msi")
echo "# packages $version and $old_version built in $((SECONDS - start)) s"

# --- scratch prefix ------------------------------------------------------------------------
start=$SECONDS
w wineboot -i >/dev/null 2>&1
w reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
w reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# The desktop process that wineboot left running chose its display driver before the null
# driver was set; windows of later programs would have none. A fresh server starts over.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true
echo "# Wine prefix made in $((SECONDS - start)) s"
mkdir -p "$WINEPREFIX/drive_c/pkg"
cp "$new_msi" "$WINEPREFIX/drive_c/pkg/new.msi"
cp "$old_msi" "$WINEPREFIX/drive_c/pkg/old.msi"
cp "$probe" "$WINEPREFIX/drive_c/pkg/probe.exe"
unix() { w winepath -u "$1" 2>/dev/null | tr -d '\r'; }
winvar() { w cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
local_app=$(winvar LOCALAPPDATA)
install_win="$local_app\\Programs\\Veldrin"
install_dir=$(unix "$install_win")
menu_dir=$(unix "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Veldrin")
[ -n "$install_dir" ] && [ -n "$menu_dir" ] || { echo "FAIL - Wine folders not found"; exit 1; }

programs=(Nimbra.exe Sollen.exe Kovalt.exe Dimbrel.scr)
[ -f "$bin/Quarrow.exe" ] && programs+=(Quarrow.exe)
[ -f "$bin/vdswf.exe" ] && programs+=(vdswf.exe)
installed=("${programs[@]}" Help.chm License.txt)
shortcuts=(Nimbra.lnk Sollen.lnk Kovalt.lnk "Dimbrel settings.lnk" "Veldrin Help.lnk")
[ -f "$bin/Quarrow.exe" ] && shortcuts+=(Quarrow.lnk)

msi() {  # msi LOGNAME ARGS...: msiexec with a verbose log, its exit status
  local log=$1
  shift
  w msiexec "$@" /qn /l*v "C:\\pkg\\$log.log" >/dev/null 2>&1
}
show_log() { iconv -f utf-16 -t utf-8 "$WINEPREFIX/drive_c/pkg/$1.log" 2>/dev/null | tail -n 30 ||
  tail -n 30 "$WINEPREFIX/drive_c/pkg/$1.log"; }
all_files() { local f; for f in "${installed[@]}"; do [ -f "$install_dir/$f" ] || { echo "  missing $f"; return 1; }; done; }
same_as_build() { local f; for f in "${programs[@]}" Help.chm; do cmp -s "$bin/$f" "$install_dir/$f" || { echo "  $f differs"; return 1; }; done; }
all_shortcuts() { local f; for f in "${shortcuts[@]}"; do [ -f "$menu_dir/$f" ] || { echo "  missing $f"; return 1; }; done; }
uninstall_key() {  # per-user packages may be listed under either hive
  w reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" >/dev/null 2>&1 ||
    w reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" >/dev/null 2>&1
}
uninstall_value() {
  { w reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v "$2" 2>/dev/null ||
    w reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v "$2" 2>/dev/null; } |
    tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
reg_value() { w reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
no_key() { ! w reg query "$1" >/dev/null 2>&1; }
no_uninstall_key() { ! uninstall_key "$1"; }
only_new_listed() { uninstall_key "$new_code" && ! uninstall_key "$old_code"; }
key_mentions() { w reg query "$1" 2>/dev/null | tr -d '\r' | grep -aqF -- "$2"; }
player_runs() {  # player_runs FOLDER_WIN: Nimbra from that folder shows its window and ends on WM_CLOSE
  local folder=$1 pid rc
  WINEDEBUG=err+all w "$folder\\Nimbra.exe" >"$scratch/player.log" 2>&1 &
  pid=$!
  # The title "Veldrin播放器", spelled so that no code page can garble it on the way.
  w 'C:\pkg\probe.exe' 'Veldrin\u64ad\u653e\u5668' "$folder" 90
  rc=$?
  if [ $rc -ne 0 ]; then kill "$pid" 2>/dev/null; fi
  wait "$pid" 2>/dev/null
  [ $rc -eq 0 ] || { echo "  Nimbra's output:"; tail -n 20 "$scratch/player.log" | sed 's/^/    /'; }
  return $rc
}

# A setting of the user's own, from before any install: no uninstall may take it away.
w reg add 'HKCU\Software\Veldrin' /v UserProbe /d kept /f >/dev/null 2>&1

# --- 1. the older build, default features ---------------------------------------------------
start=$SECONDS
if msi install-old /i 'C:\pkg\old.msi'; then ok "msiexec /i of $old_version /qn"; else bad "msiexec /i of $old_version"; show_log install-old; fi
expect "files in %LOCALAPPDATA%\\Programs\\Veldrin" all_files
expect "Start-menu shortcuts" all_shortcuts
expect "uninstall entry of $old_version" uninstall_key "$old_code"
expect "uninstall entry names the install folder" \
  test "$(uninstall_value "$old_code" InstallLocation)" = "$install_win\\"
expect "optional .swf association not installed by default" no_key 'HKCU\Software\Classes\.swf'
expect "optional screen saver not installed by default" test -z "$(reg_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE)"
echo "# install in $((SECONDS - start)) s"

# --- 2. the player starts from the installed folder ----------------------------------------
start=$SECONDS
expect "Nimbra starts from the installed folder and shows its window" player_runs "$install_win"
echo "# player start and close in $((SECONDS - start)) s"

# --- 3. upgrade to this build, with the optional features -----------------------------------
start=$SECONDS
if msi upgrade /i 'C:\pkg\new.msi' ADDLOCAL=ALL; then ok "upgrade to $version"; else bad "upgrade to $version"; show_log upgrade; fi
expect "one uninstall entry, of $version, after the upgrade" only_new_listed
expect "installed files are this build's" same_as_build
expect "Start-menu shortcuts after the upgrade" all_shortcuts
expect ".swf files open with the installed Nimbra" \
  key_mentions 'HKCU\Software\Classes\ShockwaveFlash.ShockwaveFlash\Shell\Open\Command' "\"$install_win\\Nimbra.exe\" \"%1\""
expect ".swf names the same program id as the player's own option" \
  key_mentions 'HKCU\Software\Classes\.swf' ShockwaveFlash.ShockwaveFlash
expect "Dimbrel is the screen saver" test "$(reg_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE)" = "$install_win\\Dimbrel.scr"
expect "the screen saver is switched on" test "$(reg_value 'HKCU\Control Panel\Desktop' ScreenSaveActive)" = 1
expect "user's settings kept across the upgrade" test "$(reg_value 'HKCU\Software\Veldrin' UserProbe)" = kept
echo "# upgrade in $((SECONDS - start)) s"

# --- 4. the same version again; an older one over it -----------------------------------------
start=$SECONDS
if msi again /i 'C:\pkg\new.msi'; then ok "installing $version again succeeds"; else bad "installing $version again"; show_log again; fi
expect "still installed, one entry" only_new_listed
expect "files intact after installing again" same_as_build
if msi downgrade /i 'C:\pkg\old.msi'; then bad "installing the older $old_version over $version is refused"
else ok "installing the older $old_version over $version is refused"; fi
expect "newer version untouched by the refused downgrade" only_new_listed
expect "files intact after the refused downgrade" same_as_build
echo "# reinstall and downgrade in $((SECONDS - start)) s"

# --- 5. uninstall --------------------------------------------------------------------------
start=$SECONDS
if msi remove /x 'C:\pkg\new.msi'; then ok "msiexec /x /qn"; else bad "msiexec /x"; show_log remove; fi
leftover=()
for f in "${installed[@]}"; do [ -e "$install_dir/$f" ] && leftover+=("$f"); done
expect "installed files removed" test ${#leftover[@]} -eq 0
if [ -d "$install_dir" ]; then
  # Only what the user's session wrote may stay (playlist, favorites, snapshots).
  others=$(cd "$install_dir" && find . -type f ! -name 'vd.vdl' ! -name 'vd.fav' ! -name 'vdp*' | head)
  expect "nothing but the user's own files left in the folder" test -z "$others"
fi
expect "Start-menu folder removed" test ! -e "$menu_dir"
expect "uninstall entry removed" no_uninstall_key "$new_code"
expect ".swf association removed" no_key 'HKCU\Software\Classes\.swf'
expect "screen saver setting removed" test -z "$(reg_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE)"
expect "installer's own key removed" no_key 'HKCU\Software\Veldrin\Installer'
expect "user's settings kept (HKCU\\Software\\Veldrin)" test "$(reg_value 'HKCU\Software\Veldrin' UserProbe)" = kept
echo "# uninstall in $((SECONDS - start)) s"

# --- 5b. per machine, and into a chosen folder: removal finds the files where they went ---
start=$SECONDS
files_in() { local f; for f in "${installed[@]}"; do [ -f "$1/$f" ] || { echo "  missing $f in $1"; return 1; }; done; }
none_in() { local f; for f in "${installed[@]}"; do [ ! -e "$1/$f" ] || { echo "  $f left in $1"; return 1; }; done; }
machine_win="$(winvar ProgramFiles)\\Veldrin"
machine_dir=$(unix "$machine_win")
msi machine /i 'C:\pkg\new.msi' ALLUSERS=1 || { bad "per-machine install"; show_log machine; }
expect "ALLUSERS=1 installs into $machine_win" files_in "$machine_dir"
msi machine-remove /x 'C:\pkg\new.msi' || { bad "per-machine removal"; show_log machine-remove; }
expect "per-machine removal removes the files there" none_in "$machine_dir"
chosen_win='C:\Chosen Folder\Veldrin'
chosen_dir=$(unix "$chosen_win")
msi chosen /i 'C:\pkg\new.msi' "INSTALLDIR=$chosen_win\\" || { bad "install into a chosen folder"; show_log chosen; }
expect "INSTALLDIR= installs into the chosen folder" files_in "$chosen_dir"
msi chosen-remove /x 'C:\pkg\new.msi' || { bad "removal from a chosen folder"; show_log chosen-remove; }
expect "removal finds the chosen folder" none_in "$chosen_dir"
expect "user's settings still kept" test "$(reg_value 'HKCU\Software\Veldrin' UserProbe)" = kept
echo "# per-machine and chosen-folder installs in $((SECONDS - start)) s"

# --- 6. the portable archive ------------------------------------------------------------------
start=$SECONDS
portable="$WINEPREFIX/drive_c/Portable Veldrin"
mkdir -p "$portable"
unzip -q "$new_zip" -d "$portable"
folder=$(basename "$new_zip" .zip)
missing=()
for f in "${installed[@]}"; do [ -f "$portable/$folder/$f" ] || missing+=("$f"); done
expect "archive holds the programs, Help.chm and License.txt" test ${#missing[@]} -eq 0
expect "Nimbra runs from the unpacked archive" player_runs "C:\\Portable Veldrin\\$folder"
echo "# portable run in $((SECONDS - start)) s"

if [ $failures -ne 0 ]; then
  echo "msi-test: $failures checks failed"
  exit 1
fi
echo "msi-test: all checks passed"
