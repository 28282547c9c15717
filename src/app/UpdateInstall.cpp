#include "app/UpdateInstall.h"

#include <spawn.h>

#include <algorithm>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/ZipPackage.h"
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

std::string shown(const fs::path& relative) { return relative.generic_string(); }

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

bool isProgramFile(const fs::path& name, std::string_view firstBytes) {
    if (text::ToUpperAscii(name.extension().string()) == ".EXE") return true;
    return firstBytes.substr(0, 4) == "\x7f" "ELF" || firstBytes.substr(0, 2) == "#!";
}

fs::path prepareUpdateFolder(const fs::path& programFolder) {
    // An installed program is updated by its package manager; a read-only folder takes no files.
    if (!platform::programFolderWritable(programFolder))
        throw UpdateError("程序文件夹“" + programFolder.string() + "”不可写入，无法在此升级：请用安装本程序的软件包管理器升级");
    if (!staysInside(programFolder, kUpdateFolderName))
        throw UpdateError("升级文件夹“" + (programFolder / kUpdateFolderName).string() + "”指向程序文件夹之外");
    const fs::path folder = programFolder / kUpdateFolderName;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) throw UpdateError("无法建立升级文件夹“" + folder.string() + "”：" + ec.message());
    return folder / kUpdateArchiveName;
}

std::vector<std::string> checkUpdateArchive(std::string_view archiveBytes, const fs::path& programFolder,
                                            const UpdateLimits& limits) {
    if (archiveBytes.size() > limits.maxArchiveBytes)
        throw UpdateError("升级包大于 " + std::to_string(limits.maxArchiveBytes) + " 字节");
    std::vector<platform::ZipEntryInfo> entries;
    try {
        entries = platform::listZip(archiveBytes);
    } catch (const platform::ZipError& e) {
        throw UpdateError(std::string("升级包已损坏：") + e.what());
    }
    if (entries.size() > limits.maxEntries)
        throw UpdateError("升级包含 " + std::to_string(entries.size()) + " 项，超过上限 " +
                          std::to_string(limits.maxEntries));
    std::uint64_t total = 0;
    bool hasList = false;
    for (const auto& e : entries) {
        if (e.symlink) throw UpdateError("升级包中的“" + e.name + "”是符号链接");
        const auto rel = relativeUpdatePath(e.name);
        if (!rel || e.name.find('\\') != std::string::npos || !staysInside(programFolder, fs::path(kUpdateFolderName) / *rel))
            throw UpdateError("升级包中的“" + e.name + "”不是升级文件夹内的路径");
        if (e.size > limits.maxUnpackedBytes - total)
            throw UpdateError("升级包解压后大于 " + std::to_string(limits.maxUnpackedBytes) + " 字节");
        total += e.size;
        if (!e.directory && *rel == kUpdateListName) hasList = true;
    }
    if (!hasList) throw UpdateError(std::string("升级包中没有 ") + kUpdateListName);
    std::string listBytes;
    try {
        listBytes = platform::readZipEntry(archiveBytes, kUpdateListName, limits.maxUnpackedBytes);
    } catch (const platform::ZipError& e) {
        throw UpdateError(std::string("升级包已损坏：") + e.what());
    }
    std::vector<std::string> lines = updateListLines(listBytes);
    for (const std::string& line : lines) {
        const auto rel = relativeUpdatePath(line);
        if (!rel || !staysInside(programFolder, *rel))
            throw UpdateError(std::string(kUpdateListName) + " 中的“" + line + "”不是程序文件夹内的路径");
    }
    return lines;
}

std::string verifyUpdateSignatures(const fs::path& updateFolder, const std::vector<std::string>& lines,
                                   const std::optional<platform::PublicKey>& key) {
    for (const std::string& line : lines) {
        const auto rel = relativeUpdatePath(line);
        if (!rel) return "升级文件“" + line + "”不是程序文件夹内的路径";
        const fs::path file = updateFolder / *rel;
        std::string bytes;
        if (isPlainFile(file)) {
            try {
                bytes = platform::readFileBytes(file);
            } catch (const std::exception&) {
                return "无法读取升级文件“" + shown(*rel) + "”";
            }
        } else if (isProgramFile(*rel, "")) {
            return "升级包中缺少程序文件“" + shown(*rel) + "”";
        }
        if (!isProgramFile(*rel, bytes)) continue;
        if (!key) return "无法验证升级文件“" + shown(*rel) + "”：本程序没有发布者公钥";
        fs::path sigFile = file;
        sigFile += kSignatureSuffix;
        if (!isPlainFile(sigFile)) return "升级文件“" + shown(*rel) + "”没有发布者签名";
        std::string signature;
        try {
            signature = platform::readFileBytes(sigFile);
        } catch (const std::exception&) {
            return "无法读取升级文件“" + shown(*rel) + "”的签名";
        }
        if (!platform::verifyDetached(bytes, signature, *key))
            return "升级文件“" + shown(*rel) + "”的发布者签名无效";
    }
    return "";
}

