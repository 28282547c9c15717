// Zip packages through libzip (the workbook template and export, the formula share
// archive): unpack a package held in memory into a folder, pack a folder's files
// (deflate, "/"-separated relative names).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace pluvora::platform {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes every entry of the package into folder, keeping its folder structure. Entries
// whose names would leave the folder (absolute, "..") are refused. Throws ZipError.
void unpackZip(std::string_view packageBytes, const std::filesystem::path& folder);

// Packs every regular file under folder into a new package at zipPath (an older file of
// that name is replaced), each compressed with deflate under its relative name.
// "[Content_Types].xml" goes first, the rest in name order. Throws ZipError; no partial
// package is left behind.
void packFolder(const std::filesystem::path& folder, const std::filesystem::path& zipPath);

}  // namespace pluvora::platform
