// Installing a downloaded update.
//
// The design follows the ideas of The Update Framework (TUF, theupdateframework.io): the
// publisher signs one manifest per release, not single files, so that a signature also
// binds each file to its name and to the release (no mix of files of different releases,
// no signed file under another name, no signed old release sold as a new one: the
// "mix-and-match", "arbitrary package" and "rollback" attacks); everything the update
// brings is checked against the signed manifest before anything installed is touched; a
// download is bounded in size and time ("endless data" and "slow retrieval" attacks); and
// the installation is all or nothing.
//
// The archive (a zip file, folder entries such as "res/" allowed, as `zip -r` writes
// them) holds:
//   update.manifest      the manifest (UTF-8 text, see UpdateManifest below)
//   update.manifest.sig  the 64-byte Ed25519 signature of the manifest's bytes by the
//                        publisher's key
//   every file the manifest names, under its path ("/" between names).
// Nothing else: a file of the archive that the manifest does not name, a manifest file the
// archive lacks, a size or SHA-256 hash that differs, a manifest version other than the one
// the update check announced, or one not newer than the running version refuses the whole
// update. The user's own files (the user formula file, the custom pipe file, the settings
// file) are never a target, and neither is a file of the program folder that the program
// did not install itself (the installed-files list: resources/UpdateINI, and the manifest
// of the last update installed, kept as update.manifest in the program folder).
//
// The installation is a transaction: the files are unpacked and checked into the staging
// folder update/staging of the program folder; then, one file after the other, a file
// being replaced is moved aside into update/previous and the new file renamed into its
// place; the running program comes last, after every other file is in place. Any failure
// moves every file back where it was, so the program folder is either the old version or
// the new one. Nothing is removed that the update does not replace.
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
inline constexpr const char* kManifestName = "update.manifest";
inline constexpr const char* kManifestSignatureName = "update.manifest.sig";
inline constexpr const char* kStagingFolderName = "staging";
inline constexpr const char* kPreviousFolderName = "previous";
inline constexpr const char* kManifestFirstLine = "pluvora-update-manifest 1";

// What an update may hold at most: more is refused as damaged or hostile.
struct UpdateLimits {
    std::uint64_t maxArchiveBytes = 256ull << 20;   // the download
    std::uint64_t maxUnpackedBytes = 512ull << 20;  // all files unpacked
    std::size_t maxEntries = 10000;
    std::uint64_t maxManifestBytes = 1ull << 20;    // the manifest itself
};

// A path of the manifest or the installed-files list as a path relative to the program
// folder ("\" becomes "/"), or nullopt for a blank line, an absolute path ("/x", "\x",
// "C:x", "\\host\x") or one holding "..".
std::optional<std::filesystem::path> relativeUpdatePath(std::string_view line);

// True when folder / relative, every symbolic link on the way resolved, lies inside folder
// (a link that leads nowhere counts as outside).
bool staysInside(const std::filesystem::path& folder, const std::filesystem::path& relative);

// The non-blank lines of an installed-files list's bytes, trimmed, as UTF-8. Throws
// UpdateError for bytes that are no text of the ANSI code page.
std::vector<std::string> updateListLines(std::string_view bytes);

// The files of the program folder that the user writes and an update never touches.
bool isUserDataFile(const std::filesystem::path& relative);

// The manifest's text:
//   pluvora-update-manifest 1
//   version <the release's version, a decimal number>
//   file <size in bytes> <SHA-256, 64 lower-case hexadecimal digits> <x|-> <path>
//   ...
// one "file" line per file ("x": the file is a program and is installed executable; "-":
// it is not), the path relative to the program folder with "/" between names (it may hold
// blanks; it ends the line). Lines end in "\n".
struct ManifestFile {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hexadecimal
    bool executable = false;
};
struct UpdateManifest {
    std::string versionText;
    double version = 0;
    std::vector<ManifestFile> files;
};
std::string manifestText(const UpdateManifest& manifest);
// Reads a manifest. Throws UpdateError naming the line: a first line other than the
// above, a version that is no number, a path that is unsafe, given twice, a user's file
// or one of the manifest's own names, a size or hash that is malformed.
UpdateManifest parseManifest(std::string_view text, const UpdateLimits& limits = {});

// The SHA-256 hash of bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// Makes programFolder/update anew (a folder left from an earlier attempt is emptied) and
// returns the path of the archive in it. Throws UpdateError when the program folder is not
// writable (platform::programFolderWritable: an installed program, a read-only folder), or
// when the update folder would lie outside the program folder or cannot be made.
std::filesystem::path prepareUpdateFolder(const std::filesystem::path& programFolder);

// What the archive is checked against.
struct UpdateExpectation {
    std::optional<platform::PublicKey> publisherKey;
    std::string announcedVersion;  // the version the update check's reply gave
    std::string runningVersion;    // the version of the running program
    UpdateLimits limits;
};

// Checks an archive before anything of it is written: size and entry count within limits,
// no symbolic link, every name a safe relative path, the manifest signed by the publisher,
// its version the announced one and newer than the running one, every file present with
// the manifest's size and nothing else. Returns the manifest. Throws UpdateError naming
// what is wrong (outside texts cut to a short excerpt).
UpdateManifest checkUpdateArchive(std::string_view archiveBytes, const UpdateExpectation& expect);

// Unpacks the manifest's files from the archive into staging (made anew, inside
// programFolder/update), each checked against its size and hash and given the mode 0755
// (a program) or 0644 (anything else), whatever mode the file it replaces had. Throws
// UpdateError.
void stageUpdate(std::string_view archiveBytes, const UpdateManifest& manifest, const std::filesystem::path& staging);

// Writes, in folder (an unpacked release), update.manifest for the files listed in
// folder/update.files (one path a line, relative to folder; a program file is one whose
// mode lets its owner run it) with the given version, and update.manifest.sig beside it.
// Every file is opened only when it is a regular file inside folder (never through a
// symbolic link, never a FIFO or device). Returns the manifest. Throws UpdateError.
inline constexpr const char* kReleaseListName = "update.files";
UpdateManifest signReleaseFolder(const std::filesystem::path& folder, std::string_view version,
                                 const platform::SigningKey& key);

// Starts a program file as a process of its own that outlives this one. False if it
// cannot be started.
bool startDetachedProgram(const std::filesystem::path& program);

// Everything after the download, step by step.
struct UpdateInstallRequest {
    std::filesystem::path programFolder;
    std::filesystem::path runningProgram;
    std::string installedList;  // bytes of the installed-files list of the running version
    UpdateExpectation expect;
    std::function<bool()> aborted;           // checked before each step
    std::function<void(long long)> advance;  // progress of each step
    std::function<void(const std::filesystem::path&)> start = [](const std::filesystem::path& p) {
        startDetachedProgram(p);
    };
};
struct UpdateInstallOutcome {
    enum class Kind { Done, Aborted, Failed };
    Kind kind = Kind::Failed;
    // Exactly what happened, in Chinese: "出错：" and the reason, and whether the program
    // folder was left as it was; or how many files were installed and whether the program
    // itself was replaced (and is then started anew).
    std::string message;
    std::vector<std::filesystem::path> installed;  // in the order they were put in place
    bool programReplaced = false;                  // the running program file is the new one
};
UpdateInstallOutcome installDownloadedUpdate(const UpdateInstallRequest& request);

}  // namespace pluvora::app
