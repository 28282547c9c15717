#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/TempFiles.h"
#include "text/Text.h"

namespace pluvora::platform {
namespace fs = std::filesystem;
namespace {

std::string fileMessage(const std::string& problem, const fs::path& path, int code) {
    std::string text = problem;
    if (!path.empty()) text += "：" + path.string();
    if (code != 0) text += std::string("（") + std::strerror(code) + "）";
    return text;
}

[[noreturn]] void failWriting(const fs::path& path, int code) { throw FileError("无法写入文件", path, code); }

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWriting(path, errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

FileError::FileError(const std::string& problem, fs::path path, int code)
    : std::runtime_error(fileMessage(problem, path, code)), path_(std::move(path)), code_(code) {}

fs::path linkedFile(const fs::path& path) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        fs::path next = fs::read_symlink(p, ec);
        if (ec) failWriting(path, ec.value());
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    failWriting(path, ELOOP);
}

bool hasFileName(const fs::path& path) {
    const std::string name = text::Trim(path.filename().string());
    return !name.empty() && name != "." && name != "..";
}

std::string readFileBytes(const fs::path& path) {
    auto fail = [&](int code) -> FileError {
        if (code == ENOENT) return FileError("文件不存在", path, code);
        if (code == EISDIR) return FileError("这是文件夹，不是文件", path, code);
        return FileError("无法读取文件", path, code);
    };
    // Without blocking: opening a FIFO for reading would wait for a writer for ever. What
    // is opened is then checked to be a regular file before a byte is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        throw fail(code);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) throw fail(EISDIR);
        throw FileError("不是普通文件，不能读取", path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string bytes;
    std::vector<char> buf(64 * 1024);
    while (true) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            throw fail(code);
        }
        if (n == 0) break;
        bytes.append(buf.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void writeFileAtomically(const fs::path& requested, std::string_view bytes) {
    const fs::path path = linkedFile(requested);
    // Only a regular file is replaced, and only one that may be written: the rename would
    // put a regular file in place of a device node or a FIFO, and over a read-only file.
    if (struct stat st {}; ::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw FileError("这是文件夹，不是文件", path, EISDIR);
        if (!S_ISREG(st.st_mode)) throw FileError("不是普通文件，不能写入", path);
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
            throw FileError("文件是只读的，不能覆盖", path);
    }
    fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + path.filename().string() + "." + std::string(kTempMark) + ownerTag() + "XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) throw FileError("文件夹不存在", dir, code);
        if (code == EACCES || code == EPERM || code == EROFS) throw FileError("文件夹不可写入", dir, code);
        failWriting(path, code);
    }
    try {
        writeAll(fd, bytes, path);
        if (::fsync(fd) != 0) failWriting(path, errno);
        // Keep the permissions of a file being replaced; new files get the usual 0644.
        struct stat st {};
        mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        ::fchmod(fd, mode);
    } catch (...) {
        ::close(fd);
        ::unlink(name.data());
        throw;
    }
    ::close(fd);
    if (::rename(name.data(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(name.data());
        if (code == EISDIR) throw FileError("这是文件夹，不是文件", path, code);
        failWriting(path, code);
    }
}

fs::path createUniqueTempFile(std::string_view prefix) {
    const fs::path dir = fs::temp_directory_path();
    std::string tmpl = (dir / (std::string(kTempMark) + std::string(prefix) + ownerTag() + "XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw FileError("无法创建临时文件", dir, errno);
    ::close(fd);
    return fs::path(name.data());
}

fs::path createUniqueTempFolder(std::string_view prefix) {
    const fs::path dir = fs::temp_directory_path();
    std::string tmpl = (dir / (std::string(kTempMark) + std::string(prefix) + ownerTag() + "XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw FileError("无法创建临时文件夹", dir, errno);
    return fs::path(name.data());
}

}  // namespace pluvora::platform
