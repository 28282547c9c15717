// Whole-file reads and crash-safe writes.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pluvora::platform {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the whole file as bytes. Throws FileError if it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);

// Writes bytes to a temporary file beside the target, flushes it to disk and renames it
// over the target, so a crash never leaves a half-written file. Throws FileError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A new, empty, uniquely named file in the system's temporary folder whose name starts
// with prefix (the system picks the rest). Throws FileError.
std::filesystem::path createUniqueTempFile(std::string_view prefix = "tmp");
// A new, empty, uniquely named folder in the system's temporary folder. Throws FileError.
std::filesystem::path createUniqueTempFolder(std::string_view prefix = "tmp");

}  // namespace pluvora::platform
