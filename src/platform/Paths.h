// Folders of the running program and where the files users write live.
//
// The program folder holds what the program reads beside itself: the manual
// "软件说明书.pdf" and the picture folder "res". It is
//   - <prefix>/share/pluvora when the program file lies in <prefix>/bin and that folder holds
//     the marker file "pluvora-installed" (what `cmake --install` and the Debian package lay
//     out: an installed program);
//   - otherwise the folder of the program file itself (a build folder, a program copied
//     anywhere with its files beside it).
//
// Files the program or its user writes (the user formula file, the custom pipe file, the
// pictures folder "res") are named relative to the program folder, and live
//   - in the program folder when it is writable, as they always did;
//   - otherwise in the per-user data folder ($XDG_DATA_HOME/pluvora, by default
//     ~/.local/share/pluvora). There the user's own copy is read when it exists; before it
//     does, a copy in the program folder is read (one put there for every user), and the
//     first change writes the user's own copy.
// The program folder counts as not writable when it holds the marker "pluvora-installed"
// (the package manager owns it, even for the super-user), when its mode grants write to no
// one (0555), or when this user may not write to it.
#pragma once

#include <filesystem>

namespace pluvora::platform {

// The marker file of an installed program folder.
inline constexpr const char* kInstalledMarkerName = "pluvora-installed";

// The folder that holds the running program file (absolute).
std::filesystem::path executableFolder();
// The program folder of a program file lying in executableFolder (the rule above).
std::filesystem::path programFolderFor(const std::filesystem::path& executableFolder);
// The program folder of the running program.
std::filesystem::path programFolder();

// A base folder of the XDG rule: the variable's value when it is an absolute path, else
// underHome inside the home folder ($HOME, else the password entry's). E.g.
// xdgBaseFolder("XDG_CONFIG_HOME", ".config").
std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& underHome);

// The per-user data folder: $XDG_DATA_HOME/pluvora when XDG_DATA_HOME is an absolute path,
// else $HOME/.local/share/pluvora. Not created here.
std::filesystem::path userDataFolder();

// Whether files users write may live in `folder` (the rule above). A folder that does not
// exist counts as writable: writing there then fails with the folder's own error.
bool programFolderWritable(const std::filesystem::path& folder);

// Where a file (or folder) named `name` relative to the program folder is read and written.
struct UserFileLocation {
    std::filesystem::path read;
    std::filesystem::path write;
    bool inUserDataFolder = false;  // `write` lies in the per-user data folder (make it first)
};
UserFileLocation locateUserFile(const std::filesystem::path& programFolder, const std::filesystem::path& name);
// The same with the per-user data folder and the program folder's writability given.
UserFileLocation locateUserFile(const std::filesystem::path& programFolder, const std::filesystem::path& name,
                                const std::filesystem::path& userData, bool programFolderIsWritable);

// Where to write the file `name` in place (an ini file changed entry by entry): makes the
// per-user data folder when the file lives there, and starts the user's copy as a copy of the
// program folder's when that is the one read so far. Throws std::filesystem::filesystem_error
// when the folder or the copy cannot be made.
std::filesystem::path prepareUserFileForWriting(const std::filesystem::path& programFolder,
                                                const std::filesystem::path& name);

}  // namespace pluvora::platform
