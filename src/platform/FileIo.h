// Whole-file reads and crash-safe writes.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pluvora::platform {

// A file that cannot be read or written. what() is the product's message: what is wrong,
// "：", the path, and the system's reason in parentheses, e.g.
// "文件夹不可写入：/home/u/out（Permission denied）".
class FileError : public std::runtime_error {
public:
    // Without a path the message is the problem alone (with the reason when there is one).
    explicit FileError(const std::string& problem, std::filesystem::path path = {}, int code = 0);
    // The file or folder the message names.
    const std::filesystem::path& path() const { return path_; }
    // The system's error number (errno); 0 when there is none.
    int code() const { return code_; }

private:
    std::filesystem::path path_;
    int code_ = 0;
};

// Reads the whole file as bytes. Only a regular file is read: a FIFO, a device or a socket
// is refused at once (never waited on). Throws FileError if it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);

// Writes bytes to a temporary file beside the target (".<name>.<mark>…", see
// platform/TempFiles.h), flushes it to disk and renames it
// over the target, so a crash never leaves a half-written file. A target that is a
// symbolic link is written through: the file it names (following links in turn) is
// replaced the same way, beside itself, and the link stays. Only a regular file is
// replaced: a target that is a device, a FIFO, a socket or a folder is refused, and so is a
// read-only file (no write permission); a new name is made. Throws FileError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The file a path finally names: a symbolic link is followed (a relative one from the
// link's own folder) until a name that is no link, which need not exist. Throws FileError
// for a loop of links.
std::filesystem::path linkedFile(const std::filesystem::path& path);

// Whether the path ends in a file name: not in "/", ".", ".." or blanks only.
bool hasFileName(const std::filesystem::path& path);

// A new, empty, uniquely named file in the system's temporary folder whose name starts
// with the program's mark (platform/TempFiles.h), then prefix (the system picks the rest).
// Throws FileError.
std::filesystem::path createUniqueTempFile(std::string_view prefix = "tmp");
// A new, empty, uniquely named folder in the system's temporary folder, named the same way.
// Throws FileError.
std::filesystem::path createUniqueTempFolder(std::string_view prefix = "tmp");

}  // namespace pluvora::platform
