#!/usr/bin/env bash
# scripts/package.sh refuses what it cannot package, with a message naming the problem, and
# writes nothing then: a missing program folder or program, a program of the other edition's
# machine, a version Windows Installer cannot hold, bad arguments. Then a good folder of
# stand-in programs packages, with the version of Nimbra.exe's version block.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
command -v python3 >/dev/null || { echo "SKIP: python3 is missing"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/veldrin-pkgargs.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A stand-in Windows program: DOS and PE headers for MACHINE and a fixed version block.
fake_pe() {  # fake_pe FILE MACHINE(x86|x64) VERSION(a.b.c.d)
  python3 - "$@" <<'EOF'
import struct, sys
path, machine, version = sys.argv[1:]
a, b, c, d = (int(x) for x in version.split('.'))
data = bytearray(1024)
data[0:2] = b'MZ'
struct.pack_into('<I', data, 0x3c, 0x80)
data[0x80:0x84] = b'PE\0\0'
struct.pack_into('<H', data, 0x84, {'x86': 0x14c, 'x64': 0x8664}[machine])
struct.pack_into('<IIII', data, 0x200, 0xFEEF04BD, 0x10000, (a << 16) | b, (c << 16) | d)
open(path, 'wb').write(data)
EOF
}
make_bin() {  # make_bin DIR MACHINE
  mkdir -p "$1"
  local f
  for f in Nimbra.exe Sollen.exe Kovalt.exe Dimbrel.scr; do fake_pe "$1/$f" "$2" 3.1.7.42; done
  echo help >"$1/Help.chm"
}

failures=0
# case: name | arguments | phrase the message must hold | setup
check_refused() {
  local name=$1 phrase=$2
  shift 2
  local out rc
  out=$("$top/scripts/package.sh" "$@" --out "$work/out-$name" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] && grep -qF -- "$phrase" <<<"$out" && [ -z "$(ls -A "$work/out-$name" 2>/dev/null)" ]; then
    echo "ok - $name refused: $out"
  else
    echo "FAIL - $name: status $rc, wanted a message with \"$phrase\" and no output; got: $out"
    failures=$((failures + 1))
  fi
}

make_bin "$work/good64" x64
make_bin "$work/good32" x86
make_bin "$work/mixed" x64
fake_pe "$work/mixed/Kovalt.exe" x86 3.1.7.42
make_bin "$work/nohelp" x64
rm "$work/nohelp/Help.chm"
make_bin "$work/nosollen" x64
rm "$work/nosollen/Sollen.exe"
make_bin "$work/bigversion" x64
fake_pe "$work/bigversion/Nimbra.exe" x64 3.300.0.0

check_refused missing-folder "$work/none does not exist" --edition win64 --bin "$work/none"
check_refused missing-program "Sollen.exe is missing" --edition win64 --bin "$work/nosollen"
check_refused missing-help "Help.chm is missing" --edition win64 --bin "$work/nohelp"
check_refused other-machine "Kovalt.exe is an x86 program, the win64 edition is x64" --edition win64 --bin "$work/mixed"
check_refused x64-as-win32 "Nimbra.exe is an x64 program, the win32 edition is x86" --edition win32 --bin "$work/good64"
check_refused version-too-big "beyond what Windows Installer takes" --edition win64 --bin "$work/bigversion"
check_refused version-not-four-numbers "is not A.B.C.D" --edition win64 --bin "$work/good64" --version 1.2.3
check_refused bin-without-edition "--bin needs --edition" --bin "$work/good64"
check_refused unknown-edition "--edition wants win32, win64 or both" --edition arm64
check_refused unknown-argument "unknown argument" --fast

if command -v wixl >/dev/null && command -v zip >/dev/null; then
  out=$("$top/scripts/package.sh" --edition win32 --bin "$work/good32" --out "$work/dist" 2>&1)
  if [ $? -eq 0 ] && [ -f "$work/dist/Veldrin-3.1.7.42-x86.msi" ] && [ -f "$work/dist/Veldrin-3.1.7.42-x86.zip" ] &&
     grep -q "Veldrin-3.1.7.42-x86.msi" "$work/dist/SHA256SUMS" && (cd "$work/dist" && sha256sum -c --quiet SHA256SUMS); then
    echo "ok - stand-in x86 programs package as 3.1.7.42 with sums"
  else
    echo "FAIL - packaging stand-in x86 programs: $out"
    failures=$((failures + 1))
  fi
else
  echo "# wixl or zip missing: the packaging run itself is not tried"
fi

[ $failures -eq 0 ] || { echo "package-args-test: $failures failed"; exit 1; }
echo "package-args-test: all passed"
