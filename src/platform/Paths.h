// Folders of the running program.
#pragma once

#include <filesystem>

namespace pluvora::platform {

// The folder that holds the running program file (absolute). Holds the user formula
// file, the custom pipe file, the pictures folder "res" and the manual.
std::filesystem::path programFolder();

}  // namespace pluvora::platform
