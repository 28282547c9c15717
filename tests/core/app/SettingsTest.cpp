// The settings file options.ini and how its entries come back into the main window's
// state at start-up, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/Settings.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"

using namespace pluvora;
using F = calc::InputField;

namespace {

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("pluvora-settings-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeGbk(const std::filesystem::path& file, const std::string& utf8) {
    platform::writeFileAtomically(file, platform::utf8ToGbk(utf8));
}

}  // namespace

// Every input kept in the file sits under its own key: a distinct text per field is
// written and comes back in the same field, and the file holds it under the key the
// file format names (the two slopes included).
TEST(Settings, EachInputComesBackUnderItsOwnKey) {
    const struct {
        F field;
        const char* key;
        const char* text;
    } rows[] = {
        {F::RepeatYear, "重现期", "11"},      {F::StormTime, "降雨历时", "12"},
        {F::FlowK, "流量校正系数", "1.3"},    {F::FlowArea, "汇水面积", "1400"},
        {F::RunoffCoefficient, "综合径流系数", "0.15"}, {F::HengGuanPoDu, "横管坡度", "16.0"},
        {F::XuanDiaoGuanPoDu, "悬吊管坡度", "17.0"},    {F::PipeNum, "管道数量", "18"},
        {F::GouKuan, "明沟宽", "0.19"},       {F::GouCuCaoXiShu, "明沟粗糙系数", "0.020"},
    };
    TempFolder dir;
    const auto file = dir.path() / "options.ini";
    app::StoredSettings s;
    for (const auto& r : rows) s.inputs[r.field] = r.text;
    s.inputs[F::BianPoXiShu] = "3.5";
    app::saveSettings(file, s);

    const platform::IniFile ini(file);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(ini.readString("LASTDATA", r.key), r.text);
    }
    const app::StoredSettings back = app::loadSettings(file);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(back.inputs[r.field], r.text);
    }
    // The side slope is not kept: it starts at its initial text every run.
    EXPECT_EQ(platform::gbkToUtf8(platform::readFileBytes(file)).find("3.5"), std::string::npos);
    EXPECT_EQ(back.inputs[F::BianPoXiShu], "2.0");
}

// Whole numbers outside the int range, or no whole number at all, read as the defaults.
TEST(Settings, WholeNumbersOutOfRangeReadAsTheDefaults) {
    const struct {
        const char* value;
        int pipe;     // default −1
        int formula;  // default 0
        int mode;     // default 1
    } rows[] = {
        {"4294967297", -1, 0, 1},  {"2147483648", -1, 0, 1}, {"2147483647", 2147483647, 2147483647, 2147483647},
        {"-2147483649", -1, 0, 1}, {"abc", -1, 0, 1},        {"-2147483648", -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
    };
    TempFolder dir;
    const auto file = dir.path() / "options.ini";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        const std::string v = r.value;
        writeGbk(file, "[LASTDATA]\r\n管材序号=" + v + "\r\n公式编号=" + v + "\r\n计算类型序号=" + v + "\r\n");
        const app::StoredSettings s = app::loadSettings(file);
        EXPECT_EQ(s.pipeIndex, r.pipe);
        EXPECT_EQ(s.formulaIndex, r.formula);
        EXPECT_EQ(s.calcType.value_or(0), r.mode);
    }
}

TEST(Settings, StoredModeIsRestoredOnlyFromOneToFour) {
    const struct {
        std::optional<int> stored;
        std::optional<calc::CalcMode> restored;
    } rows[] = {
        {0, std::nullopt}, {1, calc::CalcMode::RoofSingle}, {4, calc::CalcMode::OutdoorDetailed}, {5, std::nullopt},
        {-1, std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& r : rows) {
        app::StoredSettings s;
        s.calcType = r.stored;
        EXPECT_EQ(app::restoredMode(s), r.restored) << r.stored.value_or(-99);
    }
}

// A blank stored text leaves the eight number rows at the mode's text; the channel width
// and roughness take whatever is stored, an empty text too; the side slope is never stored.
TEST(Settings, StoredTextsReplaceTheModeTextsByTheirRule) {
    const calc::InputTexts modeTexts = calc::defaultInputTexts(calc::CalcMode::OutdoorEstimate);
    const struct {
        F field;
        const char* stored;
        const char* expected;
        bool set;
    } rows[] = {
        {F::RepeatYear, "10", "10", true},       {F::RepeatYear, "   ", "3", false},
        {F::RepeatYear, "", "3", false},         {F::RepeatYear, " 7 ", " 7 ", true},  // kept untrimmed
        {F::StormTime, "\t", "20", false},       {F::HengGuanPoDu, "abc", "abc", true},
        {F::GouKuan, "", "", true},              {F::GouKuan, " ", " ", true},
        {F::GouCuCaoXiShu, "0.02", "0.02", true}, {F::BianPoXiShu, "9.9", "2.0", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(calc::editName(r.field)) + " \"" + r.stored + "\"");
        app::StoredSettings s;
        s.inputs = modeTexts;  // every other row stores the text it has
        s.inputs[r.field] = r.stored;
        calc::InputTexts texts = modeTexts;
        const std::vector<F> set = app::restoreInputTexts(s, texts);
        EXPECT_EQ(texts[r.field], r.expected);
        EXPECT_EQ(std::find(set.begin(), set.end(), r.field) != set.end(), r.set);
        for (const auto& row : calc::inputRows())
            if (row.field != r.field) {
                EXPECT_EQ(texts[row.field], modeTexts[row.field]) << row.editName;
            }
    }
}

// A stored formula index outside the list selects no formula; a stored material index
// outside the list (a custom material removed since) falls back to the material the mode
// selects (the fourth in the roof modes, the eighth in the outdoor modes), so the selector
// is never left empty.
TEST(Settings, StoredIndicesOutsideTheLists) {
    using M = calc::CalcMode;
    const struct {
        int stored;
        M mode;
        int listSize;
        std::optional<int> pipe;
        int formula;
    } rows[] = {
        {-1, M::RoofSingle, 10, std::nullopt, -1},   // nothing stored: the selection stays
        {0, M::RoofSingle, 10, 0, 0},
        {9, M::OutdoorEstimate, 10, 9, 9},            // the last entry
        {10, M::RoofSingle, 10, 3, -1},               // one past the last entry
        {10, M::RoofMulti, 10, 3, -1},
        {10, M::OutdoorEstimate, 10, 7, -1},
        {999, M::OutdoorDetailed, 10, 7, -1},
        {-2, M::RoofSingle, 10, 3, -1},
        {4, M::RoofSingle, 4, 3, -1},                 // the mode's entry is the last one
        {7, M::OutdoorEstimate, 7, std::nullopt, -1}, // too short for the mode's entry as well
        {0, M::RoofSingle, 0, std::nullopt, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.stored) + " of " + std::to_string(r.listSize) + " in mode " +
                     std::to_string(static_cast<int>(r.mode)));
        app::StoredSettings s;
        s.pipeIndex = r.stored;
        s.formulaIndex = r.stored;
        EXPECT_EQ(app::restoredPipeIndex(s, r.mode, r.listSize), r.pipe);
        EXPECT_EQ(app::restoredFormulaIndex(s, r.listSize), r.formula);
    }
}
