#!/bin/bash
# The publisher's update commands: a key, the signed manifest of a release, and checking a
# release against it as the program does before it installs.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The key file is made with the owner's rights only, whatever the umask lets through.
out=$(umask 000; "$CLI" update-keygen "$tmp/key" 2>"$tmp/err"); rc=$?
check "keygen: exit" 0 "$rc"
pub=$(sed -n 's/^public_key: //p' <<<"$out")
check "keygen: public key is 64 hex digits" 1 "$(grep -cE '^[0-9a-f]{64}$' <<<"$pub")"
check "keygen: key file readable by its owner only (umask 000)" 600 "$(stat -c %a "$tmp/key")"
"$CLI" update-keygen "$tmp/key" >/dev/null 2>"$tmp/err"; rc=$?
check "keygen: never over an existing key" 1 "$rc"
# Never through a symbolic link, a dangling one included: nothing is made where it points.
ln -s "$tmp/elsewhere.key" "$tmp/link.key"
"$CLI" update-keygen "$tmp/link.key" >/dev/null 2>"$tmp/err"; rc=$?
check "keygen: refused through a dangling link" 1 "$rc"
check "keygen: nothing made where the link points" "no" "$([ -e "$tmp/elsewhere.key" ] && echo yes || echo no)"
check "keygen: the message is Chinese" 1 "$(grep -c '密钥文件已存在（或是符号链接），不会覆盖' "$tmp/err")"
"$CLI" update-keygen "$tmp/other" >"$tmp/other.out" 2>&1
other=$(sed -n 's/^public_key: //p' "$tmp/other.out")

# An unpacked release: a program (executable) and a picture in a folder.
dir=$tmp/release
mkdir -p "$dir/res"
printf '\177ELF new program' >"$dir/Pluvora"
chmod 755 "$dir/Pluvora"
printf 'picture' >"$dir/res/area.png"
printf 'Pluvora\nres/area.png\n' >"$dir/update.files"

out=$("$CLI" sign-update "$tmp/key" "$dir" --version 2.17 --json); rc=$?
check "sign: exit" 0 "$rc"
check "sign: names the files" "{\"public_key\":\"$pub\",\"version\":\"2.17\",\"files\":[\"Pluvora\",\"res/area.png\"]}" "$out"
check "sign: signature of 64 bytes" 64 "$(stat -c %s "$dir/update.manifest.sig")"
# The manifest: size, SHA-256 and mode of each file, computed here by other tools.
sum=$(sha256sum "$dir/res/area.png" | cut -d' ' -f1)
check "sign: the picture's line" "file 7 $sum - res/area.png" "$(grep 'res/area.png' "$dir/update.manifest")"
check "sign: the program is executable" 1 "$(grep -c ' x Pluvora$' "$dir/update.manifest")"

check "verify: with the key" "verified: 2" "$("$CLI" verify-update "$dir" --key "$pub" | grep verified)"
"$CLI" verify-update "$dir" --key "$other" >/dev/null 2>"$tmp/err"; rc=$?
check "verify: another key fails" 1 "$rc"
check "verify: says the signature is invalid" 1 "$(grep -c '升级清单的发布者签名无效' "$tmp/err")"
printf 'picture!' >"$dir/res/area.png"
"$CLI" verify-update "$dir" --key "$pub" >/dev/null 2>"$tmp/err"; rc=$?
check "verify: a changed file fails" 1 "$rc"
check "verify: names the changed file" 1 "$(grep -c '“res/area.png”与清单不符' "$tmp/err")"
"$CLI" verify-update "$dir" --key 1234 >/dev/null 2>&1; rc=$?
check "verify: a key that is no key is wrong usage" 2 "$rc"
printf 'not a key' >"$tmp/bad"
"$CLI" sign-update "$tmp/bad" "$dir" --version 2.17 >/dev/null 2>&1; rc=$?
check "sign: a key file that is no key" 1 "$rc"
"$CLI" sign-update "$tmp/key" "$tmp/nowhere" --version 2.17 >/dev/null 2>&1; rc=$?
check "sign: a folder without update.files" 1 "$rc"

# A listed FIFO is refused at once (a read would block for ever); so is a key that is one.
mkfifo "$dir/fifo"
printf 'fifo\n' >"$dir/update.files"
timeout 10 "$CLI" sign-update "$tmp/key" "$dir" --version 2.17 >/dev/null 2>"$tmp/err"; rc=$?
check "sign: a listed FIFO is refused, not read" 1 "$rc"
check "sign: says it is no regular file" 1 "$(grep -c '不是普通文件' "$tmp/err")"
timeout 10 "$CLI" sign-update "$dir/fifo" "$dir" --version 2.17 >/dev/null 2>&1; rc=$?
check "sign: a key that is a FIFO is refused, not read" 1 "$rc"
# The signature is never written through a link out of the release folder.
printf 'Pluvora\n' >"$dir/update.files"
rm -f "$dir/update.manifest.sig"
ln -s "$tmp/outside.sig" "$dir/update.manifest.sig"
"$CLI" sign-update "$tmp/key" "$dir" --version 2.17 >/dev/null 2>&1; rc=$?
check "sign: a signature file that is a link is refused" 1 "$rc"
check "sign: nothing written outside" "no" "$([ -e "$tmp/outside.sig" ] && echo yes || echo no)"
finish
