// Golden reports of the calculation driver on the session fixture: the three estimate
// modes, pipes and channels, found and not found, the choice outcomes.
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "database/FormulaDatabase.h"
#include "calc/FormulaChoice.h"
#include "formula/FormulaCondition.h"
#include "text/Number.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "calc/PipeCatalogue.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

using namespace pluvora::calc;
using namespace pluvora::text;
using F = InputField;

namespace {

// The report's lines end in CR LF; the goldens below are written with "\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const char* const kFormulaSection =
    "计算过程：\n"
    "暴雨强度公式：\n"
    "      q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\n"
    "      公式出处：测试出处甲\n"
    "      适用地区：全市\n";

struct Case {
    CalcMode mode;
    const char* city;
    std::vector<std::pair<F, const char*>> inputs;
    int material;  // -1: the mode's default
    const char* golden;
};

CalcOutcome run(sessionfixture::Session& s, const Case& r) {
    for (auto& [field, text] : r.inputs) s.request.inputs[field] = text;
    if (r.material >= 0) s.useMaterial(r.material);
    return s.calc();
}

}  // namespace

TEST(Report, GoldenEstimateReports) {
    const std::string head = kFormulaSection;
    const Case runs[] = {
        // Mode 1, default material (index 3): riser from the table, discharge pipe full.
        {CalcMode::RoofSingle, "普通市", {{F::FlowArea, "500"}}, -1,
         "其中：\n"
         "        重现期 P = 5年            降雨历时 t = 5分钟\n"
         "        汇水面积 F = 500m2    综合径流系数ψ = 1 \n"
         "        坡度 = 10‰          管道数量 n = 1\n"
         "        按内径计算 = 是\n"
         "        管道材质 = 排水塑料管\n"
         "        流量校正系数 k = 1\n"
         "\n"
         "[流量计算]\n"
         "        暴雨强度 q = 508.663(L/S.ha) = 183(mm/H)\n"
         "      总雨水流量Q = K*ψ*q*F/10000\n"
         "      = 1*1*508.663*500/10000 = 25.43(L/s)\n"
         "      单雨水管(沟)流量 = Q/n = 25.43/1 = 25.43(L/s)\n"
         "\n"
         "[立管计算]\n"
         "  最小管径 = dn160       排水能力 = 30(L/s)\n"
         "\n"
         "[排出管计算(充满度1.0)]\n"
         "  最小管径 = dn200       排水能力 = 40.17(L/s)    流速 = 1.45(m/s)\n"
         "\n"},
        // Mode 1, a material whose pipe type has no riser: the riser section shows the
        // "×" lines, the discharge pipe is still sized.
        {CalcMode::RoofSingle, "普通市", {{F::FlowArea, "500"}}, 5,
         "其中：\n"
         "        重现期 P = 5年            降雨历时 t = 5分钟\n"
         "        汇水面积 F = 500m2    综合径流系数ψ = 1 \n"
         "        坡度 = 10‰          管道数量 n = 1\n"
         "        按内径计算 = 是\n"
         "        管道材质 = 无立管材\n"
         "        流量校正系数 k = 1\n"
         "\n"
         "[流量计算]\n"
         "        暴雨强度 q = 508.663(L/S.ha) = 183(mm/H)\n"
         "      总雨水流量Q = K*ψ*q*F/10000\n"
         "      = 1*1*508.663*500/10000 = 25.43(L/s)\n"
         "      单雨水管(沟)流量 = Q/n = 25.43/1 = 25.43(L/s)\n"
         "\n"
         "[立管计算]\n"
         "  × 雨水流量超出立管最大管径排水能力！！\n"
         "  × 请增加管道数量或减少汇水面积\n"
         "\n"
         "[排出管计算(充满度1.0)]\n"
         "  最小管径 = d300        排水能力 = 96.7(L/s)     流速 = 1.37(m/s)\n"
         "\n"},
        // Mode 2: the hanging pipe at fill 0.8 needs dn200 where the discharge pipe at
        // fill 1.0 on the same slope takes dn160.
        {CalcMode::RoofMulti, "普通市", {{F::FlowArea, "430"}}, -1,
         "其中：\n"
         "        重现期 P = 5年            降雨历时 t = 5分钟\n"
         "        汇水面积 F = 430m2    综合径流系数ψ = 1 \n"
         "        坡度 = 10‰          管道数量 n = 1\n"
         "        按内径计算 = 是\n"
         "        管道材质 = 排水塑料管\n"
         "        流量校正系数 k = 1\n"
         "      悬吊管坡度 = 10‰\n"
         "\n"
         "[流量计算]\n"
         "        暴雨强度 q = 508.663(L/S.ha) = 183(mm/H)\n"
         "      总雨水流量Q = K*ψ*q*F/10000\n"
         "      = 1*1*508.663*430/10000 = 21.87(L/s)\n"
         "      单雨水管(沟)流量 = Q/n = 21.87/1 = 21.87(L/s)\n"
         "\n"
         "[悬吊管计算(充满度0.8)]\n"
         "  最小管径 = dn200       排水能力 = 39.26(L/s)    流速 = 1.65(m/s)\n"
         "\n"
         "[立管计算]\n"
         "  最小管径 = dn160       排水能力 = 30(L/s)\n"
         "\n"
         "[排出管计算(充满度1.0)]\n"
         "  最小管径 = dn160       排水能力 = 22(L/s)       流速 = 1.24(m/s)\n"
         "\n"},
        // Mode 2 with a flow nothing carries: three "×" sections, the hanging pipe's
        // ending in one "！".
        {CalcMode::RoofMulti, "普通市", {{F::FlowArea, "800"}, {F::PipeNum, "1"}}, -1,
         "其中：\n"
         "        重现期 P = 5年            降雨历时 t = 5分钟\n"
         "        汇水面积 F = 800m2    综合径流系数ψ = 1 \n"
         "        坡度 = 10‰          管道数量 n = 1\n"
         "        按内径计算 = 是\n"
         "        管道材质 = 排水塑料管\n"
         "        流量校正系数 k = 1\n"
         "      悬吊管坡度 = 10‰\n"
         "\n"
         "[流量计算]\n"
         "        暴雨强度 q = 508.663(L/S.ha) = 183(mm/H)\n"
         "      总雨水流量Q = K*ψ*q*F/10000\n"
         "      = 1*1*508.663*800/10000 = 40.69(L/s)\n"
         "      单雨水管(沟)流量 = Q/n = 40.69/1 = 40.69(L/s)\n"
         "\n"
         "[悬吊管计算(充满度0.8)]\n"
         "  × 雨水流量超出该管材最大管径排水能力！\n"
         "  × 请增加管道数量或减少汇水面积\n"
         "\n"
         "[立管计算]\n"
         "  × 雨水流量超出立管最大管径排水能力！！\n"
         "  × 请增加管道数量或减少汇水面积\n"
         "\n"
         "[排出管计算(充满度1.0)]\n"
         "  × 雨水流量超出该管材最大管径排水能力！！\n"
         "  × 请增加管道数量或减少汇水面积\n"
         "\n"},
        // Mode 3, default material (index 7), two pipes, k field ignored.
        {CalcMode::OutdoorEstimate, "普通市", {{F::FlowArea, "5000"}, {F::PipeNum, "2"}, {F::FlowK, "7"}}, -1,
         "其中：\n"
         "        重现期 P = 3年            降雨历时 t = 20分钟\n"
         "        汇水面积 F = 5000m2    综合径流系数ψ = 0.65 \n"
         "        坡度 = 5‰          管道数量 n = 2\n"
         "        按内径计算 = 是\n"
         "        管道材质 = 混凝土管\n"
         "        流量校正系数 k = 1\n"
         "\n"
         "[流量计算]\n"
         "        暴雨强度 q = 260.941(L/S.ha) = 94(mm/H)\n"
         "      总雨水流量Q = K*ψ*q*F/10000\n"
         "      = 1*0.65*260.941*5000/10000 = 84.81(L/s)\n"
         "      单雨水管(沟)流量 = Q/n = 84.81/2 = 42.4(L/s)\n"
         "\n"
         "[管道计算(充满度1.0)]\n"
         "  最小管径 = d300        排水能力 = 68.38(L/s)    流速 = 0.97(m/s)\n"
         "\n"},
        // Mode 3, rectangular channel (entry 8): its side slope is 0 whatever the edit says.
        {CalcMode::OutdoorEstimate, "普通市", {{F::FlowArea, "5000"}, {F::BianPoXiShu, "2"}}, 8,
         "其中：\n"
         "        重现期 P = 3年                  降雨历时 t = 20分钟\n"
         "        汇水面积 F = 5000m2          综合径流系数ψ = 0.65 \n"
         "        明沟坡度 = 5‰                明沟数量 n = 1\n"
         "        管道材质 = 矩形明沟          明沟宽度 = 0.4m\n"
         "        粗糙系数 = 0.013\n"
         "\n"
         "[流量计算]\n"
         "        暴雨强度 q = 260.941(L/S.ha) = 94(mm/H)\n"
         "      总雨水流量Q = K*ψ*q*F/10000\n"
         "      = 1*0.65*260.941*5000/10000 = 84.81(L/s)\n"
         "      单雨水管(沟)流量 = Q/n = 84.81/1 = 84.81(L/s)\n"
         "\n"
         "[明沟计算]\n"
         "    明沟水深 = 0.186(m)      排水能力 = 85.07(L/s)\n"
         "    流速 = 1.14(m/s)\n"
         "\n"},
        // Mode 3, trapezoidal channel (entry 9).
        {CalcMode::OutdoorEstimate, "普通市", {{F::FlowArea, "5000"}, {F::BianPoXiShu, "2.0"}}, 9,
         "其中：\n"
         "        重现期 P = 3年                  降雨历时 t = 20分钟\n"
         "        汇水面积 F = 5000m2          综合径流系数ψ = 0.65 \n"
         "        明沟坡度 = 5‰                明沟数量 n = 1\n"
         "        管道材质 = 梯形明沟          明沟宽度 = 0.4m\n"
         "        粗糙系数 = 0.013              边坡系数 = 2\n"
         "\n"
         "[流量计算]\n"
         "        暴雨强度 q = 260.941(L/S.ha) = 94(mm/H)\n"
         "      总雨水流量Q = K*ψ*q*F/10000\n"
         "      = 1*0.65*260.941*5000/10000 = 84.81(L/s)\n"
         "      单雨水管(沟)流量 = Q/n = 84.81/1 = 84.81(L/s)\n"
         "\n"
         "[明沟计算]\n"
         "    明沟水深 = 0.125(m)      排水能力 = 85.25(L/s)\n"
         "    流速 = 1.05(m/s)\n"
         "\n"},
    };
    for (const auto& r : runs) {
        sessionfixture::Session s(r.mode, "测试省", r.city);
        CalcOutcome result = run(s, r);
        SCOPED_TRACE(std::string(modeCaption(r.mode)) + " " + s->selectedMaterial());
        ASSERT_EQ(result.status, CalcStatus::Done) << result.errorMessage;
        EXPECT_EQ(result.report, crlf(head + r.golden));
        EXPECT_EQ(result.report, s->report());
        EXPECT_TRUE(result.display.partsVisible);
    }
}

