// What the commands that read the formula database share.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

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

// Makes a city current as the main window's city change does; its warning (the 总公式
// box unticked) goes to stderr, a database error ends the command (exit 1).
void selectCity(calc::CalcSession& session, const std::string& province, const std::string& city);

// Selects the material of this name in the session's list; wrong usage when there is none.
void selectMaterial(calc::CalcSession& session, const std::string& name);

// The folder given with --program-folder (see addProgramFolderOption), else the folder of
// the running program.
std::filesystem::path programFolderOption(const Args& args);

}  // namespace pluvora::cli
