#!/usr/bin/env bash
# Builds the shipping files of each edition from its program folder: a Windows Installer
# package (.msi, made with wixl) and a portable .zip, plus Help.chm, into build/dist/, and
# prints their sizes and SHA-256 sums.
#
#   scripts/package.sh [--edition win32|win64|both] [--bin DIR] [--out DIR] [--version A.B.C.D]
#
#   --edition  which edition(s) to package (default both)
#   --bin      the edition's program folder (default build/<edition>/bin; one edition only)
#   --out      where the packages go (default build/dist)
#   --version  package version instead of the one in Nimbra.exe's version block (tests use
#              it to make an older build)
#
# The program folder must hold Nimbra.exe, Sollen.exe, Kovalt.exe, Dimbrel.scr and Help.chm;
# Quarrow.exe and vdswf.exe go in when they are there. Needs wixl (msitools), zip, python3.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELDRIN_BUILD:-$top/build}

editions=(win32 win64)
bin_override="" out="$build/dist" version_override=""
while [ $# -gt 0 ]; do
  case $1 in
    --edition)
      case ${2:-} in
        both) editions=(win32 win64) ;;
        win32 | win64) editions=("$2") ;;
        *) echo "package: --edition wants win32, win64 or both" >&2; exit 2 ;;
      esac
      shift 2 ;;
    --bin) bin_override=${2:?--bin wants a folder}; shift 2 ;;
    --out) out=${2:?--out wants a folder}; shift 2 ;;
    --version) version_override=${2:?--version wants A.B.C.D}; shift 2 ;;
    -h | --help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
if [ -n "$bin_override" ] && [ ${#editions[@]} -ne 1 ]; then
  echo "package: --bin needs --edition win32 or win64" >&2
  exit 2
fi
for tool in wixl zip python3; do
  if ! command -v $tool >/dev/null; then
    echo "package: $tool is missing (Debian packages: wixl msitools zip python3)" >&2
    exit 1
  fi
done

# The version block's fixed part (VS_FIXEDFILEINFO) of a program: four numbers.
pe_version() {
  python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
i = data.find(struct.pack('<I', 0xFEEF04BD))
if i < 0:
    sys.exit(f"{sys.argv[1]}: no version block")
ms, ls = struct.unpack_from('<II', data, i + 8)
print(f"{ms >> 16}.{ms & 0xffff}.{ls >> 16}.{ls & 0xffff}")
EOF
}

# The machine a Windows program was built for: x86 or x64.
pe_machine() {
  python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read(4096)
if data[:2] != b'MZ':
    sys.exit(f"{sys.argv[1]}: not a Windows program")
pe = struct.unpack_from('<I', data, 0x3c)[0]
if data[pe:pe + 4] != b'PE\0\0':
    sys.exit(f"{sys.argv[1]}: not a Windows program")
machine = struct.unpack_from('<H', data, pe + 4)[0]
print({0x14c: 'x86', 0x8664: 'x64'}.get(machine, hex(machine)))
EOF
}

# One product code per edition and version: the same build packaged twice installs as the
# same product, so a second install is a repair and never a second entry.
product_code() {
  python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.NAMESPACE_URL, "veldrin-msi:" + sys.argv[1] + ":" + sys.argv[2])).upper())' "$1" "$2"
}

required=(Nimbra.exe Sollen.exe Kovalt.exe Dimbrel.scr)
optional=(Quarrow.exe vdswf.exe)
mkdir -p "$out"
made=()
for edition in "${editions[@]}"; do
  case $edition in
    win32) arch=x86 ;;
    win64) arch=x64 ;;
  esac
  bin=${bin_override:-$build/$edition/bin}
  if [ ! -d "$bin" ]; then
    echo "package: $bin does not exist: build the $edition edition first" >&2
    exit 1
  fi
  bin=$(cd "$bin" && pwd)
  if [ ! -f "$bin/Help.chm" ] && [ -f "$bin/../CMakeCache.txt" ]; then
    cmake --build "$bin/.." --target help_chm >/dev/null
  fi
  files=()
  for f in "${required[@]}" Help.chm; do
    if [ ! -f "$bin/$f" ]; then
      echo "package: $bin/$f is missing" >&2
      exit 1
    fi
    files+=("$f")
  done
  have_quarrow=0 have_vdswf=0
  for f in "${optional[@]}"; do
    [ -f "$bin/$f" ] || continue
    files+=("$f")
    case $f in Quarrow.exe) have_quarrow=1 ;; vdswf.exe) have_vdswf=1 ;; esac
  done
  for f in "${files[@]}"; do
    case $f in
      *.exe | *.scr)
        m=$(pe_machine "$bin/$f")
        if [ "$m" != "$arch" ]; then
          echo "package: $bin/$f is an $m program, the $edition edition is $arch" >&2
          exit 1
        fi ;;
    esac
  done

  version=${version_override:-$(pe_version "$bin/Nimbra.exe")}
  if ! [[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)\.([0-9]+)$ ]]; then
    echo "package: version '$version' is not A.B.C.D" >&2
    exit 1
  fi
  major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]} build_no=${BASH_REMATCH[3]}
  if [ "$major" -gt 255 ] || [ "$minor" -gt 255 ] || [ "$build_no" -gt 65534 ]; then
    echo "package: version $version is beyond what Windows Installer takes (255.255.65534)" >&2
    exit 1
  fi
  msi_version=$major.$minor.$build_no
  msi_next=$major.$minor.$((build_no + 1))
  name=Veldrin-$version-$arch

  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  mkdir -p "$stage/bin" "$stage/doc" "$stage/$name"
  for f in "${files[@]}"; do
    cp "$bin/$f" "$stage/bin/"
    cp "$bin/$f" "$stage/$name/"
  done
  # Notepad of older Windows reads UTF-8 only with a byte-order mark, and wants CRLF.
  python3 -c 'import sys; t = open(sys.argv[1], encoding="utf-8").read(); open(sys.argv[2], "w", encoding="utf-8-sig", newline="\r\n").write(t)' \
    "$top/docs/License.txt" "$stage/doc/License.txt"
  cp "$stage/doc/License.txt" "$stage/$name/"
  cp "$top/installer/Veldrin.wxi" "$top/installer/Veldrin-$arch.wxs" "$stage/"

  # wixl finds sources relative to the folder it runs in.
  (cd "$stage" && wixl -a "$arch" -o "$name.msi" \
     -D Version="$version" -D MsiVersion="$msi_version" -D MsiVersionNext="$msi_next" \
     -D ProductCode="$(product_code "$edition" "$version")" \
     -D BinDir=bin -D DocDir=doc -D HaveQuarrow=$have_quarrow -D HaveVdswf=$have_vdswf \
     "Veldrin-$arch.wxs")
  rm -f "$out/$name.msi" "$out/$name.zip"
  mv "$stage/$name.msi" "$out/"
  (cd "$stage" && zip -q -X -r "$out/$name.zip" "$name")
  cp "$bin/Help.chm" "$out/Help.chm"
  rm -rf "$stage"
  trap - EXIT
  made+=("$out/$name.msi" "$out/$name.zip")
  echo "package: $edition $version: ${files[*]} License.txt"
done
made+=("$out/Help.chm")

printf '%12s  %s\n' bytes file
for f in "${made[@]}"; do printf '%12s  %s\n' "$(stat -c %s "$f")" "${f#"$top"/}"; done
(cd "$out" && sha256sum "${made[@]##*/}" | tee SHA256SUMS)
