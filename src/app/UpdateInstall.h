// Installing a downloaded update: the archive is checked before anything is unpacked, the
// program files it brings are checked against the publisher's key before anything
// installed is touched, then the installed files of the running version are removed, the
// listed files copied into the program folder, the new program started and the old
// program file removed.
//
// Where files go: the archive "update/update.zip" unpacks into "update/" of the program
// folder; "update/update.ini" lists what to install (one path per line, relative to the
// program folder, "\" or "/" between names, ANSI code page or a byte-order mark). A path
// that is absolute, holds "..", or leads outside the program folder (also through a
// symbolic link) is refused, and so is an archive entry of that kind or a symbolic link.
//
// Program files: the executables of the program, that is a listed file whose name ends in
// ".exe" (any case) or whose content begins as an executable ("\x7fELF", "#!"). Each must
// come with "<file>.sig" beside it in the archive: the 64-byte Ed25519 signature of the
// file's bytes by the publisher's key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/UpdateCheck.h"
#include "platform/Signature.h"

namespace pluvora::app {

inline constexpr const char* kUpdateFolderName = "update";
inline constexpr const char* kUpdateArchiveName = "update.zip";
inline constexpr const char* kUpdateListName = "update.ini";
inline constexpr const char* kSignatureSuffix = ".sig";

// What an update archive may hold at most: a larger one is refused as damaged or hostile.
struct UpdateLimits {
    std::uint64_t maxArchiveBytes = 256ull << 20;   // the download
    std::uint64_t maxUnpackedBytes = 512ull << 20;  // all entries unpacked
    std::size_t maxEntries = 10000;
};

// A line of an update list as a path relative to the program folder ("\" becomes "/"),
// or nullopt for a blank line, an absolute path ("/x", "\x", "C:x", "\\host\x") or one
// holding "..".
std::optional<std::filesystem::path> relativeUpdatePath(std::string_view line);

// True when folder / relative, every symbolic link on the way resolved, lies inside folder
// (a link that leads nowhere counts as outside).
bool staysInside(const std::filesystem::path& folder, const std::filesystem::path& relative);

// The non-blank lines of an update list's bytes, trimmed, as UTF-8. Throws UpdateError
// for bytes that are no text of the ANSI code page.
std::vector<std::string> updateListLines(std::string_view bytes);

// True for a program file (see above); firstBytes is the start of its content.
bool isProgramFile(const std::filesystem::path& name, std::string_view firstBytes);

// Makes programFolder/update anew (a folder left from an earlier attempt is emptied) and
// returns the path of the archive in it. Throws UpdateError when the program folder is not
// writable (platform::programFolderWritable: an installed program, a read-only folder), or
// when the update folder would lie outside the program folder or cannot be made.
std::filesystem::path prepareUpdateFolder(const std::filesystem::path& programFolder);

// Checks an archive before anything of it is unpacked: its size, entry count and stated
// unpacked size within limits, every entry name a safe relative path that stays inside
// programFolder/update (no symbolic link entries), "update.ini" present and each of its
// lines a safe path inside programFolder. Returns the lines of "update.ini". Throws
// UpdateError naming what is wrong.
std::vector<std::string> checkUpdateArchive(std::string_view archiveBytes, const std::filesystem::path& programFolder,
                                            const UpdateLimits& limits);

// "" when every program file listed in lines (paths inside updateFolder) carries a valid
// signature by key; otherwise the message naming the first file that does not. Without a
// key no program file verifies.
std::string verifyUpdateSignatures(const std::filesystem::path& updateFolder, const std::vector<std::string>& lines,
                                   const std::optional<platform::PublicKey>& key);

// Writes "<file>.sig" beside every program file listed in folder/update.ini; returns the
// lines of the files signed. Throws UpdateError when the list or a listed file is missing.
std::vector<std::string> signUpdateFolder(const std::filesystem::path& folder, const platform::SigningKey& key);

// Removes the installed files of the running version: each line of the installed-files
// list (its bytes) that exists, and its folder when that is left empty. A line that is
// unsafe or cannot be removed is skipped.
void removeInstalledFiles(const std::filesystem::path& programFolder, std::string_view installedListBytes);

// Copies each listed file from programFolder/update to programFolder (replacing a file of
// that name), removes the copied source (and its signature, and its folder when left
// empty), marks program files executable and hands each to start. A line that cannot be
// copied is skipped. Returns the paths installed.
std::vector<std::filesystem::path> installUpdateFiles(const std::filesystem::path& programFolder,
                                                      const std::vector<std::string>& lines,
                                                      const std::function<void(const std::filesystem::path&)>& start);

// Starts a program file as a process of its own that outlives this one. False if it
// cannot be started.
bool startDetachedProgram(const std::filesystem::path& program);

// Removes the old program file once the new one is installed (on this system a running
// program file can be removed at once); a file that was just installed under the same
// name stays.
void removeOldProgram(const std::filesystem::path& runningProgram, const std::vector<std::filesystem::path>& installed);

// Everything after the download, step by step.
struct UpdateInstallRequest {
    std::filesystem::path programFolder;
    std::filesystem::path runningProgram;
    std::string installedList;                     // bytes of the installed-files list
    std::optional<platform::PublicKey> publisherKey;
    UpdateLimits limits;
    std::function<bool()> aborted;                 // checked before each step
    std::function<void(long long)> advance;        // progress of each step
    std::function<void(const std::filesystem::path&)> start = [](const std::filesystem::path& p) {
        startDetachedProgram(p);
    };
};
struct UpdateInstallOutcome {
    enum class Kind { Done, Aborted, Failed };
    Kind kind = Kind::Failed;
    std::string message;  // "出错：" and the error when Failed
    std::vector<std::filesystem::path> installed;
};
UpdateInstallOutcome installDownloadedUpdate(const UpdateInstallRequest& request);

}  // namespace pluvora::app