TEST(Report, ChannelFieldsAndStatus) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "普通市");
    s.request.inputs[F::FlowArea] = "5000";
    s.useMaterial(8);
    ASSERT_EQ(s.calc().status, CalcStatus::Done);
    const TAllData& d = s->data();
    EXPECT_EQ(d.A_明沟边坡系数, 0);
    EXPECT_NEAR(d.A_明沟水深_m, 0.186, 1e-9);
    EXPECT_TRUE(d.A_横管状态);

    // A channel 1 mm wide on an almost flat slope would need more than 1000 m of water:
    // the depth search fails and the channel section shows the "×" lines.
    s.request.inputs[F::HengGuanPoDu] = "0.0000000000001";
    s.request.inputs[F::GouKuan] = "0.001";
    auto r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done);
    EXPECT_NE(r.report.find("[明沟计算]\r\n  × 雨水流量超出该管材最大管径排水能力！！\r\n"
                            "  × 请增加管道数量或减少汇水面积\r\n\r\n"),
              std::string::npos);
    EXPECT_FALSE(s->data().A_横管状态);
    EXPECT_EQ(s->data().A_明沟水深_m, 0);
}

TEST(Report, ChoiceByConditionWithIntervalVariables) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "条件市");
    s.request.inputs[F::RepeatYear] = "5";
    s.request.inputs[F::StormTime] = "10";
    s.request.inputs[F::FlowArea] = "5000";
    auto r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    EXPECT_EQ(r.report, crlf("计算过程：\n"
                             "区间变量计算：\n"
                             "      167A = 1800 = 1800\n"
                             "      c = 0.8 = 0.8\n"
                             "      b = 12.8P^0.231 = 18.56402\n"
                             "      n = 0.72 = 0.72\n"
                             "暴雨强度公式：\n"
                             "      q=1800(1+0.8lgP)/(t+18.56402)^0.72 (L/s.ha)\n"
                             "      公式出处：测试出处乙\n"
                             "      适用条件：中重现期\n"
                             "其中：\n"
                             "        重现期 P = 5年            降雨历时 t = 10分钟\n"
                             "        汇水面积 F = 5000m2    综合径流系数ψ = 0.65 \n"
                             "        坡度 = 5‰          管道数量 n = 1\n"
                             "        按内径计算 = 是\n"
                             "        管道材质 = 混凝土管\n"
                             "        流量校正系数 k = 1\n"
                             "\n"
                             "[流量计算]\n"
                             "        暴雨强度 q = 251.176(L/S.ha) = 90(mm/H)\n"
                             "      总雨水流量Q = K*ψ*q*F/10000\n"
                             "      = 1*0.65*251.176*5000/10000 = 81.63(L/s)\n"
                             "      单雨水管(沟)流量 = Q/n = 81.63/1 = 81.63(L/s)\n"
                             "\n"
                             "[管道计算(充满度1.0)]\n"
                             "  最小管径 = d400        排水能力 = 147.26(L/s)   流速 = 1.17(m/s)\n"
                             "\n"));
    EXPECT_EQ(r.selectedEntry, 1);
    // The computed coefficients live in the working copy; the list's record is untouched.
    EXPECT_EQ(s->currentFormula(), &s->workingCopy());
    EXPECT_EQ(s->cityFormulas()[1].b, "12.8P^0.231");
}

