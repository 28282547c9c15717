#include "app/Settings.h"

#include <cstdlib>
#include <limits>
#include <system_error>

#include "platform/IniFile.h"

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

std::filesystem::path userConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
    return std::filesystem::current_path() / ".config";
}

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
    s.calcType = readInt(ini, kLastData, "计算类型序号", 1);
    s.showMainFormulaOnly = ini.readBool(kLastData, "只显示总公式", false);
    s.calcByInner = ini.readBool(kLastData, "按内径计算", true);
    s.repeatYear = ini.readString(kLastData, "重现期");
    s.stormTime = ini.readString(kLastData, "降雨历时");
    s.flowK = ini.readString(kLastData, "流量校正系数");
    s.flowArea = ini.readString(kLastData, "汇水面积");
    s.runoffCoefficient = ini.readString(kLastData, "综合径流系数");
    s.hengGuanPoDu = ini.readString(kLastData, "横管坡度");
    s.xuanDiaoGuanPoDu = ini.readString(kLastData, "悬吊管坡度");
    s.pipeNum = ini.readString(kLastData, "管道数量");
    s.pipeIndex = readInt(ini, kLastData, "管材序号", -1);
    s.gouKuan = ini.readString(kLastData, "明沟宽", "0.40");
    s.gouCuCaoXiShu = ini.readString(kLastData, "明沟粗糙系数", "0.013");
    s.province = ini.readString(kLastData, "省");
    s.city = ini.readString(kLastData, "市");
    s.formulaIndex = readInt(ini, kLastData, "公式编号", 0);
    return s;
}

void saveSettings(const std::filesystem::path& file, const StoredSettings& s) {
    platform::IniFile ini(file);
    ini.writeBool(kLastData, "只显示总公式", s.showMainFormulaOnly);
    ini.writeBool(kLastData, "按内径计算", s.calcByInner);
    ini.writeString(kLastData, "省", s.province);
    ini.writeString(kLastData, "市", s.city);
    ini.writeInteger(kLastData, "公式编号", s.formulaIndex);
    ini.writeString(kLastData, "重现期", s.repeatYear);
    ini.writeString(kLastData, "降雨历时", s.stormTime);
    ini.writeString(kLastData, "流量校正系数", s.flowK);
    ini.writeString(kLastData, "汇水面积", s.flowArea);
    ini.writeString(kLastData, "综合径流系数", s.runoffCoefficient);

    ini.writeBool(kOptions, "显示适用范围图示", s.showAreaDefine);

    ini.writeString(kLastData, "横管坡度", s.hengGuanPoDu);
    ini.writeString(kLastData, "悬吊管坡度", s.xuanDiaoGuanPoDu);
    ini.writeString(kLastData, "管道数量", s.pipeNum);
    ini.writeInteger(kLastData, "管材序号", s.pipeIndex);
    ini.writeString(kLastData, "明沟宽", s.gouKuan);
    ini.writeString(kLastData, "明沟粗糙系数", s.gouCuCaoXiShu);
    if (s.calcType) ini.writeInteger(kLastData, "计算类型序号", *s.calcType);
    ini.save();
}

}  // namespace pluvora::app
