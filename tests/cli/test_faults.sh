# Files pluvora-cli writes (the user formula file, the data file, the workbook) under the
# faults a real disk produces: a folder that takes no files, a target that is a folder (the
# final rename fails) and a full disk (a file-size limit: write() fails part way). Each is
# refused with exit status 1 and the product's message naming the path; the previous file
# is unchanged and nothing half-written is left, in the folder or the temporary folder.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export TMPDIR="$dir/tmp"
mkdir -p "$TMPDIR"
write_two_segment_file "$dir/in.txt"
# The administrator is not stopped by permissions; the kernel's /sys takes no file at all.
if [ "$(id -u)" = 0 ]; then readonly_dir=/sys; else readonly_dir="$dir/read-only"; mkdir "$readonly_dir"; chmod 555 "$readonly_dir"; fi
# A full disk: a small memory file system, filled up after the previous file is written.
# Mounting needs the administrator's rights; without them the full-disk cases are left to
# the core tests (a file-size limit there).
full="$dir/full"
mkdir "$full"
if mount -t tmpfs -o size=512k tmpfs "$full" 2>/dev/null; then
    trap 'umount "$full"; rm -rf "$dir"' EXIT
else
    full=
    echo "skip full disk: no small file system can be mounted here"
fi

detail() { "$CLI" detail "$dir/in.txt" --province 北京 --city 北京 "$@"; }
user_formula() {  # user_formula FOLDER (a read-only one sends the file to the per-user data folder FOLDER/pluvora)
    XDG_DATA_HOME="$1" "$CLI" user-formula add --province 测试省 --city 甲市 --a1 2001 --c 0.811 --b 8 --n 0.711 --program-folder "$1"
}
expect() {  # expect NAME PATTERN MESSAGE: the message matches the pattern (grep -E, whole text)
    if [ "$(printf '%s' "$3" | tr '\n' ' ')" != "" ] && printf '%s' "$3" | tr '\n' ' ' | grep -Eq "^$2\$"; then
        echo "ok   $1"
    else
        echo "FAIL $1: [$3] does not match [$2]"
        fails=$((fails + 1))
    fi
}

# writer|target name|command (the target is $1)|refusal in a read-only folder|of a folder as target|on a full disk
# (@ stands for the target's folder)
writers='user formula|自定义暴雨强度公式.txt|user_formula "$(dirname "$1")"|出错：无法写入自定义暴雨强度公式.txt：文件夹不存在：@/pluvora（No such file or directory）|出错：无法读取自定义暴雨强度公式.txt：这是文件夹，不是文件：@/自定义暴雨强度公式.txt（Is a directory）|出错：无法写入自定义暴雨强度公式.txt：无法写入文件：@/自定义暴雨强度公式.txt（No space left on device）
data file|data.txt|detail --out "$1"|数据未保存：文件夹不可写入：@（Permission denied）|数据未保存：这是文件夹，不是文件：@/data.txt（Is a directory）|数据未保存：无法写入文件：@/data.txt（No space left on device）
workbook|book.xlsx|detail --xlsx "$1"|创建文件不成功，文件夹不可写入：@（Permission denied）|创建文件不成功，这是文件夹，不是文件：@/book.xlsx（Is a directory）|创建文件不成功，无法写入文件：@/book.xlsx（No space left on device）'

while IFS='|' read -r what name run readonly_message folder_message full_message; do
    eval "write() { $run; }"
    case_dir="$dir/$name.case"
    mkdir -p "$case_dir"

    # A folder that takes no files: refused, nothing made.
    err=$(write "$readonly_dir/$name" 2>&1 >/dev/null)
    check "$what, read-only folder: exit 1" 1 $?
    expect "$what, read-only folder: message" "${readonly_message//@/$readonly_dir}" "$err"
    check "$what, read-only folder: nothing made" no "$([ -e "$readonly_dir/$name" ] && echo yes || echo no)"

    # The target is a folder: the rename over it fails; the folder and its file stay.
    mkdir "$case_dir/$name"
    printf 'kept' > "$case_dir/$name/inside.txt"
    err=$(write "$case_dir/$name" 2>&1 >/dev/null)
    check "$what, target is a folder: exit 1" 1 $?
    expect "$what, target is a folder: message" "${folder_message//@/$case_dir}" "$err"
    check "$what, target is a folder: folder kept" kept "$(cat "$case_dir/$name/inside.txt")"
    check "$what, target is a folder: nothing beside it" "$name" "$(ls -A "$case_dir")"

    # A read-only file (0444) in a writable folder: refused with the file named, kept as it was.
    rm -rf "${case_dir:?}/$name"
    write "$case_dir/$name" >/dev/null 2>&1
    check "$what, read-only file: first write" 0 $?
    before=$(md5sum < "$case_dir/$name")
    chmod 444 "$case_dir/$name"
    err=$(write "$case_dir/$name" 2>&1 >/dev/null)
    check "$what, read-only file: exit 1" 1 $?
    check "$what, read-only file: message names it" 1 "$(printf '%s' "$err" | grep -cF "文件是只读的，不能覆盖：$case_dir/$name")"
    check "$what, read-only file: kept" "$before 444" "$(md5sum < "$case_dir/$name") $(stat -c %a "$case_dir/$name")"
    check "$what, read-only file: nothing beside it" "$name" "$(ls -A "$case_dir")"
    rm -f "$case_dir/$name"

    # A symbolic link to a FIFO: refused at once (neither waited on nor replaced by a file).
    mkfifo "$case_dir/fifo"
    ln -s fifo "$case_dir/$name"
    export -f detail user_formula write
    export CLI dir
    err=$(timeout 10 bash -c 'write "$0"' "$case_dir/$name" 2>&1 >/dev/null)
    check "$what, link to a FIFO: exit 1" 1 $?
    check "$what, link to a FIFO: message names it" 1 "$(printf '%s' "$err" | grep -cF "不是普通文件，不能")"
    check "$what, link to a FIFO: still a FIFO" fifo "$(stat -c %F "$case_dir/fifo" | grep -o fifo)"
    rm -f "$case_dir/$name" "$case_dir/fifo"

    # A full disk: the previous file, written by the same command, stays as it was.
    if [ -n "$full" ]; then
        write "$full/$name" >/dev/null 2>&1
        check "$what, previous file written" 0 $?
        before=$(md5sum < "$full/$name")
        head -c 4M /dev/zero > "$full/filler" 2>/dev/null
        err=$(write "$full/$name" 2>&1 >/dev/null)
        check "$what, full disk: exit 1" 1 $?
        expect "$what, full disk: message" "${full_message//@/$full}" "$err"
        check "$what, full disk: previous file intact" "$before" "$(md5sum < "$full/$name")"
        check "$what, full disk: nothing beside it" "$(printf '%s\n' filler "$name" | sort)" "$(ls -A "$full" | sort)"
        rm -f "$full"/* "$full"/.[!.]*
    fi
done <<<"$writers"
check "no working files left in the temporary folder" "" "$(ls -A "$TMPDIR")"
finish