TEST(Report, ConditionOutcomes) {
    struct Row {
        const char* P;
        const char* t;
        int entry;            // selected entry after the choice
        const char* entryText;
    };
    const Row rows[] = {
        {"1", "10", 0, "公式一 低重现期"},
        {"2", "10", 1, "公式二 中重现期"},
        {"10", "10", 1, "公式二 中重现期"},
        {"1", "4", 0, "公式一 低重现期"},   // both 1 and 3 hold: the earlier wins
        {"12", "4", 2, "公式三 短历时"},
        {"12", "10", 3, "没有对应的公式"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("P=") + row.P + " t=" + row.t);
        sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "条件市");
        s.request.inputs[F::RepeatYear] = row.P;
        s.request.inputs[F::StormTime] = row.t;
        s.request.inputs[F::FlowArea] = "100";
        auto r = s.calc();
        const bool none = std::string(row.entryText) == "没有对应的公式";
        ASSERT_EQ(r.status, none ? CalcStatus::NoFormula : CalcStatus::Done) << r.errorMessage;
        EXPECT_EQ(r.selectedEntry, row.entry);
        EXPECT_EQ(r.selectedEntryText(), row.entryText);
    }
}

TEST(Report, NoFormulaLeavesResultEmptyAndHidesDisplay) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "条件市");
    ASSERT_EQ(s->formulaEntries().back().text, "临时");
    s.request.inputs[F::RepeatYear] = "20";
    s.request.inputs[F::FlowArea] = "100";
    auto r = s.calc();
    EXPECT_EQ(r.status, CalcStatus::NoFormula);
    EXPECT_EQ(r.report, "没有对应的公式\r\n");
    EXPECT_EQ(r.entries.back().text, "没有对应的公式");
    EXPECT_EQ(r.selectedEntry, static_cast<int>(r.entries.size()) - 1);
    EXPECT_FALSE(r.display.partsVisible);
    EXPECT_EQ(r.display.caption, "没有对应的公式");
    EXPECT_EQ(r.displayFormula, "");
    EXPECT_EQ(s->currentFormula(), nullptr);

    // The next run that finds a formula shows the display again.
    s.request.inputs[F::RepeatYear] = "5";
    r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done);
    EXPECT_TRUE(r.display.partsVisible);
    EXPECT_EQ(r.display.caption, "");
    // The last entry keeps its text until a choice rewrites it; the chosen entry is selected.
    EXPECT_EQ(r.entries.back().text, "没有对应的公式");
    EXPECT_EQ(r.selectedEntryText(), "公式二 中重现期");
}

TEST(Report, MainFormulaOnlyUsesThePickedFormula) {
    sessionfixture::Session s(CalcMode::RoofSingle, "测试省", "条件市");
    s.request.mainFormulaOnly = true;
    s.request.inputs[F::RepeatYear] = "20";  // no condition holds for P = 20
    s.request.inputs[F::FlowArea] = "100";
    s.request.formulaEntry = 0;
    auto r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done);
    EXPECT_NE(r.report.find("q=1500(1+0.7lgP)/(t+10)^0.7 (L/s.ha)"), std::string::npos);
    EXPECT_NE(r.report.find("适用条件：低重现期\r\n"), std::string::npos);
}

