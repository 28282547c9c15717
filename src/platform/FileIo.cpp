#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace pluvora::platform {
namespace fs = std::filesystem;
namespace {

std::string errnoText() { return std::strerror(errno); }

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("cannot write " + path.string() + ": " + errnoText());
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string readFileBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw FileError("cannot read " + path.string());
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) throw FileError("cannot read " + path.string());
    return ss.str();
}

void writeFileAtomically(const fs::path& path, std::string_view bytes) {
    fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw FileError("cannot write " + path.string() + ": " + errnoText());
    try {
        writeAll(fd, bytes, path);
        if (::fsync(fd) != 0) throw FileError("cannot write " + path.string() + ": " + errnoText());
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
        std::string err = errnoText();
        ::unlink(name.data());
        throw FileError("cannot write " + path.string() + ": " + err);
    }
}

fs::path createUniqueTempFile(std::string_view prefix) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw FileError("cannot create a temporary file: " + errnoText());
    ::close(fd);
    return fs::path(name.data());
}

fs::path createUniqueTempFolder(std::string_view prefix) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw FileError("cannot create a temporary folder: " + errnoText());
    return fs::path(name.data());
}

}  // namespace pluvora::platform
