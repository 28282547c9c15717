#include "app/UpdateInstall.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/ZipPackage.h"
#include "calc/PipeCatalogue.h"
#include "database/UserFormulaFile.h"
#include "text/Number.h"
#include "text/ExcerptList.h"
#include "text/Text.h"

extern char** environ;

namespace pluvora::app {
namespace fs = std::filesystem;
namespace {

const std::string kErrorPrefix = "出错：";

// True when path lies inside base (both absolute and free of links).
bool within(const fs::path& base, const fs::path& path) {
    const fs::path rel = path.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

bool entryExists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool isPlainFile(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

// An outside text (a name from an archive or a list) as the messages quote it.
std::string shown(std::string_view outside) { return text::Excerpt(outside); }
std::string shown(const std::string& outside) { return text::Excerpt(outside); }
std::string shown(const char* outside) { return text::Excerpt(outside); }

[[noreturn]] void fail(const std::string& message) { throw UpdateError(message); }

std::string systemReason(int code) { return std::string("（") + std::strerror(code) + "）"; }

bool isHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Writes a new file (never over anything, never through a link) with mode and flushes it.
void writeNewFile(const fs::path& path, std::string_view bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) fail("无法写入暂存文件“" + shown(path.filename().string()) + "”" + systemReason(errno));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            fail("无法写入暂存文件“" + shown(path.filename().string()) + "”" + systemReason(code));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The mode asked for, whatever the umask took away.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        fail("无法写入暂存文件“" + shown(path.filename().string()) + "”" + systemReason(code));
    }
    ::close(fd);
}

// Reads a file only when it is a regular file (no FIFO, device or link is opened).
std::string readRegularFile(const fs::path& path, std::uint64_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail("无法读取“" + shown(path.string()) + "”" + systemReason(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail("“" + shown(path.string()) + "”不是普通文件");
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        fail("“" + shown(path.string()) + "”大于 " + std::to_string(maxBytes) + " 字节");
    }
    std::string bytes;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            fail("无法读取“" + shown(path.string()) + "”" + systemReason(code));
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            fail("“" + shown(path.string()) + "”大于 " + std::to_string(maxBytes) + " 字节");
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::optional<fs::path> relativeUpdatePath(std::string_view line) {
    std::string s = text::Trim(line);
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.empty() || s.front() == '/' || (s.size() >= 2 && s[1] == ':')) return std::nullopt;
    const fs::path p(s);
    for (const auto& part : p)
        if (part == "..") return std::nullopt;
    fs::path normal = p.lexically_normal();
    if (normal.empty() || normal == "." || !normal.has_filename()) return std::nullopt;
    return normal;
}

bool staysInside(const fs::path& folder, const fs::path& relative) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(folder), ec);
    if (ec || relative.is_absolute()) return false;
    fs::path current = base;
    for (const auto& part : relative) {
        if (part == "..") return false;
        if (part == "." || part.empty()) continue;
        current /= part;
        const fs::file_status st = fs::symlink_status(current, ec);
        if (st.type() == fs::file_type::not_found) break;  // nothing below can be a link
        if (ec) return false;
        // A link that leads nowhere yet would create its target wherever it points.
        if (fs::is_symlink(st) && !fs::exists(current, ec)) return false;
    }
    // Every existing link on the way resolved, the rest taken as written.
    const fs::path resolved = fs::weakly_canonical(base / relative, ec);
    return !ec && within(base, resolved);
}

std::vector<std::string> updateListLines(std::string_view bytes) {
    std::string utf8;
    try {
        utf8 = platform::decodeText(bytes).utf8;
    } catch (const std::exception& e) {
        throw UpdateError(std::string("升级文件列表不是有效的文本：") + e.what());
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= utf8.size()) {
        const auto end = utf8.find('\n', start);
        std::string line = text::Trim(std::string_view(utf8).substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!line.empty()) lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

bool isUserDataFile(const fs::path& relative) {
    const std::string p = relative.lexically_normal().generic_string();
    return p == database::kUserFormulaFileName || p == calc::kCustomPipeFileName || p == "options.ini";
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return platform::toHex(std::string_view(reinterpret_cast<const char*>(hash), sizeof hash));
}

std::string manifestText(const UpdateManifest& manifest) {
    std::string out = std::string(kManifestFirstLine) + "\nversion " + manifest.versionText + "\n";
    for (const ManifestFile& f : manifest.files)
        out += "file " + std::to_string(f.size) + " " + f.sha256 + " " + (f.executable ? "x" : "-") + " " + f.path + "\n";
    return out;
}

UpdateManifest parseManifest(std::string_view text, const UpdateLimits& limits) {
    UpdateManifest manifest;
    std::set<std::string> seen;
    std::size_t start = 0;
    int lineNo = 0;
    bool haveVersion = false;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNo;
        const std::string where = "升级清单第 " + std::to_string(lineNo) + " 行";
        if (lineNo == 1) {
            if (line != kManifestFirstLine) fail(where + "不是升级清单的开头：“" + shown(line) + "”");
            continue;
        }
        if (line.substr(0, 8) == "version ") {
            if (haveVersion) fail(where + "：版本写了两次");
            manifest.versionText = std::string(line.substr(8));
            const auto v = text::tryTextToFloat(manifest.versionText);
            if (!v || manifest.versionText != text::Trim(manifest.versionText) || manifest.versionText.empty())
                fail(where + "：“" + shown(manifest.versionText) + "”不是有效的版本号");
            manifest.version = *v;
            haveVersion = true;
            continue;
        }
        if (line.substr(0, 5) != "file ") fail(where + "无法识别：“" + shown(line) + "”");
        // file <size> <hash> <x|-> <path>
        std::string_view rest = line.substr(5);
        const auto sp1 = rest.find(' ');
        const auto sp2 = sp1 == std::string_view::npos ? sp1 : rest.find(' ', sp1 + 1);
        const auto sp3 = sp2 == std::string_view::npos ? sp2 : rest.find(' ', sp2 + 1);
        if (sp3 == std::string_view::npos) fail(where + "少了项目：“" + shown(line) + "”");
        ManifestFile f;
        const std::string_view sizeText = rest.substr(0, sp1);
        f.sha256 = std::string(rest.substr(sp1 + 1, sp2 - sp1 - 1));
        const std::string_view flag = rest.substr(sp2 + 1, sp3 - sp2 - 1);
        f.path = std::string(rest.substr(sp3 + 1));
        if (sizeText.empty() || sizeText.size() > 19 ||
            !std::all_of(sizeText.begin(), sizeText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            fail(where + "：“" + shown(sizeText) + "”不是有效的文件大小");
        f.size = std::stoull(std::string(sizeText));
        if (f.sha256.size() != 64 || !isHex(f.sha256)) fail(where + "：“" + shown(f.sha256) + "”不是 SHA-256 校验值");
        if (flag != "x" && flag != "-") fail(where + "：“" + shown(flag) + "”应为 x 或 -");
        f.executable = flag == "x";
        const auto rel = relativeUpdatePath(f.path);
        if (!rel || rel->generic_string() != f.path)
            fail(where + "：“" + shown(f.path) + "”不是程序文件夹内的路径");
        if (isUserDataFile(*rel)) fail(where + "：“" + shown(f.path) + "”是用户自己的文件，升级不会替换它");
        const std::string first = rel->begin()->string();
        if (first == kUpdateFolderName || f.path == kManifestName || f.path == kManifestSignatureName)
            fail(where + "：“" + shown(f.path) + "”是升级程序自用的名称");
        if (!seen.insert(f.path).second) fail(where + "：“" + shown(f.path) + "”写了两次");
        if (manifest.files.size() >= limits.maxEntries)
            fail("升级清单列出的文件超过上限 " + std::to_string(limits.maxEntries) + " 个");
        manifest.files.push_back(std::move(f));
    }
    if (lineNo == 0) fail("升级清单是空的");
    if (!haveVersion) fail("升级清单没有写版本");
    // A folder and a file of the same name cannot both be installed.
    for (const ManifestFile& f : manifest.files)
        for (fs::path parent = fs::path(f.path).parent_path(); !parent.empty(); parent = parent.parent_path())
            if (seen.count(parent.generic_string())) fail("升级清单中的“" + shown(parent.generic_string()) + "”既是文件又是文件夹");
    return manifest;
}

fs::path prepareUpdateFolder(const fs::path& programFolder) {
    // An installed program is updated by its package manager; a read-only folder takes no files.
    if (!platform::programFolderWritable(programFolder))
        fail("程序文件夹“" + programFolder.string() + "”不可写入，无法在此升级：请用安装本程序的软件包管理器升级");
    if (!staysInside(programFolder, kUpdateFolderName))
        fail("升级文件夹“" + (programFolder / kUpdateFolderName).string() + "”指向程序文件夹之外");
    const fs::path folder = programFolder / kUpdateFolderName;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) fail("无法建立升级文件夹“" + folder.string() + "”" + systemReason(ec.value()));
    return folder / kUpdateArchiveName;
}

UpdateManifest checkUpdateArchive(std::string_view archiveBytes, const UpdateExpectation& expect) {
    const UpdateLimits& limits = expect.limits;
    if (archiveBytes.size() > limits.maxArchiveBytes)
        fail("升级包大于 " + std::to_string(limits.maxArchiveBytes) + " 字节");
    std::vector<platform::ZipEntryInfo> entries;
    try {
        entries = platform::listZip(archiveBytes);
    } catch (const platform::ZipError& e) {
        fail("升级包已损坏（" + shown(e.what()) + "）");
    }
    if (entries.size() > limits.maxEntries)
        fail("升级包含 " + std::to_string(entries.size()) + " 项，超过上限 " + std::to_string(limits.maxEntries) + " 项");
    std::map<std::string, std::uint64_t> files;  // name -> stated size
    std::uint64_t total = 0;
    for (const auto& e : entries) {
        if (e.symlink) fail("升级包中的“" + shown(e.name) + "”是符号链接");
        // A folder entry ("res/", as `zip -r` writes it) is a path like any other, "/" at its end.
        std::string name = e.name;
        if (e.directory) name.pop_back();
        const auto rel = relativeUpdatePath(name);
        if (!rel || rel->generic_string() != name) fail("升级包中的“" + shown(e.name) + "”不是升级包内的路径");
        if (e.directory) continue;
        if (!files.emplace(name, e.size).second) fail("升级包中的“" + shown(e.name) + "”出现了两次");
        if (e.size > limits.maxUnpackedBytes - total)
            fail("升级包解压后大于 " + std::to_string(limits.maxUnpackedBytes) + " 字节");
        total += e.size;
    }
    if (!files.count(kManifestName)) fail(std::string("升级包中没有升级清单 ") + kManifestName);
    if (!files.count(kManifestSignatureName)) fail(std::string("升级包中没有清单签名 ") + kManifestSignatureName);
    std::string signature, manifestBytes;
    try {
        // One byte more than a signature: a longer file is refused, not cut.
        signature = platform::readZipEntry(archiveBytes, kManifestSignatureName, platform::kSignatureBytes + 1);
    } catch (const platform::ZipError&) {
        fail(std::string("清单签名 ") + kManifestSignatureName + " 不是 " + std::to_string(platform::kSignatureBytes) +
             " 字节");
    }
    if (signature.size() != platform::kSignatureBytes)
        fail(std::string("清单签名 ") + kManifestSignatureName + " 不是 " + std::to_string(platform::kSignatureBytes) +
             " 字节");
    try {
        manifestBytes = platform::readZipEntry(archiveBytes, kManifestName, limits.maxManifestBytes);
    } catch (const platform::ZipError&) {
        fail("升级清单大于 " + std::to_string(limits.maxManifestBytes) + " 字节或已损坏");
    }
    if (!expect.publisherKey) fail("本程序没有发布者公钥，无法验证升级包");
    if (!platform::verifyDetached(manifestBytes, signature, *expect.publisherKey))
        fail("升级清单的发布者签名无效");
    UpdateManifest manifest = parseManifest(manifestBytes, limits);
    // The reply of the update check is believed only where the signed manifest says the same.
    const auto announced = text::tryTextToFloat(text::Trim(expect.announcedVersion));
    if (!announced || *announced != manifest.version)
        fail("升级包的版本 " + shown(manifest.versionText) + " 与更新信息所说的版本 " + shown(expect.announcedVersion) +
             " 不符");
    const auto running = text::tryTextToFloat(text::Trim(expect.runningVersion));
    if (!running || !isNewerVersion(manifest.version, *running))
        fail("升级包的版本 " + shown(manifest.versionText) + " 不比正在运行的版本 " + shown(expect.runningVersion) + " 新");
    std::set<std::string> named;
    for (const ManifestFile& f : manifest.files) {
        named.insert(f.path);
        const auto it = files.find(f.path);
        if (it == files.end()) fail("升级包中缺少清单所列的“" + shown(f.path) + "”");
        if (it->second != f.size) fail("升级包中的“" + shown(f.path) + "”与清单所列的大小不符");
    }
    for (const auto& [name, size] : files)
        if (name != kManifestName && name != kManifestSignatureName && !named.count(name))
            fail("升级包中的“" + shown(name) + "”不在签名的升级清单中");
    return manifest;
}

void stageUpdate(std::string_view archiveBytes, const UpdateManifest& manifest, const fs::path& staging) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) fail("无法建立暂存文件夹" + systemReason(ec.value()));
    for (const ManifestFile& f : manifest.files) {
        std::string bytes;
        try {
            bytes = platform::readZipEntry(archiveBytes, f.path, f.size);
        } catch (const platform::ZipError&) {
            fail("升级包中的“" + shown(f.path) + "”与清单不符（大小不同或已损坏）");
        }
        if (bytes.size() != f.size || sha256Hex(bytes) != f.sha256)
            fail("升级包中的“" + shown(f.path) + "”与清单不符（大小或校验值不同）");
        const fs::path target = staging / f.path;
        fs::create_directories(target.parent_path(), ec);
        if (ec) fail("无法建立暂存文件夹“" + shown(f.path) + "”" + systemReason(ec.value()));
        writeNewFile(target, bytes, f.executable ? 0755 : 0644);
    }
}

UpdateManifest signReleaseFolder(const fs::path& folder, std::string_view version, const platform::SigningKey& key) {
    UpdateManifest manifest;
    manifest.versionText = text::Trim(version);
    const auto v = text::tryTextToFloat(manifest.versionText);
    if (!v) fail("“" + shown(version) + "”不是有效的版本号");
    manifest.version = *v;
    UpdateLimits limits;
    std::vector<std::string> lines;
    try {
        lines = updateListLines(readRegularFile(folder / kReleaseListName, limits.maxManifestBytes));
    } catch (const UpdateError& e) {
        fail(std::string("无法读取文件列表 ") + kReleaseListName + "：" + e.what());
    }
    for (const std::string& line : lines) {
        const auto rel = relativeUpdatePath(line);
        if (!rel || !staysInside(folder, *rel))
            fail(std::string(kReleaseListName) + " 中的“" + shown(line) + "”不是发布文件夹内的路径");
        const fs::path file = folder / *rel;
        const std::string bytes = readRegularFile(file, limits.maxUnpackedBytes);
        struct stat st {};
        ::lstat(file.c_str(), &st);
        manifest.files.push_back({rel->generic_string(), bytes.size(), sha256Hex(bytes), (st.st_mode & S_IXUSR) != 0});
    }
    const std::string text = manifestText(manifest);
    parseManifest(text, limits);  // what the program will read back: the same rules
    // Both written only as regular files inside the folder (never through a link).
    for (const char* name : {kManifestName, kManifestSignatureName}) {
        std::error_code ec;
        const auto st = fs::symlink_status(folder / name, ec);
        if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::regular)
            fail("“" + shown((folder / name).string()) + "”不是普通文件，不会写入");
    }
    try {
        platform::writeFileAtomically(folder / kManifestName, text);
        platform::writeFileAtomically(folder / kManifestSignatureName, platform::signDetached(text, key));
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return manifest;
}

bool startDetachedProgram(const fs::path& program) {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, program.parent_path().c_str());
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

namespace {

// One file put in place: where it went, where the file it replaced was kept, and the
// folders made for it.
struct SwapStep {
    fs::path target, staged, aside;
    std::vector<fs::path> madeFolders;
};

// Makes the missing folders from base down to folder, one by one; returns those made.
std::vector<fs::path> makeFolders(const fs::path& base, const fs::path& relativeFolder, std::error_code& ec) {
    std::vector<fs::path> made;
    fs::path current = base;
    for (const auto& part : relativeFolder) {
        current /= part;
        const auto st = fs::symlink_status(current, ec);
        if (st.type() == fs::file_type::directory) continue;
        if (st.type() != fs::file_type::not_found) {
            ec = std::make_error_code(std::errc::not_a_directory);
            return made;
        }
        ec.clear();
        if (!fs::create_directory(current, ec) || ec) return made;
        made.push_back(current);
    }
    ec.clear();
    return made;
}

// Undoes the steps in reverse; "" when every file is back, else what could not be undone.
std::string undo(const std::vector<SwapStep>& steps) {
    std::vector<std::string> problems;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        std::error_code ec;
        if (fs::symlink_status(it->staged, ec).type() == fs::file_type::not_found)
            fs::rename(it->target, it->staged, ec);
        if (!ec && !it->aside.empty()) fs::rename(it->aside, it->target, ec);
        if (ec) problems.push_back(it->target.filename().string());
        for (auto f = it->madeFolders.rbegin(); f != it->madeFolders.rend(); ++f) fs::remove(*f, ec);
    }
    return text::ExcerptList(problems, "、");
}

}  // namespace

