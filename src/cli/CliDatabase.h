// What the commands that read the formula database share.
#pragma once

#include <filesystem>
#include <memory>

#include "calc/CalcSession.h"
#include "cli/Cli.h"
#include "database/FormulaDatabase.h"

namespace pluvora::cli {

// Opens the shipped formula database on a private copy, as the program does at start-up.
// A failure ends the command (exit 1) with the program's message; a database of another
// version ends it without a message, as the program ends silently.
std::unique_ptr<database::FormulaDatabase> openShippedDatabase();

// Points a calculation session at the program folder and loads the user's formula file
// and custom pipe file from it; a file that cannot be read is reported on stderr and the
// session carries on without it, as the program does.
void loadUserFiles(calc::CalcSession& session, const std::filesystem::path& programFolder);

// The folder given with --program-folder (see addProgramFolderOption), else the folder of
// the running program.
std::filesystem::path programFolderOption(const Args& args);

}  // namespace pluvora::cli
