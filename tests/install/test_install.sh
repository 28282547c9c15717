#!/usr/bin/env bash
# The Debian package of this build, installed into a temporary root with dpkg -x and run from
# there: its contents and control fields, the desktop entry, the installed command-line tool
# (the same answers as the build's), the files users write going to the per-user data folder
# while the installed folders stay untouched, and the installed window started offscreen.
#
# Usage: test_install.sh BUILD_FOLDER
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
export LC_ALL=C.UTF-8

failures=0
check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then echo "ok   $1"; else echo "FAIL $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1)); fi
}
contains() {  # contains WHAT NEEDLE HAYSTACK
    if grep -qF -- "$2" <<<"$3"; then echo "ok   $1"; else echo "FAIL $1: no \"$2\" in:"; echo "$3" | head -20; failures=$((failures + 1)); fi
}

tmp=$(mktemp -d)
root="$tmp/root"
cleanup() { chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

# The package, made by CPack from this build's programs and documents.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL cpack"
    exit 1
fi
deb="$tmp/pkg/pluvora_${version}_${arch}.deb"
check "package file name" "yes" "$([ -f "$deb" ] && echo yes || ls "$tmp/pkg")"
[ -f "$deb" ] || exit 1
echo "     package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

field() { dpkg-deb --field "$deb" "$1"; }
check "Package" "pluvora" "$(field Package)"
check "Version" "$version" "$(field Version)"
check "Section" "science" "$(field Section)"
check "Architecture" "$arch" "$(field Architecture)"
contains "Maintainer has an address" "@" "$(field Maintainer)"
depends=$(field Depends)
for lib in libqt6widgets6 libqt6network6 libsqlcipher libzip libsodium libc6; do
    contains "Depends names $lib" "$lib" "$depends"
done

listing=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in ./usr/bin/Pluvora ./usr/bin/pluvora-cli ./usr/share/pluvora/pluvora-installed "./usr/share/pluvora/软件说明书.pdf" \
         ./usr/share/applications/pluvora.desktop ./usr/share/icons/hicolor/scalable/apps/pluvora.svg \
         ./usr/share/icons/hicolor/48x48/apps/pluvora.png ./usr/share/icons/hicolor/256x256/apps/pluvora.png \
         ./usr/lib/pluvora/libpluvora_profile_png.so; do
    contains "package holds $f" "$f" "$listing"
done
contains "package holds area illustrations" "./usr/share/pluvora/res/" "$listing"
check "nothing outside /usr" "" "$(grep -v '^\./usr/' <<<"$listing" | grep -v '^\./$')"

dpkg -x "$deb" "$root"
desktop="$root/usr/share/applications/pluvora.desktop"
if command -v desktop-file-validate >/dev/null; then
    check "desktop entry valid" "" "$(desktop-file-validate "$desktop" 2>&1)"
else
    echo "skip desktop-file-validate (package desktop-file-utils not installed)"
fi
check "desktop entry starts the installed program" "yes" \
    "$(grep -qx 'Exec=Pluvora' "$desktop" && [ -x "$root/usr/bin/Pluvora" ] && echo yes || echo no)"
check "desktop entry icon installed" "yes" \
    "$(grep -qx 'Icon=pluvora' "$desktop" && [ -f "$root/usr/share/icons/hicolor/256x256/apps/pluvora.png" ] && echo yes || echo no)"
copyright="$root/usr/share/doc/pluvora/copyright"
check "copyright file: ours first" "Pluvora — storm-water drainage design calculator for Chinese cities" "$(head -1 "$copyright")"
check "copyright file: the compiled-in libraries' notices" "CLI11 nlohmann-json" \
    "$(sed -n 's/^Upstream-Name: //p' "$copyright" | xargs)"
check "manual is a PDF" "%PDF" "$(head -c 4 "$root/usr/share/pluvora/软件说明书.pdf")"

# Everything the programs need comes from the temporary root and a fresh user.
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" TMPDIR="$tmp/t"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$TMPDIR"
data="$XDG_DATA_HOME/pluvora"
share="$root/usr/share/pluvora"
formulas="自定义暴雨强度公式.txt"
cli="$root/usr/bin/pluvora-cli"
params=(--a1 2001 --c 0.811 --b 8 --n 0.711)

# The installed tool answers as the build's does.
calc=(calc --province 北京 --city 北京 --mode 3 --P 3 --t 20 --area 20000 --json)
mkdir "$tmp/empty"
expected=$("$build/pluvora-cli" "${calc[@]}" --program-folder "$tmp/empty")
actual=$("$cli" "${calc[@]}")
check "installed calc as the build's" "$expected" "$actual"
contains "calc has a report" "暴雨强度" "$actual"

# The installed tool draws a profile with its installed picture writer.
"$cli" profile "$source/tests/core/network/fixtures/branched-network-concrete.txt" --from 7 \
    --png "$tmp/profile.png" --province 北京 --city 北京 >/dev/null
check "installed profile writes a PNG" "PNG" "$(head -c 4 "$tmp/profile.png" | tail -c 3)"

# A formula file put into the installed program folder for every user is read from there.
mkdir "$tmp/seed"
"$build/pluvora-cli" user-formula add --province 测试省 --city 甲市 "${params[@]}" --program-folder "$tmp/seed" >/dev/null
cp "$tmp/seed/$formulas" "$share/"
shipped=$(od -An -tx1 <"$share/$formulas")

# From here on the installed tree is read-only for everyone (the super-user is kept off by
# the marker file of the installed program folder), and nothing in it may change.
chmod -R a-w "$root"
touch "$tmp/stamp"
contains "program folder's formula listed" "甲市" "$("$cli" cities 测试省 --json)"
check "no user folder made by reading" "no" "$([ -e "$data" ] && echo yes || echo no)"

# The first change writes the user's own copy; the program folder's stays as it is.
contains "add" '"id":50002' "$("$cli" user-formula add --province 测试省 --city 乙市 "${params[@]}" --json 2>&1)"
check "user formula file in the user data folder" "yes" "$([ -f "$data/$formulas" ] && echo yes || echo no)"
check "program folder's file unchanged" "$shipped" "$(od -An -tx1 <"$share/$formulas")"
check "user copy holds both formulas" "50001 50002" \
    "$(iconv -f GBK -t UTF-8 "$data/$formulas" | cut -d'|' -f1 | tr -d '\r' | tr '\n' ' ' | sed 's/ $//')"
cities=$("$cli" cities 测试省 --json)
contains "user's formula listed" "乙市" "$cities"

# A custom pipe file of the user's own is read by the installed tool.
printf '[自定管]\r\nDiamter=100|200\r\nInnerDiamter=96|192\r\nPrefix=DN\r\nCrudeRadio=0.013\r\nPipeType=塑料管\r\n' \
    | iconv -f UTF-8 -t GBK >"$data/自定义管道.ini"
contains "user's custom pipe listed" "自定管" "$("$cli" materials --json 2>&1)"

# The installed window starts offscreen, runs through the four modes and ends by itself.
start=$(date +%s%N)
QT_QPA_PLATFORM=offscreen timeout 120 "$root/usr/bin/Pluvora" --screenshot "$tmp/shots" >"$tmp/window.log" 2>&1
status=$?
check "installed window ran and ended" "0" "$status"
[ "$status" = 0 ] || cat "$tmp/window.log"
check "installed window drew its modes" "yes" "$([ -s "$tmp/shots/mode4.png" ] && echo yes || echo no)"
echo "     window start to end: $((($(date +%s%N) - start) / 1000000)) ms"

check "installed tree unchanged" "" "$(find "$root" -newer "$tmp/stamp" | head -5)"

echo "$failures failure(s)"
[ "$failures" = 0 ]