UpdateInstallOutcome installDownloadedUpdate(const UpdateInstallRequest& request) {
    const fs::path& program = request.programFolder;
    const fs::path updateFolder = program / kUpdateFolderName;
    const fs::path staging = updateFolder / kStagingFolderName;
    const fs::path previous = updateFolder / kPreviousFolderName;
    UpdateInstallOutcome outcome;
    auto advance = [&](long long step) {
        if (request.advance) request.advance(step);
    };
    auto removeUpdateFolder = [&] {
        std::error_code ec;
        if (staysInside(program, kUpdateFolderName)) fs::remove_all(updateFolder, ec);
    };
    auto aborted = [&] {
        if (!request.aborted || !request.aborted()) return false;
        removeUpdateFolder();
        outcome.kind = UpdateInstallOutcome::Kind::Aborted;
        outcome.message = "升级已取消，程序文件夹未作改动";
        return true;
    };
    // A refused update leaves nothing behind: the update folder goes with all it holds.
    auto refuse = [&](const std::string& message) {
        removeUpdateFolder();
        outcome.kind = UpdateInstallOutcome::Kind::Failed;
        outcome.message = "出错：" + message + "。程序文件夹未作改动";
        return outcome;
    };

    if (aborted()) return outcome;
    UpdateManifest manifest;
    std::string manifestBytes;
    try {
        if (!staysInside(program, kUpdateFolderName)) fail("升级文件夹指向程序文件夹之外");
        const std::string bytes = readRegularFile(updateFolder / kUpdateArchiveName, request.expect.limits.maxArchiveBytes);
        manifest = checkUpdateArchive(bytes, request.expect);
        manifestBytes = platform::readZipEntry(bytes, kManifestName, request.expect.limits.maxManifestBytes);
        // What the program installed itself: the running version's list and the manifest of
        // the last update. Only those files may be replaced; nothing else of the folder is touched.
        std::set<std::string> ours;
        for (const std::string& line : updateListLines(request.installedList))
            if (const auto rel = relativeUpdatePath(line)) ours.insert(rel->generic_string());
        std::error_code ec;
        if (fs::symlink_status(program / kManifestName, ec).type() == fs::file_type::regular) {
            try {
                for (const ManifestFile& f : parseManifest(readRegularFile(program / kManifestName, 1 << 20)).files)
                    ours.insert(f.path);
            } catch (const UpdateError&) {
                // A damaged record names nothing.
            }
        }
        for (const ManifestFile& f : manifest.files) {
            if (!staysInside(program, f.path)) fail("升级文件“" + shown(f.path) + "”会写到程序文件夹之外");
            const auto st = fs::symlink_status(program / f.path, ec);
            if (st.type() == fs::file_type::directory) fail("程序文件夹中的“" + shown(f.path) + "”是文件夹，不能用文件替换");
            if (st.type() != fs::file_type::not_found && !ec && !ours.count(f.path))
                fail("程序文件夹中已有“" + shown(f.path) + "”，它不是本程序安装的文件，升级不会替换它");
        }
        stageUpdate(bytes, manifest, staging);
        // The manifest becomes the record of what this version installed.
        writeNewFile(staging / kManifestName, manifestBytes, 0644);
        fs::remove(updateFolder / kUpdateArchiveName, ec);
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    advance(kUpdateUnpackStep);
    if (aborted()) return outcome;

    // The running program last, after every other file is in place.
    std::error_code ec;
    const fs::path running = request.runningProgram.empty() ? fs::path() : fs::weakly_canonical(request.runningProgram, ec);
    std::vector<std::string> order;
    std::string programPath;
    for (const ManifestFile& f : manifest.files) {
        if (!running.empty() && fs::weakly_canonical(program / f.path, ec) == running) programPath = f.path;
        else order.push_back(f.path);
    }
    order.push_back(kManifestName);
    if (!programPath.empty()) order.push_back(programPath);

    std::vector<SwapStep> steps;
    for (const std::string& path : order) {
        SwapStep step;
        step.target = program / path;
        step.staged = staging / path;
        const fs::path rel(path);
        std::string problem;
        step.madeFolders = makeFolders(program, rel.parent_path(), ec);
        if (ec) problem = "无法建立文件夹“" + shown(rel.parent_path().generic_string()) + "”" + systemReason(ec.value());
        if (problem.empty() && fs::symlink_status(step.target, ec).type() != fs::file_type::not_found) {
            step.aside = previous / path;
            fs::create_directories(step.aside.parent_path(), ec);
            if (!ec) fs::rename(step.target, step.aside, ec);
            if (ec) {
                problem = "无法移开旧文件“" + shown(path) + "”" + systemReason(ec.value());
                step.aside.clear();
            }
        }
        if (problem.empty()) {
            fs::rename(step.staged, step.target, ec);
            if (ec) problem = "无法放入新文件“" + shown(path) + "”" + systemReason(ec.value());
        }
        steps.push_back(step);
        if (!problem.empty()) {
            const std::string left = undo(steps);
            outcome.kind = UpdateInstallOutcome::Kind::Failed;
            if (left.empty()) {
                removeUpdateFolder();
                outcome.message = "出错：" + problem + "。已装入的文件均已撤回，程序文件夹恢复为升级前的版本";
            } else {
                outcome.message = "出错：" + problem + "。撤回时未能恢复：" + left + "，原文件保存在“" +
                                  previous.string() + "”中";
            }
            return outcome;
        }
        if (path != kManifestName) outcome.installed.push_back(step.target);
    }
    advance(kUpdateRemoveStep);
    removeUpdateFolder();
    advance(kUpdateCleanupStep);
    outcome.kind = UpdateInstallOutcome::Kind::Done;
    outcome.programReplaced = !programPath.empty();
    outcome.message = "升级到 " + manifest.versionText + " 版完成：已安装 " + std::to_string(outcome.installed.size()) +
                      " 个文件" + (outcome.programReplaced ? "，程序将以新版本重新启动" : "；程序文件本身未更新");
    if (outcome.programReplaced && request.start) request.start(request.runningProgram);
    return outcome;
}

}  // namespace pluvora::app
