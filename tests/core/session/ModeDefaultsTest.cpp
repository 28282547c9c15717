// Mode defaults, captions and the names the input checks use.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "calc/ModeDefaults.h"

using namespace pluvora::calc;
using F = InputField;

TEST(ModeDefaults, EditTextsPerMode) {
    struct Row {
        CalcMode mode;
        const char *P, *t, *psi, *slope, *hanging, *n, *k, *width, *rough;
    };
    // nullptr: the mode leaves the edit as it was (here: the initial text).
    const Row rows[] = {
        {CalcMode::RoofSingle, "5", "5", "1.00", "10.0", "", "1", "1.0", "0.40", "0.013"},
        {CalcMode::RoofMulti, "5", "5", "1.00", "10.0", "10.0", "1", "1.0", "0.40", "0.013"},
        {CalcMode::OutdoorEstimate, "3", "20", "0.65", "5.0", "", "1", "", "0.40", "0.013"},
        {CalcMode::OutdoorDetailed, "3", "10", "0.65", "3.0", "", "", "", "0.40", "0.013"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(modeCaption(r.mode));
        InputTexts t = defaultInputTexts(r.mode);
        EXPECT_EQ(t[F::RepeatYear], r.P);
        EXPECT_EQ(t[F::StormTime], r.t);
        EXPECT_EQ(t[F::RunoffCoefficient], r.psi);
        EXPECT_EQ(t[F::HengGuanPoDu], r.slope);
        EXPECT_EQ(t[F::XuanDiaoGuanPoDu], r.hanging);
        EXPECT_EQ(t[F::PipeNum], r.n);
        EXPECT_EQ(t[F::FlowK], r.k);
        EXPECT_EQ(t[F::GouKuan], r.width);
        EXPECT_EQ(t[F::GouCuCaoXiShu], r.rough);
        EXPECT_EQ(t[F::FlowArea], "");
        EXPECT_EQ(t[F::BianPoXiShu], "2.0");
    }
}

TEST(ModeDefaults, ModeChangeKeepsAreaSideSlopeAndUnlistedEdits) {
    InputTexts t = defaultInputTexts(CalcMode::RoofMulti);
    t[F::FlowArea] = "1234";
    t[F::BianPoXiShu] = "1.5";
    t[F::GouCuCaoXiShu] = "0.02";
    applyModeDefaults(CalcMode::RoofSingle, t);
    EXPECT_EQ(t[F::FlowArea], "1234");
    EXPECT_EQ(t[F::BianPoXiShu], "1.5");
    EXPECT_EQ(t[F::XuanDiaoGuanPoDu], "10.0");  // mode 1 does not touch it
    EXPECT_EQ(t[F::GouCuCaoXiShu], "0.02");
    applyModeDefaults(CalcMode::OutdoorEstimate, t);
    EXPECT_EQ(t[F::GouCuCaoXiShu], "0.013");
    EXPECT_EQ(t[F::FlowK], "1.0");  // mode 3 leaves k alone
}

TEST(ModeDefaults, ChannelEntriesAreAddedOnceAndRemovedAgain) {
    std::vector<std::string> list = {"a", "b", "c", "d", "e", "f", "g", "h"};
    adjustChannelEntries(CalcMode::OutdoorEstimate, list);
    adjustChannelEntries(CalcMode::OutdoorDetailed, list);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[8], "矩形明沟");
    EXPECT_EQ(list[9], "梯形明沟");
    adjustChannelEntries(CalcMode::RoofSingle, list);
    EXPECT_EQ(list.size(), 8u);
    EXPECT_EQ(list.back(), "h");
    adjustChannelEntries(CalcMode::RoofMulti, list);
    EXPECT_EQ(list.size(), 8u);
}

TEST(ModeDefaults, MaterialIndexNeedsLongEnoughList) {
    EXPECT_EQ(modeMaterialIndex(CalcMode::RoofSingle, 4), 3u);
    EXPECT_EQ(modeMaterialIndex(CalcMode::RoofSingle, 3), std::nullopt);
    EXPECT_EQ(modeMaterialIndex(CalcMode::OutdoorEstimate, 8), 7u);
    EXPECT_EQ(modeMaterialIndex(CalcMode::OutdoorDetailed, 7), std::nullopt);
}

