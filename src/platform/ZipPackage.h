// Zip packages through libzip (the workbook template and export, the formula share
// archive): unpack a package held in memory into a folder, pack a folder's files
// (deflate, "/"-separated relative names).
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pluvora::platform {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes every entry of the package into folder, keeping its folder structure. Entries
// whose names would leave the folder (absolute, "..") are refused, and so is unpacking
// more than maxTotalBytes in all (whatever sizes the package states). Throws ZipError, or
// FileError (platform/FileIo.h) when a file cannot be written there.
void unpackZip(std::string_view packageBytes, const std::filesystem::path& folder,
               std::uint64_t maxTotalBytes = std::numeric_limits<std::uint64_t>::max());

// One entry of a package as its central directory states it.
struct ZipEntryInfo {
    std::string name;        // as stored ("/"-separated)
    std::uint64_t size = 0;  // unpacked size stated
    bool directory = false;  // name ends in "/"
    bool symlink = false;    // stored as a symbolic link (Unix attributes)
};
// The entries of a package without unpacking any. Throws ZipError.
std::vector<ZipEntryInfo> listZip(std::string_view packageBytes);
// The unpacked bytes of the entry of that name; an entry missing or larger than maxBytes
// throws ZipError.
std::string readZipEntry(std::string_view packageBytes, const std::string& name, std::uint64_t maxBytes);

// Packs every regular file under folder into a new package at zipPath (an older file of
// that name is replaced), each compressed with deflate under its relative name.
// "[Content_Types].xml" goes first, the rest in name order. Throws ZipError; no partial
// package is left behind.
void packFolder(const std::filesystem::path& folder, const std::filesystem::path& zipPath);

}  // namespace pluvora::platform
