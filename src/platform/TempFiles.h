// The program's temporary files and their clean-up.
//
// Every temporary file or folder the program makes carries kTempMark in its name: those in
// the system's temporary folder start with it (createUniqueTempFile/-Folder), and the file a
// crash-safe write fills beside its target is named ".<target name>.<mark><random>". A
// write that a signal ends (a file-size limit, a kill) leaves such a name behind.
//
// Each name also carries its owner, the process that made it: "@<process id>." right before
// the six characters the system picks ("pluvora-tmp-tmp@4711.Ab3dE9",
// ".options.ini.pluvora-tmp-@4711.Ab3dE9"). A starting instance removes such a name only
// when its owner is gone (no such process, or one started after the name was last changed,
// i.e. a reused number); a running instance's files are never touched. Names without an
// owner (of earlier versions) go when they are older than the starting instance.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pluvora::platform {

inline constexpr std::string_view kTempMark = "pluvora-tmp-";

// Whether a file name is one of the program's temporary names.
bool isOwnTempName(std::string_view fileName);

// The owner part of a new temporary name made by this process: "@<process id>.".
std::string ownerTag();
// The process id a temporary name carries; none for other names.
std::optional<long long> tempNameOwner(std::string_view fileName);

// When the running process started (its own clock of the file system).
std::filesystem::file_time_type processStartTime();
// When process `pid` started (one second early: the boot time has whole seconds); none when
// there is no such process.
std::optional<std::filesystem::file_time_type> processStartTime(long long pid);

// Removes the program's temporary files and folders whose owner is gone, and those without
// an owner in their name last changed before `before`, from the
// system's temporary folder and from each of `folders` (the folders the program writes
// beside its own files). Names of others, newer entries and anything it cannot remove are
// left alone; nothing throws. Returns what it removed.
std::vector<std::filesystem::path> removeStaleTempFiles(const std::vector<std::filesystem::path>& folders,
                                                        std::filesystem::file_time_type before);
// The same with the start of the running process.
std::vector<std::filesystem::path> removeStaleTempFiles(const std::vector<std::filesystem::path>& folders);

}  // namespace pluvora::platform
