// The program's temporary files and their clean-up.
//
// Every temporary file or folder the program makes carries kTempMark in its name: those in
// the system's temporary folder start with it (createUniqueTempFile/-Folder), and the file a
// crash-safe write fills beside its target is named ".<target name>.<mark><random>". A
// write that a signal ends (a file-size limit, a kill) leaves such a name behind; the next
// start removes the ones older than itself.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace pluvora::platform {

inline constexpr std::string_view kTempMark = "pluvora-tmp-";

// Whether a file name is one of the program's temporary names.
bool isOwnTempName(std::string_view fileName);

// When the running process started (its own clock of the file system).
std::filesystem::file_time_type processStartTime();

// Removes the program's temporary files and folders last changed before `before` from the
// system's temporary folder and from each of `folders` (the folders the program writes
// beside its own files). Names of others, newer entries and anything it cannot remove are
// left alone; nothing throws. Returns what it removed.
std::vector<std::filesystem::path> removeStaleTempFiles(const std::vector<std::filesystem::path>& folders,
                                                        std::filesystem::file_time_type before);
// The same with the start of the running process.
std::vector<std::filesystem::path> removeStaleTempFiles(const std::vector<std::filesystem::path>& folders);

}  // namespace pluvora::platform
