#!/usr/bin/env bash
# Drives the vdswf command line: JSON output, exit statuses and the file commands.
#   vdswf_cli_test.sh VDSWF MKDEMO
set -u
vdswf=$1 mkdemo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2] got [$3]"
    fails=$((fails + 1))
  fi
}

"$mkdemo" "$dir/demo.swf"
printf 'not a movie at all, just text' > "$dir/text.swf"

out=$("$vdswf" info "$dir/demo.swf"); rc=$?
check "info valid rc" 0 $rc
check "info json" "{\"file\":\"$dir/demo.swf\",\"valid\":true,\"Version\":8,\"FileSize\":$(python3 -c "import struct;print(struct.unpack('<I',open('$dir/demo.swf','rb').read()[4:8])[0])"),\"Width\":640,\"Height\":480,\"FrameRate\":30,\"FrameCount\":300,\"BgColor\":3151888,\"Compressed\":true}" "$out"

"$vdswf" info "$dir/demo.swf" "$dir/text.swf" >/dev/null; check "info invalid rc" 1 $?
out=$("$vdswf" info "$dir/missing.swf" "$dir/demo.swf" 2>"$dir/err"); rc=$?
check "info unreadable rc" 2 $rc
check "info unreadable still prints the rest" 1 "$(printf '%s\n' "$out" | grep -c '"valid":true')"
check "info unreadable message" 1 "$(grep -c 'missing.swf' "$dir/err")"

# A projector round trip through a stub, then back.
head -c 5000 /dev/urandom > "$dir/stub.exe"
"$vdswf" swf2exe "$dir/demo.swf" "$dir/stub.exe" "$dir/demo.exe"; check "swf2exe rc" 0 $?
check "projector size" $(( $(stat -c %s "$dir/demo.swf") + 5008 )) "$(stat -c %s "$dir/demo.exe")"
"$vdswf" exe2swf "$dir/demo.exe" "$dir/back.swf"; check "exe2swf rc" 0 $?
cmp -s "$dir/demo.swf" "$dir/back.swf"; check "round trip" 0 $?
"$vdswf" exe2swf "$dir/stub.exe" "$dir/none.swf" 2>/dev/null; check "exe2swf no trailer rc" 1 $?
check "exe2swf no trailer writes nothing" no "$([ -e "$dir/none.swf" ] && echo yes || echo no)"

# Patch and compress on an uncompressed copy made by the library's own extraction path.
python3 - "$dir/demo.swf" "$dir/plain.swf" <<'PY'
import sys, zlib
d = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(b'FWS' + d[3:8] + zlib.decompress(d[8:]))
PY
"$vdswf" patch "$dir/plain.swf" --frame-rate 24 --bg FF0000; check "patch rc" 0 $?
out=$("$vdswf" info "$dir/plain.swf")
check "patched rate" 1 "$(printf '%s' "$out" | grep -c '"FrameRate":24,')"
check "patched colour" 1 "$(printf '%s' "$out" | grep -c '"BgColor":255,')"
"$vdswf" patch "$dir/plain.swf" --frame-rate 0 --bg 000000 2>"$dir/err"; check "patch zero rc" 1 $?
check "patch zero message" 1 "$(grep -c '无效数字' "$dir/err")"
"$vdswf" compress "$dir/plain.swf"; check "compress rc" 0 $?
check "compressed" 1 "$("$vdswf" info "$dir/plain.swf" | grep -c '"Compressed":true')"

"$vdswf" --help >/dev/null; check "help rc" 0 $?
"$vdswf" info --help | grep -q 'usage: vdswf info'; check "command help" 0 $?
"$vdswf" frobnicate 2>/dev/null; check "unknown command rc" 2 $?

if [ $fails -eq 0 ]; then echo "vdswf command line: all checks passed"; fi
exit $fails