// A return period the formula was not stated for is computed, and the report says so in a
// line of its own right after the choice lines: the picked formula's condition that P and
// t do not keep, or an interpolation that reaches beyond the formulas' return periods (the
// fixture's 插值市 has P = 2, 3, 5). At the stated limits themselves nothing is added.
TEST(Report, ReturnPeriodOutsideTheStatedRangeIsComputedWithANote) {
    struct Row {
        const char* city;
        bool mainOnly;
        int entry;
        const char* P;
        const char* note;  // "" : no note
    };
    const Row rows[] = {
        // 条件市, picked with 总公式优先: 公式一 "P<2", 公式二 "P≥2|P≤10"; t = 10 throughout.
        {"条件市", true, 0, "20", "注：重现期P=20年、降雨历时t=10分钟不符合所选公式的适用条件“P<2”，结果仅供参考"},
        {"条件市", true, 0, "2", "注：重现期P=2年、降雨历时t=10分钟不符合所选公式的适用条件“P<2”，结果仅供参考"},
        {"条件市", true, 0, "1.99", ""},
        {"条件市", true, 1, "10", ""},
        {"条件市", true, 1, "10.01", "注：重现期P=10.01年、降雨历时t=10分钟不符合所选公式的适用条件“P≥2|P≤10”，结果仅供参考"},
        {"条件市", true, 1, "1.99", "注：重现期P=1.99年、降雨历时t=10分钟不符合所选公式的适用条件“P≥2|P≤10”，结果仅供参考"},
        // 普通市 (no automatic choice): 公式二 "P≥1"; 公式一 states nothing.
        {"普通市", false, 1, "0.5", "注：重现期P=0.5年、降雨历时t=10分钟不符合所选公式的适用条件“P≥1”，结果仅供参考"},
        {"普通市", false, 1, "1", ""},
        {"普通市", false, 0, "1e20", ""},
        // 插值市: between 2 and 5 no note; beyond either end the note.
        {"插值市", false, 0, "4", ""},
        {"插值市", false, 0, "1", "注：重现期P=1年在各公式的重现期2～5年之外，由两端的公式外推，结果仅供参考"},
        {"插值市", false, 0, "10", "注：重现期P=10年在各公式的重现期2～5年之外，由两端的公式外推，结果仅供参考"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.city) + " P=" + row.P);
        sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", row.city);
        s.request.mainFormulaOnly = row.mainOnly;
        s.request.formulaEntry = row.entry;
        s.request.inputs[F::RepeatYear] = row.P;
        s.request.inputs[F::StormTime] = "10";
        s.request.inputs[F::FlowArea] = "100";
        const auto r = s.calc();
        ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
        const std::string head = r.report.substr(0, r.report.find("暴雨强度公式："));
        if (*row.note) {
            EXPECT_NE(head.find(std::string(row.note) + "\r\n"), std::string::npos) << head;
        } else {
            EXPECT_EQ(r.report.find("注："), std::string::npos) << r.report;
        }
    }
}

TEST(Report, Interpolation) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "插值市");
    s.request.inputs[F::RepeatYear] = "4";
    s.request.inputs[F::StormTime] = "10";
    s.request.inputs[F::FlowArea] = "5000";
    auto r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    EXPECT_EQ(r.report, crlf("计算过程：\n"
                             "公式重现期没有符合要求的，用插值法确定公式\n"
                             "暴雨强度公式：\n"
                             "      q=1400(1+0.5lgP)/(t+14)^0.8 (L/s.ha)\n"
                             "      公式出处：测试出处丙\n"
                             "      适用条件：P=4\n"
                             "其中：\n"
                             "        重现期 P = 4年            降雨历时 t = 10分钟\n"
                             "        汇水面积 F = 5000m2    综合径流系数ψ = 0.65 \n"
                             "        坡度 = 5‰          管道数量 n = 1\n"
                             "        按内径计算 = 是\n"
                             "        管道材质 = 混凝土管\n"
                             "        流量校正系数 k = 1\n"
                             "\n"
                             "[流量计算]\n"
                             "        暴雨强度 q = 143.3(L/S.ha) = 52(mm/H)\n"
                             "      总雨水流量Q = K*ψ*q*F/10000\n"
                             "      = 1*0.65*143.3*5000/10000 = 46.57(L/s)\n"
                             "      单雨水管(沟)流量 = Q/n = 46.57/1 = 46.57(L/s)\n"
                             "\n"
                             "[管道计算(充满度1.0)]\n"
                             "  最小管径 = d300        排水能力 = 68.38(L/s)    流速 = 0.97(m/s)\n"
                             "\n"));
    EXPECT_EQ(r.selectedEntryText(), "插值法公式 P=4");
}

TEST(Report, InterpolationPairs) {
    struct Row {
        const char* P;
        const char *a1, *b, *n, *c, *entry;
    };
    const Row rows[] = {
        {"2.5", "1100", "11", "0.65", "0.5", "插值法公式 P=2.5"},  // between P=2 and P=3
        {"1", "800", "8", "0.5", "0.5", "插值法公式 P=1"},         // below: from P=2 and P=3
        {"10", "2600", "26", "1.4", "0.5", "插值法公式 P=10"},     // above: from P=3 and P=5
        {"4.4", "1480", "14.8", "0.84", "0.5", "插值法公式 P=4.4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.P);
        sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "插值市");
        s.request.inputs[F::RepeatYear] = row.P;
        s.request.inputs[F::FlowArea] = "100";
        const auto r = s.calc();
        ASSERT_EQ(r.status, CalcStatus::Done);
        const TFormulaObject& w = s->workingCopy();
        ASSERT_EQ(s->currentFormula(), &w);
        EXPECT_EQ(w.a1, row.a1);
        EXPECT_EQ(w.b, row.b);
        EXPECT_EQ(w.n, row.n);
        EXPECT_EQ(w.c, row.c);
        EXPECT_EQ(w.A_condition, std::string("P=") + row.P);
        EXPECT_EQ(r.selectedEntryText(), row.entry);
    }
    // A P whose formula's condition holds takes that formula, no interpolation.
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "插值市");
    s.request.inputs[F::RepeatYear] = "3";
    s.request.inputs[F::FlowArea] = "100";
    auto r = s.calc();
    EXPECT_EQ(r.report.find("插值法"), std::string::npos);
    EXPECT_EQ(r.selectedEntryText(), "公式二 三年");
}

