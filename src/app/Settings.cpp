#include "app/Settings.h"

#include <initializer_list>
#include <limits>
#include <system_error>

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "text/Text.h"

namespace pluvora::app {

namespace {

constexpr const char* kOptions = "OPTIONS";
constexpr const char* kLastData = "LASTDATA";

int readInt(const platform::IniFile& ini, const char* section, const char* key, int def) {
    const long long value = ini.readInteger(section, key, def);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(value);
}

}  // namespace

std::filesystem::path userConfigFolder() { return platform::xdgBaseFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path settingsFolderIn(const std::filesystem::path& base) { return base / "Merrowby" / "Ombrix"; }

bool ensureSettingsFolder(const std::filesystem::path& folder) noexcept {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return !ec && std::filesystem::is_directory(folder, ec);
}

std::filesystem::path settingsFilePath(const std::filesystem::path& folder) { return folder / "options.ini"; }

StoredSettings loadSettings(const std::filesystem::path& file) {
    const platform::IniFile ini(file);
    StoredSettings s;
    s.showAreaDefine = ini.readBool(kOptions, "显示适用范围图示", true);
    s.designChecks = ini.readBool(kOptions, "规范校核", false);
    s.calcType = readInt(ini, kLastData, "计算类型序号", 1);
    s.showMainFormulaOnly = ini.readBool(kLastData, "只显示总公式", false);
    s.calcByInner = ini.readBool(kLastData, "按内径计算", true);
    for (const calc::InputRow& row : calc::inputRows())
        if (row.settingsKey) s.inputs[row.field] = ini.readString(kLastData, row.settingsKey, row.initialText);
    s.pipeIndex = readInt(ini, kLastData, "管材序号", -1);
    s.province = ini.readString(kLastData, "省");
    s.city = ini.readString(kLastData, "市");
    s.formulaIndex = readInt(ini, kLastData, "公式编号", 0);
    s.minCover = ini.readString(kLastData, "最小覆土");
    s.maxDepth = ini.readString(kLastData, "最大埋深");
    s.lastFolder = ini.readString(kOptions, "最近文件夹");
    s.updateUrl = text::Trim(ini.readString("NETWORK", "更新地址"));
    s.shareUrl = text::Trim(ini.readString("NETWORK", "共享地址"));
    return s;
}

void saveSettings(const std::filesystem::path& file, const StoredSettings& s) {
    platform::IniFile ini(file);
    auto writeInputs = [&](std::initializer_list<calc::InputField> fields) {
        for (calc::InputField field : fields) ini.writeString(kLastData, calc::inputRow(field).settingsKey, s.inputs[field]);
    };
    using F = calc::InputField;
    ini.writeBool(kLastData, "只显示总公式", s.showMainFormulaOnly);
    ini.writeBool(kLastData, "按内径计算", s.calcByInner);
    ini.writeString(kLastData, "省", s.province);
    ini.writeString(kLastData, "市", s.city);
    ini.writeInteger(kLastData, "公式编号", s.formulaIndex);
    writeInputs({F::RepeatYear, F::StormTime, F::FlowK, F::FlowArea, F::RunoffCoefficient});

    ini.writeBool(kOptions, "显示适用范围图示", s.showAreaDefine);
    ini.writeBool(kOptions, "规范校核", s.designChecks);

    writeInputs({F::HengGuanPoDu, F::XuanDiaoGuanPoDu, F::PipeNum});
    ini.writeInteger(kLastData, "管材序号", s.pipeIndex);
    writeInputs({F::GouKuan, F::GouCuCaoXiShu});
    if (s.calcType) ini.writeInteger(kLastData, "计算类型序号", *s.calcType);
    ini.writeString(kLastData, "最小覆土", s.minCover);
    ini.writeString(kLastData, "最大埋深", s.maxDepth);
    ini.writeString(kOptions, "最近文件夹", s.lastFolder);
    ini.save();
}

std::optional<calc::CalcMode> restoredMode(const StoredSettings& s) {
    return s.calcType ? calc::modeFromNumber(*s.calcType) : std::nullopt;
}

std::vector<calc::InputField> restoreInputTexts(const StoredSettings& s, calc::InputTexts& texts) {
    std::vector<calc::InputField> set;
    for (const calc::InputRow& row : calc::inputRows()) {
        if (!row.settingsKey) continue;
        const std::string& stored = s.inputs[row.field];
        if (row.blankStoredTextKeepsRow && text::TrimView(stored).empty()) continue;
        texts[row.field] = stored;
        set.push_back(row.field);
    }
    return set;
}

std::optional<int> restoredPipeIndex(const StoredSettings& s, calc::CalcMode mode, int listSize) {
    if (s.pipeIndex == -1) return std::nullopt;
    if (s.pipeIndex >= 0 && s.pipeIndex < listSize) return s.pipeIndex;
    const auto modeIndex = calc::modeMaterialIndex(mode, listSize > 0 ? static_cast<std::size_t>(listSize) : 0);
    if (!modeIndex) return std::nullopt;
    return static_cast<int>(*modeIndex);
}

int restoredFormulaIndex(const StoredSettings& s, int listSize) {
    return s.formulaIndex >= 0 && s.formulaIndex < listSize ? s.formulaIndex : -1;
}

}  // namespace pluvora::app