std::vector<std::string> signUpdateFolder(const fs::path& folder, const platform::SigningKey& key) {
    std::vector<std::string> lines;
    try {
        lines = updateListLines(platform::readFileBytes(folder / kUpdateListName));
    } catch (const platform::FileError& e) {
        throw UpdateError(e.what());
    }
    std::vector<std::string> signedLines;
    for (const std::string& line : lines) {
        const auto rel = relativeUpdatePath(line);
        if (!rel) throw UpdateError(std::string(kUpdateListName) + " 中的“" + line + "”不是程序文件夹内的路径");
        std::string bytes;
        try {
            bytes = platform::readFileBytes(folder / *rel);
        } catch (const platform::FileError& e) {
            throw UpdateError(e.what());
        }
        if (!isProgramFile(*rel, bytes)) continue;
        fs::path sigFile = folder / *rel;
        sigFile += kSignatureSuffix;
        platform::writeFileAtomically(sigFile, platform::signDetached(bytes, key));
        signedLines.push_back(line);
    }
    return signedLines;
}

void removeInstalledFiles(const fs::path& programFolder, std::string_view installedListBytes) {
    std::vector<std::string> lines;
    try {
        lines = updateListLines(installedListBytes);
    } catch (const UpdateError&) {
        return;
    }
    for (const std::string& line : lines) {
        const auto rel = relativeUpdatePath(line);
        if (!rel || !staysInside(programFolder, *rel)) continue;
        std::error_code ec;
        const fs::path file = programFolder / *rel;
        if (entryExists(file)) fs::remove(file, ec);
        if (rel->has_parent_path()) fs::remove(file.parent_path(), ec);  // only an empty folder goes
    }
}

std::vector<fs::path> installUpdateFiles(const fs::path& programFolder, const std::vector<std::string>& lines,
                                         const std::function<void(const fs::path&)>& start) {
    const fs::path updateFolder = programFolder / kUpdateFolderName;
    std::vector<fs::path> installed;
    for (const std::string& line : lines) {
        const auto rel = relativeUpdatePath(line);
        if (!rel || !staysInside(programFolder, *rel)) continue;
        const fs::path source = updateFolder / *rel;
        const fs::path target = programFolder / *rel;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::string bytes;
        try {
            if (!isPlainFile(source)) continue;
            bytes = platform::readFileBytes(source);
            platform::writeFileAtomically(target, bytes);
        } catch (const std::exception&) {
            continue;
        }
        const bool program = isProgramFile(*rel, bytes);
        if (program)
            fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, ec);
        fs::remove(source, ec);
        fs::path sigFile = source;
        sigFile += kSignatureSuffix;
        fs::remove(sigFile, ec);
        if (rel->has_parent_path()) fs::remove(source.parent_path(), ec);  // only an empty folder goes
        installed.push_back(target);
        if (program && start) start(target);
    }
    return installed;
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

void removeOldProgram(const fs::path& runningProgram, const std::vector<fs::path>& installed) {
    if (runningProgram.empty()) return;
    std::error_code ec;
    const fs::path running = fs::weakly_canonical(runningProgram, ec);
    for (const fs::path& p : installed)
        if (fs::weakly_canonical(p, ec) == running) return;
    fs::remove(runningProgram, ec);
}

UpdateInstallOutcome installDownloadedUpdate(const UpdateInstallRequest& request) {
    const fs::path updateFolder = request.programFolder / kUpdateFolderName;
    UpdateInstallOutcome outcome;
    auto aborted = [&] {
        if (request.aborted && request.aborted()) {
            outcome.kind = UpdateInstallOutcome::Kind::Aborted;
            return true;
        }
        return false;
    };
    auto advance = [&](long long step) {
        if (request.advance) request.advance(step);
    };
    // A refused update leaves nothing behind: the update folder goes with all it holds.
    auto refuse = [&](const std::string& message) {
        std::error_code ec;
        if (staysInside(request.programFolder, kUpdateFolderName)) fs::remove_all(updateFolder, ec);
        outcome.kind = UpdateInstallOutcome::Kind::Failed;
        outcome.message = kErrorPrefix + message;
        return outcome;
    };

    if (aborted()) return outcome;
    std::vector<std::string> lines;
    try {
        if (!staysInside(request.programFolder, kUpdateFolderName))
            throw UpdateError("升级文件夹指向程序文件夹之外");
        const fs::path archive = updateFolder / kUpdateArchiveName;
        std::error_code ec;
        const auto size = fs::file_size(archive, ec);
        if (ec) throw UpdateError("无法读取升级包：" + ec.message());
        if (size > request.limits.maxArchiveBytes)
            throw UpdateError("升级包大于 " + std::to_string(request.limits.maxArchiveBytes) + " 字节");
        const std::string bytes = platform::readFileBytes(archive);
        lines = checkUpdateArchive(bytes, request.programFolder, request.limits);
        platform::unpackZip(bytes, updateFolder, request.limits.maxUnpackedBytes);
        fs::remove(archive, ec);
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    advance(kUpdateUnpackStep);
    if (std::string problem = verifyUpdateSignatures(updateFolder, lines, request.publisherKey); !problem.empty())
        return refuse(problem);

    if (aborted()) return outcome;
    removeInstalledFiles(request.programFolder, request.installedList);
    advance(kUpdateRemoveStep);
    if (aborted()) return outcome;
    outcome.installed = installUpdateFiles(request.programFolder, lines, request.start);
    if (aborted()) return outcome;
    std::error_code ec;
    fs::remove(updateFolder, ec);  // only when empty
    if (aborted()) return outcome;
    removeOldProgram(request.runningProgram, outcome.installed);
    advance(kUpdateCleanupStep);
    outcome.kind = UpdateInstallOutcome::Kind::Done;
    return outcome;
}

}  // namespace pluvora::app