TEST(Report, DirectLookup) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "查表市");
    s.request.inputs[F::RepeatYear] = "5.7";  // queries repeatyear 5 and stormtime 10
    s.request.inputs[F::StormTime] = "10.9";
    s.request.inputs[F::FlowArea] = "5000";
    const TAllData before = s->data();
    auto r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    EXPECT_EQ(r.report, crlf("计算过程：\n"
                             "依据重现期P=5.7年，降雨历时t=10.9分钟进行数据库查询……\n"
                             "在数据库中查询到测试省-查表市暴雨强度：250 (L/s.ha)\n"
                             "数据出处：测试出处丁\n"
                             "适用地区：查表区\n"
                             // The looked-up intensity sizes the pipe as a formula's does:
                             // Q = 0.65·250·5000/10000 = 81.25 L/s; 混凝土管 (n 0.013) full at
                             // 5‰: d300 carries (1/0.013)·0.0707·0.075^(2/3)·0.0707 = 68.38 L/s,
                             // too little; d400 carries 0.1257·0.1^(2/3)·0.0707/0.013 = 147.26 L/s
                             // at 147.26/125.66 = 1.17 m/s.
                             "其中：\n"
                             "        重现期 P = 5.7年            降雨历时 t = 10.9分钟\n"
                             "        汇水面积 F = 5000m2    综合径流系数ψ = 0.65 \n"
                             "        坡度 = 5‰          管道数量 n = 1\n"
                             "        按内径计算 = 是\n"
                             "        管道材质 = 混凝土管\n"
                             "        流量校正系数 k = 1\n"
                             "\n"
                             "[流量计算]\n"
                             "        暴雨强度 q = 250(L/S.ha) = 90(mm/H)\n"
                             "      总雨水流量Q = K*ψ*q*F/10000\n"
                             "      = 1*0.65*250*5000/10000 = 81.25(L/s)\n"
                             "      单雨水管(沟)流量 = Q/n = 81.25/1 = 81.25(L/s)\n"
                             "\n"
                             "[管道计算(充满度1.0)]\n"
                             "  最小管径 = d400        排水能力 = 147.26(L/s)   流速 = 1.17(m/s)\n"
                             "\n"));
    EXPECT_EQ(r.selectedEntryText(), "直接查表");
    EXPECT_FALSE(r.display.partsVisible);
    EXPECT_EQ(r.display.caption, "q = 250 (L/s.ha)");
    EXPECT_NE(before.A_暴雨强度_LSha, 250);
    EXPECT_EQ(r.record.A_暴雨强度_LSha, 250);  // the record holds what the report shows
    EXPECT_EQ(r.record.A_横管管径, 400);
    EXPECT_TRUE(r.record.A_横管状态);
}

TEST(Report, DirectLookupUnitsAndRounding) {
    struct Row {
        const char* P;
        const char* caption;
        const char* qLine;
        const char* flowLine;
    };
    const Row rows[] = {
        // 166.6666 L/s·ha = 60 mm/h; 0.65·166.6666·5000/10000 = 54.17 L/s.
        {"2", "q = 166.6666 (L/s.ha)", "        暴雨强度 q = 166.667(L/S.ha) = 60(mm/H)\r\n",
         "      = 1*0.65*166.667*5000/10000 = 54.17(L/s)\r\n"},
        // 90 mm/h is 250 L/s·ha.
        {"3", "q = 250 (L/s.ha)", "        暴雨强度 q = 250(L/S.ha) = 90(mm/H)\r\n",
         "      = 1*0.65*250*5000/10000 = 81.25(L/s)\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.P);
        sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "查表市");
        s.request.inputs[F::RepeatYear] = row.P;
        s.request.inputs[F::StormTime] = "10";
        s.request.inputs[F::FlowArea] = "5000";
        auto r = s.calc();
        ASSERT_EQ(r.status, CalcStatus::Done);
        EXPECT_EQ(r.display.caption, row.caption);
        EXPECT_NE(r.report.find(row.qLine), std::string::npos);
        EXPECT_NE(r.report.find(row.flowLine), std::string::npos);
    }
}

TEST(Report, LookupMissFallsBackToConditions) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "查表市");
    s.request.inputs[F::RepeatYear] = "7";
    s.request.inputs[F::StormTime] = "10";
    s.request.inputs[F::FlowArea] = "5000";
    auto r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done);
    EXPECT_EQ(r.report.substr(0, r.report.find("其中：")),
              crlf("计算过程：\n"
                   "依据重现期P=7年，降雨历时t=10分钟进行数据库查询……\n"
                   "没有在数据库中查询到测试省-查表市对应暴雨强度,按公式计算\n"
                   "暴雨强度公式：\n"
                   "      q=2000(1+0.8lgP)/(t+10)^0.7 (L/s.ha)\n"
                   "      公式出处：测试出处丁\n"
                   "      适用地区：查表区\n"
                   "      适用条件：查表公式\n"));
    // And a P beyond every condition ends without a formula.
    s.request.inputs[F::RepeatYear] = "20";
    r = s.calc();
    EXPECT_EQ(r.status, CalcStatus::NoFormula);
    EXPECT_EQ(r.report, "没有对应的公式\r\n");
    EXPECT_EQ(r.selectedEntryText(), "没有对应的公式");
}

