#!/bin/bash
# The publisher's update commands: a key, signing the program files of an unpacked update,
# and checking them as the program does before it installs.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

out=$("$CLI" update-keygen "$tmp/key" 2>"$tmp/err"); rc=$?
check "keygen: exit" 0 "$rc"
pub=$(sed -n 's/^public_key: //p' <<<"$out")
check "keygen: public key is 64 hex digits" 1 "$(grep -cE '^[0-9a-f]{64}$' <<<"$pub")"
check "keygen: key file readable by its owner only" 600 "$(stat -c %a "$tmp/key")"
"$CLI" update-keygen "$tmp/key" >/dev/null 2>"$tmp/err"; rc=$?
check "keygen: never over an existing key" 1 "$rc"
"$CLI" update-keygen "$tmp/other" >"$tmp/other.out" 2>&1
other=$(sed -n 's/^public_key: //p' "$tmp/other.out")

# An unpacked update: two program files (one by content, one by name) and a text file.
dir=$tmp/release
mkdir -p "$dir/tools"
printf '\177ELF new program' >"$dir/PluvoraVer2.17"
printf 'MZ helper' >"$dir/tools/helper.exe"
printf 'notes' >"$dir/readme.txt"
printf 'PluvoraVer2.17\r\ntools\\helper.exe\r\nreadme.txt\r\n' >"$dir/update.ini"

out=$("$CLI" sign-update "$tmp/key" "$dir" --json); rc=$?
check "sign: exit" 0 "$rc"
check "sign: names the program files" "{\"public_key\":\"$pub\",\"signed\":[\"PluvoraVer2.17\",\"tools\\\\helper.exe\"]}" "$out"
check "sign: signature beside each program file" "64 64" "$(stat -c %s "$dir/PluvoraVer2.17.sig") $(stat -c %s "$dir/tools/helper.exe.sig")"
check "sign: none for the text file" "no" "$([ -e "$dir/readme.txt.sig" ] && echo yes || echo no)"

check "verify: with the key" "verified: 3" "$("$CLI" verify-update "$dir" --key "$pub")"
"$CLI" verify-update "$dir" --key "$other" >/dev/null 2>"$tmp/err"; rc=$?
check "verify: another key fails" 1 "$rc"
check "verify: names the file" 1 "$(grep -c '“PluvoraVer2.17”的发布者签名无效' "$tmp/err")"
printf 'MZ helper!' >"$dir/tools/helper.exe"
"$CLI" verify-update "$dir" --key "$pub" >/dev/null 2>"$tmp/err"; rc=$?
check "verify: tampered file fails" 1 "$rc"
check "verify: names the tampered file" 1 "$(grep -c '“tools/helper.exe”的发布者签名无效' "$tmp/err")"
rm "$dir/tools/helper.exe.sig"
"$CLI" verify-update "$dir" --key "$pub" >/dev/null 2>"$tmp/err"; rc=$?
check "verify: missing signature fails" 1 "$rc"
check "verify: says it is missing" 1 "$(grep -c '“tools/helper.exe”没有发布者签名' "$tmp/err")"
"$CLI" verify-update "$dir" --key 1234 >/dev/null 2>&1; rc=$?
check "verify: a key that is no key is wrong usage" 2 "$rc"
printf 'not a key' >"$tmp/bad"
"$CLI" sign-update "$tmp/bad" "$dir" >/dev/null 2>&1; rc=$?
check "sign: a key file that is no key" 1 "$rc"
"$CLI" sign-update "$tmp/key" "$tmp/nowhere" >/dev/null 2>&1; rc=$?
check "sign: a folder without update.ini" 1 "$rc"
finish