TEST(ModeDefaults, CheckNamesFollowModeAndMaterial) {
    struct Row {
        CalcMode mode;
        const char* material;
        F field;
        const char* name;
    };
    const Row rows[] = {
        {CalcMode::RoofSingle, "塑料管", F::StormTime, "[降雨历时t(分钟)]"},
        {CalcMode::OutdoorDetailed, "塑料管", F::StormTime, "[地面集水t1(分钟)]"},
        {CalcMode::RoofSingle, "塑料管", F::HengGuanPoDu, "[排出管坡度(‰)]"},
        {CalcMode::RoofMulti, "塑料管", F::HengGuanPoDu, "[排出管坡度(‰)]"},
        {CalcMode::OutdoorEstimate, "塑料管", F::HengGuanPoDu, "[坡度(‰)]"},
        {CalcMode::OutdoorEstimate, "矩形明沟", F::HengGuanPoDu, "[明沟坡度(‰)]"},
        {CalcMode::OutdoorDetailed, "塑料管", F::HengGuanPoDu, "[默认坡度(‰)]"},
        {CalcMode::OutdoorDetailed, "梯形明沟", F::HengGuanPoDu, "[明沟坡度(‰)]"},
        {CalcMode::OutdoorEstimate, "梯形明沟", F::PipeNum, "[管道数量]"},
        {CalcMode::RoofSingle, "塑料管", F::RepeatYear, "[重现期P]"},
        {CalcMode::RoofSingle, "塑料管", F::FlowArea, "[汇水面积F]"},
        {CalcMode::RoofSingle, "塑料管", F::RunoffCoefficient, "[综合径流系数ψ]"},
        {CalcMode::RoofMulti, "塑料管", F::XuanDiaoGuanPoDu, "[悬吊管坡度]"},
        {CalcMode::RoofSingle, "塑料管", F::FlowK, "[流量校正系数k]"},
        {CalcMode::OutdoorEstimate, "矩形明沟", F::GouKuan, "[明沟宽度]"},
        {CalcMode::OutdoorEstimate, "矩形明沟", F::GouCuCaoXiShu, "[明沟粗糙系数]"},
        {CalcMode::OutdoorEstimate, "梯形明沟", F::BianPoXiShu, "[边坡系数]"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(modeCaption(r.mode)) + " " + r.material + " " + editName(r.field));
        EXPECT_EQ(fieldCheckName(r.mode, r.material, r.field), r.name);
    }
    EXPECT_EQ(fieldCaption(CalcMode::OutdoorEstimate, "梯形明沟", F::PipeNum), "明沟数量n：");
    EXPECT_EQ(materialCaption(CalcMode::OutdoorDetailed), "默认管道材质：");
}

TEST(ModeDefaults, ShownFields) {
    EXPECT_FALSE(fieldShown(CalcMode::RoofSingle, "塑料管", F::XuanDiaoGuanPoDu));
    EXPECT_TRUE(fieldShown(CalcMode::RoofMulti, "塑料管", F::XuanDiaoGuanPoDu));
    EXPECT_FALSE(fieldShown(CalcMode::OutdoorEstimate, "塑料管", F::FlowK));
    EXPECT_FALSE(fieldShown(CalcMode::OutdoorDetailed, "塑料管", F::FlowArea));
    EXPECT_TRUE(fieldShown(CalcMode::OutdoorEstimate, "矩形明沟", F::GouKuan));
    EXPECT_FALSE(fieldShown(CalcMode::OutdoorEstimate, "矩形明沟", F::BianPoXiShu));
    EXPECT_TRUE(fieldShown(CalcMode::OutdoorDetailed, "梯形明沟", F::BianPoXiShu));
    EXPECT_FALSE(fieldShown(CalcMode::OutdoorEstimate, "塑料管", F::GouCuCaoXiShu));
}

// The input rows name distinct controls, settings keys and options, so no two rows can be
// mixed up by a window, the settings file or the command line.
TEST(InputRows, NamesKeysAndOptionsAreDistinct) {
    std::set<std::string> edits, buttons, keys, options;
    int keyed = 0;
    for (const InputRow& row : inputRows()) {
        SCOPED_TRACE(row.editName);
        EXPECT_TRUE(edits.insert(row.editName).second);
        EXPECT_TRUE(buttons.insert(row.buttonName).second);
        EXPECT_TRUE(options.insert(row.cliOption).second);
        if (row.settingsKey) {
            ++keyed;
            EXPECT_TRUE(keys.insert(row.settingsKey).second);
        }
        EXPECT_EQ(&inputRow(row.field), &row);
    }
    EXPECT_EQ(keyed, 10);  // all but the side slope
    EXPECT_EQ(inputRow(F::BianPoXiShu).settingsKey, nullptr);
}

TEST(InputRows, CommandLineOptionsFindTheirRows) {
    const struct {
        const char* option;
        std::optional<F> field;
    } rows[] = {
        {"P", F::RepeatYear},        {"t", F::StormTime},       {"area", F::FlowArea},
        {"psi", F::RunoffCoefficient}, {"pipes", F::PipeNum},   {"slope", F::HengGuanPoDu},
        {"hanging-slope", F::XuanDiaoGuanPoDu}, {"k", F::FlowK}, {"width", F::GouKuan},
        {"roughness", F::GouCuCaoXiShu}, {"side-slope", F::BianPoXiShu},
        {"p", std::nullopt},         {"--P", std::nullopt},     {"", std::nullopt},   {"slope ", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string("\"") + r.option + "\"");
        const InputRow* row = inputRowForCliOption(r.option);
        ASSERT_EQ(row != nullptr, r.field.has_value());
        if (row) {
            EXPECT_EQ(row->field, *r.field);
        }
    }
}

// A fresh window: the channel width, roughness and side slope have texts, the rest are empty.
TEST(InputRows, InitialTexts) {
    const InputTexts t = initialInputTexts();
    for (const InputRow& row : inputRows()) {
        SCOPED_TRACE(row.editName);
        const char* expected = row.field == F::GouKuan         ? "0.40"
                               : row.field == F::GouCuCaoXiShu ? "0.013"
                               : row.field == F::BianPoXiShu   ? "2.0"
                                                               : "";
        EXPECT_EQ(t[row.field], expected);
    }
}
