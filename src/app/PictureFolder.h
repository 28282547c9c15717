// The picture folder "res" beside the program: the formula pictures and the area
// illustrations. An update stages a new folder as "update/res"; the program takes it over
// at its next start.
#pragma once

#include <filesystem>

namespace pluvora::app {

// When programFolder has no "res", makes it, and when "update/res" is there copies it into
// "res" and removes "update" (kept when the copy fails). An existing "res" is left as it is, staged or not. Errors are
// not reported: the pictures are an illustration, the program runs without them. A program
// folder that is not writable (platform::programFolderWritable) is left alone.
void preparePictureFolder(const std::filesystem::path& programFolder) noexcept;

}  // namespace pluvora::app