// 深圳(中部) publishes a formula per return period and no total formula. With
// "总公式优先" ticked the box gives way (with its warning) to the automatic choice, which
// looks P = 3, t = 20 up in the city's table; it does not compute the P = 1 formula for a
// P of 3. The table's value equals the city's own P = 3 formula, which the report also
// sizes the pipe with:
//   q = 5062.939 / (20 + 19.650)^0.757 = 5062.939 / 16.2127 = 312.272 L/s·ha
//   (the P = 1 formula would give 3785.222 / (20 + 16.306)^0.794 = 218.509).
TEST(Report, LookUpCityWithoutTotalFormulaKeepsTheAutomaticChoice) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    ASSERT_EQ(db->open().status, pluvora::database::OpenStatus::Ok);
    sessionfixture::TempFolder folder;
    CalcSession s(std::move(db));
    s.useProgramFolder(folder.path);
    CalcRequest request = s.defaultRequest(CalcMode::OutdoorEstimate);
    request.province = "广东";
    request.city = "深圳(中部)";
    request.mainFormulaOnly = true;
    request.inputs[F::RepeatYear] = "3";
    request.inputs[F::StormTime] = "20";
    request.inputs[F::FlowArea] = "10000";
    const CalcOutcome r = s.calculate(request);
    ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    EXPECT_FALSE(r.mainFormulaOnly);
    EXPECT_EQ(r.mainFormulaOnlyWarning, "广东-深圳(中部) 不包含总公式!\n总公式优先选项已取消！");
    EXPECT_EQ(r.selectedEntryText(), "直接查表");
    EXPECT_NEAR(r.record.A_暴雨强度_LSha, 312.272, 0.0005);
    EXPECT_NE(r.report.find("在数据库中查询到广东-深圳(中部)暴雨强度：312.272 (L/s.ha)\r\n"), std::string::npos);
    EXPECT_EQ(r.report.find("218.509"), std::string::npos);
}

// A look-up city sizes the conveyance with the intensity of its table in modes 1 to 3,
// as any other city does with its formula's: 深圳(中部), P = 5, t = 10, F = 10000 m²,
// ψ 0.65: q = 424.277 L/s·ha from the table, Q = 0.65 · 424.277 · 1 = 275.78 L/s; the
// pipe, channel and roof outlets are sized from that flow.
TEST(Report, LookUpCitySizesTheConveyanceInEveryEstimateMode) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    ASSERT_EQ(db->open().status, pluvora::database::OpenStatus::Ok);
    sessionfixture::TempFolder folder;
    CalcSession s(std::move(db));
    s.useProgramFolder(folder.path);
    struct Row {
        CalcMode mode;
        const char* material;  // nullptr: the mode's
        const char* section;
    };
    const Row rows[] = {
        {CalcMode::RoofSingle, nullptr, "[排出管计算(充满度1.0)]"},
        {CalcMode::RoofMulti, nullptr, "[悬吊管计算(充满度0.8)]"},
        {CalcMode::OutdoorEstimate, nullptr, "[管道计算(充满度1.0)]"},
        {CalcMode::OutdoorEstimate, "矩形明沟", "[明沟计算]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.section);
        CalcRequest request = s.defaultRequest(row.mode);
        request.province = "广东";
        request.city = "深圳(中部)";
        if (row.material) request.material = row.material;
        request.inputs[F::RepeatYear] = "5";
        request.inputs[F::StormTime] = "10";
        request.inputs[F::FlowArea] = "10000";
        request.inputs[F::RunoffCoefficient] = "0.65";
        request.inputs[F::PipeNum] = "1";
        request.inputs[F::FlowK] = "1";
        request.designChecks = true;
        const CalcOutcome r = s.calculate(request);
        ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
        EXPECT_EQ(r.selectedEntryText(), "直接查表");
        EXPECT_NE(r.report.find("暴雨强度 q = 424.277(L/S.ha)"), std::string::npos) << r.report;
        EXPECT_NE(r.report.find(std::string(row.section) + "\r\n"), std::string::npos) << r.report;
        EXPECT_NEAR(r.record.A_总雨水流量_ls, 275.78, 0.005);
        EXPECT_EQ(r.report.find("未进行管渠计算"), std::string::npos) << r.report;
    }
}

// The entry the outcome selects on the shipped data: the automatic choice's, or the last
// entry with the outcome's text.
TEST(Report, SelectedEntryOnTheShippedData) {
    struct Row {
        const char* province;
        const char* city;
        const char* P;
        const char* t;
        const char* entryStart;
        CalcStatus status;
    };
    const Row rows[] = {
        {"北京", "北京", "5", "5", "公式一", CalcStatus::Done},    // t ≤ 5 min
        {"北京", "北京", "5", "10", "公式二", CalcStatus::Done},   // t > 5 min
        {"广东", "广州(从化)", "10", "10", "公式五", CalcStatus::Done},
        {"广东", "深圳(西部)", "5", "10", "直接查表", CalcStatus::Done},
        {"四川", "成都", "1.5", "10", "没有对应的公式", CalcStatus::NoFormula},  // its formula is hidden
    };
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    ASSERT_EQ(db->open().status, pluvora::database::OpenStatus::Ok);
    sessionfixture::TempFolder folder;
    CalcSession s(std::move(db));
    s.useProgramFolder(folder.path);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.city) + " P=" + row.P + " t=" + row.t);
        CalcRequest request = s.defaultRequest(CalcMode::OutdoorEstimate);
        request.province = row.province;
        request.city = row.city;
        request.inputs[F::RepeatYear] = row.P;
        request.inputs[F::StormTime] = row.t;
        request.inputs[F::FlowArea] = "1000";
        const auto r = s.calculate(request);
        ASSERT_EQ(r.status, row.status) << r.errorMessage;
        EXPECT_TRUE(r.selectedEntryText().starts_with(row.entryStart)) << r.selectedEntryText();
    }
}

