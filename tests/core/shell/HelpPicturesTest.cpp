// The help pictures behind the caption buttons, their figures of the standard, their window,
// and the About box's lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/HelpPictures.h"
#include "app/HelpPicturesStandard.h"
#include "calc/ModeDefaults.h"
#include "platform/Resources.h"

using pluvora::app::PixelPoint;
using pluvora::app::PixelSize;

TEST(HelpPicture, EachCaptionButtonOpensItsPicture) {
    struct Case {
        const char* button;
        int tag;
        PixelSize size;
    };
    const std::vector<Case> cases = {
        {"btn_RepeatYear", 1, {426, 309}},      {"btn_StormTime", 2, {385, 231}},
        {"btn_FlowK", 3, {409, 55}},            {"btn_FlowArea", 4, {370, 141}},
        {"btn_RunoffCoefficient", 5, {395, 272}}, {"btn_CalcAreaNum", 6, {362, 39}},
        {"btn_HengGuanPoDu", 7, {446, 517}},    {"btn_XuanDiaoGuanPoDu", 7, {446, 517}},
        {"btn_Pipe", 8, {409, 192}},            {"btn_BianPoXiShu", 9, {384, 275}},
        // The channel's width and roughness have no picture.
        {"btn_GouKuan", 0, {}},                 {"btn_GouCuCaoXiShu", 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pluvora::app::helpPictureTag(c.button), c.tag) << c.button;
        if (const auto* p = pluvora::app::helpPicture(c.tag)) {
            EXPECT_EQ(p->size, c.size) << c.button;
            EXPECT_EQ(p->tag, c.tag);
        } else {
            EXPECT_EQ(c.tag, 0) << c.button;
        }
    }
    EXPECT_EQ(pluvora::app::helpPicture(0), nullptr);
    EXPECT_EQ(pluvora::app::helpPicture(10), nullptr);
}

TEST(HelpPicture, EveryInputRowButtonIsKnown) {
    // The buttons of the main window's rows are named by the row table; a renamed button
    // would lose its picture without this check.
    int withPicture = 0;
    for (const auto& row : pluvora::calc::inputRows()) withPicture += pluvora::app::helpPictureTag(row.buttonName) != 0;
    EXPECT_EQ(withPicture, 9);  // eleven rows, of which width and roughness have none
}

namespace {
// Width and height from a PNG's header chunk.
PixelSize pngSize(std::string_view png) {
    auto be32 = [&](std::size_t at) {
        return static_cast<int>((std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
                                (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3])));
    };
    if (png.size() < 24 || png.substr(1, 3) != "PNG" || png.substr(12, 4) != "IHDR") return {};
    return {be32(16), be32(20)};
}
}  // namespace

TEST(HelpPicture, TheEmbeddedPicturesHaveTheirSizes) {
    for (const auto& p : pluvora::app::helpPictures()) {
        const std::string_view bytes = pluvora::platform::resource(p.resource);
        ASSERT_FALSE(bytes.empty()) << p.resource;
        EXPECT_EQ(pngSize(bytes), p.size) << p.resource;
    }
}

TEST(HelpWindow, TitleIsTheCaptionWithoutItsColon) {
    EXPECT_EQ(pluvora::app::helpWindowTitle("重现期P(年)："), "重现期P(年)");
    EXPECT_EQ(pluvora::app::helpWindowTitle("悬吊管坡度(‰)："), "悬吊管坡度(‰)");
    EXPECT_EQ(pluvora::app::helpWindowTitle("汇水面积F(m²)："), "汇水面积F(m²)");
    EXPECT_EQ(pluvora::app::helpWindowTitle("k:"), "k");  // an ASCII colon is a character too
    EXPECT_EQ(pluvora::app::helpWindowTitle("："), "");
    EXPECT_EQ(pluvora::app::helpWindowTitle(""), "");
}

TEST(HelpWindow, CentredOverTheMainWindowWithWholeNumberHalves) {
    // (467 - 426) / 2 = 20 (20.5 cut), (650 - 309) / 2 = 170 (170.5 cut)
    EXPECT_EQ(pluvora::app::centredOver({100, 40}, {467, 650}, {426, 309}), (PixelPoint{120, 210}));
    // A picture wider than the main window reaches out to the left.
    EXPECT_EQ(pluvora::app::centredOver({0, 0}, {300, 300}, {446, 517}), (PixelPoint{-73, -108}));
}

TEST(About, LinesCarryTheDatabaseFacts) {
    const auto lines = pluvora::app::aboutLines("2.16", "1050", "2018-10-11");
    EXPECT_EQ(lines.version, "版本：Ver2.16");
    EXPECT_EQ(lines.total, "公式总数：1050");
    EXPECT_EQ(lines.lastUpdate, "最后更新：2018-10-11");
}

// The figures of GB 50014-2021 the pictures show, as the clauses state them on the pages
// named (copied from the clause texts by hand), and the tables named without figures.
TEST(HelpPictureFigures, ConfirmedFiguresWithTheirClauses) {
    using pluvora::app::kStandardFigures;
    struct Expected {
        int tag;
        std::string_view item, rule, clause;
    };
    const std::vector<Expected> expected = {
        {1, "人口密集、内涝易发且经济条件较好的城镇", "应采用规定的设计重现期上限", "第4.1.3条第1款"},
        {1, "中心城区下穿立交道路", "按表4.1.3中“中心城区地下通道和下沉式广场等”执行", "第4.1.3条第4款"},
        {1, "非中心城区下穿立交道路", "不应小于10年", "第4.1.3条第4款"},
        {1, "高架道路", "不应小于5年", "第4.1.3条第4款"},
        {7, "雨水管道和合流管道", "应按满流计算", "第5.2.4条第2款"},
        {7, "雨水管道和合流管道（满流时）", "最小设计流速应为0.75m/s", "第5.2.7条第2款"},
        {7, "管道在坡度变陡处的管径", "由大变小不得超过2级，且不得小于相应条件下的最小管径", "第5.2.11条"},
    };
    ASSERT_EQ(kStandardFigures.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& f = kStandardFigures[i];
        SCOPED_TRACE(std::string(f.item));
        EXPECT_EQ(f.tag, expected[i].tag);
        EXPECT_EQ(f.item, expected[i].item);
        EXPECT_EQ(f.rule, expected[i].rule);
        EXPECT_EQ(f.clause, expected[i].clause);
        // Each figure names the page its clause was read from: 4.1 for chapter 4, 5.2 for 5.2.
        const std::string_view page = f.clause.substr(0, std::string_view("第4.").size()) == "第4."
                                          ? pluvora::app::kSourceDesignFlow
                                          : pluvora::app::kSourceHydraulics;
        EXPECT_EQ(f.source, page);
        EXPECT_EQ(f.source.rfind("http://", 0), 0u);
    }
    // The pictures of runoff coefficients (5) show no figure of the standard: none could be
    // read from a source.
    for (const auto& f : kStandardFigures) EXPECT_NE(f.tag, 5);
}

TEST(HelpPictureFigures, TablesNamedWithoutTheirFigures) {
    std::vector<std::tuple<int, std::string, std::string>> gaps;
    for (const auto& g : pluvora::app::kStandardGaps) gaps.emplace_back(g.tag, std::string(g.table), std::string(g.clause));
    EXPECT_EQ(gaps, (std::vector<std::tuple<int, std::string, std::string>>{
                        {1, "表4.1.3", "第4.1.3条"}, {5, "径流系数表", ""}, {7, "表5.2.10", "第5.2.10条"}}));
}
