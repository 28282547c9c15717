// The settings file "options.ini": the user's last inputs and choices, carried from one
// run to the next. The main window loads it once at start-up and saves it once when it
// closes; nothing else reads or writes it.
//
// Sections: "OPTIONS" (display options) and "LASTDATA" (the last inputs). The file is an
// ini file in GBK with private-profile semantics: missing file, section or key read as
// the default; a whole number that does not parse reads as the default; Booleans are
// written 1/0 and read as whole numbers (non-zero is true); texts are kept untrimmed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calc/ModeDefaults.h"

namespace pluvora::app {

struct StoredSettings {
    // OPTIONS
    bool showAreaDefine = true;  // "显示适用范围图示"
    bool designChecks = false;   // "规范校核"
    // LASTDATA
    std::optional<int> calcType = 1;  // "计算类型序号" 1..4; save: nullopt = no mode checked, not written
    bool showMainFormulaOnly = false;  // "只显示总公式"
    bool calcByInner = true;           // "按内径计算"
    // The input rows' texts under their rows' settings keys ("重现期", "明沟宽", …); rows
    // without a key are neither read nor written. Defaults: the rows' initial texts.
    calc::InputTexts inputs = calc::initialInputTexts();
    int pipeIndex = -1;                // "管材序号"
    std::string province;              // "省"
    std::string city;                  // "市"
    int formulaIndex = 0;              // "公式编号"
    // The detailed mode's invert settings, as typed (m): "最小覆土" (empty: the detailed mode's
    // own default) and "最大埋深" (empty: no limit).
    std::string minCover;
    std::string maxDepth;
    // OPTIONS "最近文件夹": the folder of the file last chosen in a file dialog, where the
    // next file dialog opens (empty: the dialog's own choice).
    std::string lastFolder;
    // NETWORK: the addresses the program talks to, set by the user in the file (read only,
    // never written; saving keeps them): "更新地址" the update script, "共享地址" the formula
    // upload. Empty, the default of this build: no update check and no sharing.
    std::string updateUrl;
    std::string shareUrl;
};

// How the stored settings come back into the main window at start-up, step by step.
// The mode to check and run the mode change for; nullopt: the mode stays.
std::optional<calc::CalcMode> restoredMode(const StoredSettings& settings);
// Puts the stored texts into the rows after the mode change: a blank stored text leaves
// a row at its mode's text where the row says so; rows without a key keep theirs.
// Returns the rows it set, in row order.
std::vector<calc::InputField> restoreInputTexts(const StoredSettings& settings, calc::InputTexts& texts);
// The pipe selector's index in a list of listSize entries, after the change to `mode`:
// nullopt when nothing is stored (−1: the selection stays); the stored index when the list
// has it; otherwise (a material that no longer exists, e.g. a custom one removed since)
// the material the mode selects (calc::modeMaterialIndex), or nullopt when the list is
// too short for that as well. The selector is never left empty by a stored index.
std::optional<int> restoredPipeIndex(const StoredSettings& settings, calc::CalcMode mode, int listSize);
// The formula selector's index in a list of listSize entries; −1 (none) outside it.
int restoredFormulaIndex(const StoredSettings& settings, int listSize);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config (platform::xdgBaseFolder).
std::filesystem::path userConfigFolder();
// The settings folder "Merrowby/Ombrix" inside base (default: userConfigFolder()).
std::filesystem::path settingsFolderIn(const std::filesystem::path& base);
// Creates the folder with all missing parents if it does not exist. Returns false when
// it cannot be made: the program then runs without keeping its settings.
bool ensureSettingsFolder(const std::filesystem::path& folder) noexcept;
// folder / "options.ini".
std::filesystem::path settingsFilePath(const std::filesystem::path& folder);

// Reads the file; anything missing reads as the default above.
StoredSettings loadSettings(const std::filesystem::path& file);
// Writes every entry in the fixed order (LASTDATA first, then OPTIONS, then the rest of
// LASTDATA), keeping whatever else the file holds, and replaces the file atomically.
void saveSettings(const std::filesystem::path& file, const StoredSettings& settings);

}  // namespace pluvora::app