TEST(Report, LookupKeyIsTheWholeNumberWithinInt) {
    struct Row {
        double value;
        std::optional<int> key;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {5.7, 5},
        {10.9, 10},
        {0.5, 0},
        {2147483647.9, 2147483647},   // the largest int, fraction dropped
        {2147483648.0, std::nullopt}, // one past it
        {-2147483648.0, -2147483648}, // the smallest int
        {-2147483649.0, std::nullopt},
        {1e12, std::nullopt},
        {inf, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(lookupKey(row.value), row.key);
    }
}

TEST(Report, HugeReturnPeriodOrDurationFindsNoTableRow) {
    struct Row {
        const char* P;
        const char* t;
        CalcStatus status;  // after the fall-back to the conditions (P ≤ 10)
    };
    const Row rows[] = {
        {"1000000000000", "10", CalcStatus::NoFormula},
        {"5", "1000000000000", CalcStatus::Done},
        {"2147483648", "10", CalcStatus::NoFormula},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("P=") + row.P + " t=" + row.t);
        sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "查表市");
        s.request.inputs[F::RepeatYear] = row.P;
        s.request.inputs[F::StormTime] = row.t;
        s.request.inputs[F::FlowArea] = "5000";
        const auto r = s.calc();
        ASSERT_EQ(r.status, row.status) << r.errorMessage;
        EXPECT_NE(r.selectedEntryText(), "直接查表");
        EXPECT_FALSE(r.display.caption.starts_with("q = 999"));
        if (r.status == CalcStatus::Done) {
            EXPECT_NE(r.report.find("没有在数据库中查询到测试省-查表市对应暴雨强度,按公式计算\r\n"), std::string::npos);
        }
    }
}

TEST(Report, FlowsThatAreNoFiniteNumberEndTheCalculation) {
    struct Row {
        const char* city;
        const char* area;
        const char* psi;
        CalcStatus status;
        const char* message;
        const char* reportSoFar;
    };
    const Row rows[] = {
        // q·F = 404 L/s·ha · 1e308 m² overflows the flow.
        {"普通市", "1e308", "1", CalcStatus::Failed, "出错：浮点运算溢出（数值过大）（Floating point overflow）", "计算过程：\r\n"},
        // The direct look-up's flow overflows the same way (250 · 1e308); the look-up lines stay.
        {"查表市", "1e308", "1", CalcStatus::Failed, "出错：浮点运算溢出（数值过大）（Floating point overflow）",
         "计算过程：\r\n依据重现期P=5年，降雨历时t=10分钟进行数据库查询……\r\n"
         "在数据库中查询到测试省-查表市暴雨强度：250 (L/s.ha)\r\n数据出处：测试出处丁\r\n适用地区：查表区\r\n"},
        // A large but finite flow is computed.
        {"普通市", "1e300", "1", CalcStatus::Done, "", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.city) + " F=" + row.area);
        sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", row.city);
        s.request.inputs[F::RepeatYear] = "5";
        s.request.inputs[F::StormTime] = "10";
        s.request.inputs[F::FlowArea] = row.area;
        s.request.inputs[F::RunoffCoefficient] = row.psi;
        const auto r = s.calc();
        ASSERT_EQ(r.status, row.status);
        EXPECT_EQ(r.errorMessage, row.message);
        if (row.reportSoFar) {
            EXPECT_EQ(r.report, row.reportSoFar);
        }
        EXPECT_EQ(r.report.find("INF"), std::string::npos);
        if (row.status == CalcStatus::Done) {
            EXPECT_TRUE(std::isfinite(r.record.A_总雨水流量_ls));
        }
    }
}

TEST(Report, CalcTypeZeroGivesOnlyTheHeading) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "零类市");
    s.request.inputs[F::FlowArea] = "100";
    auto r = s.calc();
    EXPECT_EQ(r.status, CalcStatus::Done);
    EXPECT_EQ(r.report, "计算过程：\r\n");
}

TEST(Report, MalformedConditionEndsWithErrorAndReportSoFar) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "坏条件市");
    s.request.inputs[F::FlowArea] = "100";
    auto r = s.calc();
    EXPECT_EQ(r.status, CalcStatus::Failed);
    EXPECT_EQ(r.errorMessage, "出错：\"=120\" 不是有效的数值");
    EXPECT_EQ(r.report, "计算过程：\r\n");
}

TEST(Report, IntensityUnitsOfTheFormula) {
    // 普通市 formulas 2 (mm/min), 3 (mm/h) and 4 (no unit bits, taken as L/s·ha).
    struct Row {
        int entry;
        double value;  // the formula's value at P = 3, t = 20
        const char* unit;
    };
    const double lg3 = std::log10(3.0);
    const Row rows[] = {
        {1, 10 * (1 + 0.8 * lg3) / std::pow(28.0, 0.7), "mm/min"},
        {2, 600 * (1 + 0.8 * lg3) / std::pow(28.0, 0.7), "mm/h"},
        {3, 2011 * (1 + 0.811 * lg3) / std::pow(28.0, 0.711), "L/s.ha"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unit);
        sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "普通市");
        s.request.inputs[F::FlowArea] = "10000";
        s.request.inputs[F::PipeNum] = "4";
        s.request.formulaEntry = row.entry;
        ASSERT_EQ(s.calc().status, CalcStatus::Done);
        const TAllData& d = s->data();
        double q = row.value;
        if (std::string(row.unit) == "mm/min") q = row.value / 60 * 10000;
        if (std::string(row.unit) == "mm/h") q = row.value / 3600 * 10000;
        EXPECT_NEAR(d.A_暴雨强度_LSha, q, 1e-9 * q);
        EXPECT_NEAR(d.A_暴雨强度_MmMin, q * 0.006, 1e-9 * q);
        EXPECT_NEAR(d.A_暴雨强度_MmH, q * 0.36, 1e-9 * q);
        EXPECT_NEAR(d.A_单位雨水流量_ls, 0.65 * q, 1e-9 * q);
        EXPECT_NEAR(d.A_总雨水流量_ls, 0.65 * q, 1e-9 * q);  // F = 1 ha
        EXPECT_NEAR(d.A_总雨水流量_m3h, 0.65 * q * 3.6, 1e-9 * q);
        EXPECT_NEAR(d.A_雨水流量_ls, 0.65 * q / 4, 1e-9 * q);
        EXPECT_NEAR(d.A_雨水流量_m3s, 0.65 * q / 4000, 1e-12 * q);
    }
}

