// What the commands that read the formula database share.
#pragma once

#include <filesystem>
#include <memory>

#include "cli/Cli.h"
#include "database/FormulaDatabase.h"

namespace pluvora::cli {

// Opens the shipped formula database on a private copy, as the program does at start-up.
// A failure ends the command (exit 1) with the program's message; a database of another
// version ends it without a message, as the program ends silently.
std::unique_ptr<database::FormulaDatabase> openShippedDatabase();

// The folder given with --program-folder, else the folder of the running program.
std::filesystem::path programFolderOption(Args& args);

}  // namespace pluvora::cli