TEST(Report, DetailedModeStopsAfterTheTotalFlow) {
    sessionfixture::Session s(CalcMode::OutdoorDetailed, "测试省", "普通市");
    s.request.inputs[F::RepeatYear] = "";  // not read in this mode
    s.request.inputs[F::StormTime] = "12";
    s.request.inputs[F::HengGuanPoDu] = "4";
    s->useRequest(s.request);
    // The detailed calculation writes P, t, F, ψ and the material before each call.
    TAllData& d = s->data();
    d.A_重现期 = 3;
    d.A_降雨历时 = 20;
    d.A_汇水面积 = 10000;
    d.A_综合径流系数 = 0.5;
    d.A_管道材质 = "混凝土管";
    d.A_雨水流量_ls = -1;  // must stay as it was
    auto r = s->recalculate();
    ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(s->report(), "计算过程：\r\n");
    EXPECT_EQ(d.A_地面集水时间t1, 12);
    EXPECT_EQ(d.A_横管坡度, 4);
    EXPECT_EQ(d.A_降雨历时, 20);
    EXPECT_NEAR(d.A_暴雨强度_LSha, 260.941, 0.001);
    EXPECT_NEAR(d.A_总雨水流量_ls, 0.5 * d.A_暴雨强度_LSha, 1e-9);
    EXPECT_EQ(d.A_雨水流量_ls, -1);
}

TEST(Report, NoEntryPickedComputesNothing) {
    // A city without automatic choice and no entry of its list picked (the list box shows
    // none): the inputs are read, nothing is computed, the result area stays empty.
    sessionfixture::Session s(CalcMode::RoofSingle, "测试省", "普通市");
    s.request.inputs[F::FlowArea] = "500";
    for (int entry : {-1, 4}) {  // none, and one past the last entry
        SCOPED_TRACE(entry);
        s.request.formulaEntry = entry;
        auto r = s.calc();
        EXPECT_EQ(r.status, CalcStatus::Idle);
        EXPECT_EQ(r.report, "");
        EXPECT_FALSE(r.inputError.has_value());
        EXPECT_EQ(r.selectedEntry, -1);
    }
}

TEST(Report, CustomMaterialHasNoRiserButItsOwnDiameters) {
    sessionfixture::Session s(CalcMode::RoofSingle, "测试省", "普通市");
    // A material only the custom pipe file holds, and one whose list is no number.
    pluvora::platform::writeFileAtomically(
        s.folder.path / kCustomPipeFileName,
        pluvora::platform::utf8ToGbk("[自定义管]\r\nDiamter=90|250\r\nInnerDiamter=85|240\r\nPrefix=De\r\n"
                                     "CrudeRadio=0.009\r\nPipeType=塑料管\r\n"
                                     "[坏管]\r\nDiamter=90|abc\r\nInnerDiamter=85|240\r\nPrefix=De\r\n"
                                     "CrudeRadio=0.009\r\nPipeType=塑料管\r\n"));
    s->loadMaterials();
    s->setMode(CalcMode::RoofSingle);
    s.request.inputs[F::FlowArea] = "80";  // 4.07 L/s: De90 (85 mm inside) carries 4.84 L/s
    const auto& names = s->materials();
    auto index = [&](const char* name) {
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    s.useMaterial(index("自定义管"));
    auto r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    EXPECT_NE(r.report.find(crlf("[立管计算]\n  × 雨水流量超出立管最大管径排水能力！！\n")), std::string::npos);
    EXPECT_NE(r.report.find(crlf("[排出管计算(充满度1.0)]\n  最小管径 = De90 ")), std::string::npos);
    EXPECT_EQ(s->data().A_横管计算管径, 85);

    // "90|abc": De90 carries the flow before the search reaches the entry that is no number.
    s.useMaterial(index("坏管"));
    r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    EXPECT_NE(r.report.find(crlf("[排出管计算(充满度1.0)]\n  最小管径 = De90 ")), std::string::npos);
    EXPECT_TRUE(s->data().A_横管状态);

    // A flow De90 does not carry reaches "abc": the search fails, De90 the last one tried.
    s.request.inputs[F::FlowArea] = "200";
    r = s.calc();
    ASSERT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    EXPECT_NE(r.report.find(crlf("[排出管计算(充满度1.0)]\n  × 雨水流量超出该管材最大管径排水能力！！\n")),
              std::string::npos);
    EXPECT_FALSE(s->data().A_横管状态);
    EXPECT_EQ(s->data().A_横管管径, 90);
}

TEST(Report, InterpolationWithoutAPairEndsWithoutFormula) {
    // One formula only (P=2): nothing to interpolate between for P = 5.
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "单式市");
    s.request.inputs[F::RepeatYear] = "5";
    s.request.inputs[F::FlowArea] = "100";
    auto r = s.calc();
    EXPECT_EQ(r.status, CalcStatus::NoFormula);
    EXPECT_EQ(r.report, "没有对应的公式\r\n");
    EXPECT_EQ(r.selectedEntryText(), "没有对应的公式");
    EXPECT_EQ(r.display.caption, "没有对应的公式");
    EXPECT_EQ(s->currentFormula(), nullptr);
}

TEST(Report, InterpolateFormulaTakesUninterpolatedTextsFromTheLowerFormula) {
    TFormulaObject A, B, w;
    A.Formula_Type = 8721;  // style two, lg, q
    A.a1 = "1000";
    A.a1c = "700";
    A.c = "0";
    A.b = "10";
    A.n = "0.6";
    A.A_source = "甲";
    A.A_Area = "区";
    A.A_condition = "P=2";
    B = A;
    B.a1 = "2000";
    B.a1c = "900";
    B.b = "20";
    B.n = "0.8";
    B.A_source = "乙";
    B.A_condition = "P=10";
    InterpolateFormula(A, B, 4, w);
    EXPECT_EQ(w.a1, "1250");
    EXPECT_EQ(w.b, "12.5");
    EXPECT_EQ(w.n, "0.65");
    EXPECT_EQ(w.a1c, "700");
    EXPECT_EQ(w.Formula_Type, 8721);
    EXPECT_EQ(w.A_source, "甲");
    EXPECT_EQ(w.A_Area, "区");
    EXPECT_EQ(w.A_title, "P=4");
    EXPECT_EQ(w.A_condition, "P=4");
    B.n = "x";
    EXPECT_THROW(InterpolateFormula(A, B, 4, w), ConversionError);
}
