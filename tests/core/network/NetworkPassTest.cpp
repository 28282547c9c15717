#include <gtest/gtest.h>

#include <cmath>

#include "calc/FormulaChoice.h"
#include "calc/UnitCommon.h"
#include "calc/Units.h"
#include "text/Number.h"
#include "network/NetworkPass.h"
#include "network/SegmentChecks.h"
#include "text/Text.h"
#include "PassFixture.h"
#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"
#include "platform/FileIo.h"

using namespace pluvora::network;
using pluvora::text::FormatFixed;

namespace {

struct Seg {
    double length;
    double areaHa;
    double psi;
    std::string material = "塑料管";
    double slope = 5;
    double extraFlow = 0;
    double width = 0.4;  // channels
    double returnPeriod = 3;
};

SegmentTable chain(const std::vector<Seg>& segs) {
    SegmentTable t;
    for (const Seg& s : segs) {
        SegmentInput in;
        in.length = s.length;
        in.area = s.areaHa;
        in.returnPeriod = s.returnPeriod;
        in.runoffCoefficient = s.psi;
        in.material = s.material;
        in.bottomWidth = s.width;
        in.roughnessText = "0.013";
        in.sideSlopeText = "2";
        in.slope = s.slope;
        in.additionalFlow = s.extraFlow;
        t.writeSegmentRow(SegmentEditMode::Add, in);
    }
    return t;
}

double num(const SegmentTable& t, int col, int row) { return std::stod(t.cell(col, row)); }

using passfixture::runPass;

// Checks the columns every computed row must satisfy, from its own texts.
void expectRowConsistent(const SegmentTable& t, int r) {
    SCOPED_TRACE("row " + std::to_string(r));
    double q = passfixture::intensity(num(t, kColReturnPeriod, r), num(t, kColConcTime, r));
    EXPECT_EQ(t.cell(kColIntensity, r), FormatFixed(2, q));
    EXPECT_EQ(t.cell(kColUnitFlow, r), FormatFixed(2, num(t, kColAvgRunoff, r) * num(t, kColIntensity, r)));
    double areaHa = num(t, kColArea, r) + num(t, kColPassedArea, r);
    double extra = pluvora::text::tryTextToFloat(t.cell(kColExtraFlow, r)).value_or(0);
    double design = num(t, kColAvgRunoff, r) * q * areaHa + extra;
    EXPECT_NEAR(num(t, kColDesignFlow, r), design, 0.0051);
    EXPECT_EQ(t.cell(kColFall, r), FormatFixed(3, num(t, kColSlope, r) * num(t, kColLength, r) / 1000));
    EXPECT_NEAR(num(t, kColFlowTime, r), num(t, kColLength, r) / num(t, kColVelocity, r) / 60,
                0.0006 + num(t, kColFlowTime, r) * 0.005 / num(t, kColVelocity, r));
    if (r + 1 < t.rowCount()) {
        EXPECT_EQ(t.cell(kColConcTime, r + 1), FormatFixed(3, num(t, kColConcTime, r) + num(t, kColFlowTime, r)));
    }
    // The capacity carries the design flow in a preliminary calculation.
    EXPECT_GE(num(t, kColCapacity, r) + 0.0005, num(t, kColDesignFlow, r) - 0.005);
}

}  // namespace

TEST(NetworkPass, OneSegmentPreliminary) {
    passfixture::Session f;
    SegmentTable t = chain({{100, 0.5, 0.65}});
    ASSERT_EQ(runPass(t, f, false), "");
    EXPECT_EQ(t.cell(kColPassedArea, 1), "0.0000");
    EXPECT_EQ(t.cell(kColConcTime, 1), "10.000");
    EXPECT_EQ(t.cell(kColAvgRunoff, 1), t.cell(kColRunoff, 1));
    EXPECT_EQ(t.cell(kColFall, 1), "0.500");
    EXPECT_EQ(t.totalAreaNum, "0.5000");
    EXPECT_EQ(t.totalPipeLength, "100.00");
    expectRowConsistent(t, 1);

    // The smallest listed diameter that carries the flow (by inner diameter, full pipe).
    EXPECT_EQ(t.cell(kColDiameter, 1).substr(0, 2), "dn");
    double nominal = std::stod(t.cell(kColDiameter, 1).substr(2));
    const double nominals[] = {200, 300, 400, 500}, inners[] = {190, 285, 380, 475};
    const double flow = num(t, kColDesignFlow, 1) / 1000;
    for (int i = 0; i < 4; ++i) {
        pluvora::calc::FlowSection s;
        ASSERT_TRUE(pluvora::calc::PipeFlowCapacity(inners[i], 1.0, 5, 0.009, s));
        if (nominals[i] < nominal) {
            EXPECT_LT(s.flow_m3s, flow);
        }
        if (nominals[i] == nominal) {
            EXPECT_GE(s.flow_m3s, flow - 1e-5);
            EXPECT_EQ(t.cell(kColInner, 1), pluvora::text::FormatGeneral(inners[i]));
            EXPECT_EQ(t.cell(kColVelocity, 1), FormatFixed(2, s.velocity_ms));
            EXPECT_EQ(t.cell(kColCapacity, 1), FormatFixed(3, s.flow_m3s * 1000));
        }
    }
}

TEST(NetworkPass, ChainPassesOnAreasRunoffAndTimes) {
    passfixture::Session f;
    SegmentTable t = chain({{60, 0.02, 0.5}, {80, 0.03, 0.9, "钢管", 8}, {120, 0.25, 0.6, "塑料管", 4, 5}});
    t.setCell(kColSlope, 3, "");           // filled with the default slope 3.0
    t.setCell(kColExtraFlow, 2, "abc");    // not a number: counts as 0
    ASSERT_EQ(runPass(t, f, false), "");
    EXPECT_EQ(t.cell(kColPassedArea, 2), "0.0200");
    EXPECT_EQ(t.cell(kColAvgRunoff, 2), "0.740");  // (0.9·0.03 + 0.02·0.5) / 0.05
    EXPECT_EQ(t.cell(kColPassedArea, 3), "0.0500");
    EXPECT_EQ(t.cell(kColSlope, 3), "3.0");
    EXPECT_EQ(t.cell(kColFall, 3), "0.360");
    EXPECT_EQ(t.totalAreaNum, "0.3000");
    EXPECT_EQ(t.totalPipeLength, "260.00");
    EXPECT_EQ(t.cell(kColDiameter, 2).substr(0, 1), "D");  // the steel pipe's prefix
    for (int r = 1; r <= 3; ++r) expectRowConsistent(t, r);
    // Each segment has its own duration, hence its own intensity.
    EXPECT_NE(t.cell(kColIntensity, 1), t.cell(kColIntensity, 3));
    EXPECT_EQ(f.s.data().A_重现期, 3);
}

TEST(NetworkPass, RecalculationReproducesThePreliminaryResults) {
    passfixture::Session f;
    SegmentTable t = chain({{60, 0.02, 0.5}, {80, 0.03, 0.9, "钢管", 8}, {50, 0.1, 0.6, "梯形明沟", 2}});
    ASSERT_EQ(runPass(t, f, false), "");
    SegmentTable before = t;
    ASSERT_EQ(runPass(t, f, true), "");
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c < kSegmentColumns; ++c) EXPECT_EQ(t.cell(c, r), before.cell(c, r)) << r << "," << c;
}

TEST(NetworkPass, ChannelsFindTheirDepthAtTheirOwnSlope) {
    passfixture::Session f;
    SegmentTable t = chain({{40, 0.3, 0.7, "矩形明沟", 7}, {40, 0.3, 0.7, "梯形明沟", 1.5}});
    ASSERT_EQ(runPass(t, f, false), "");
    EXPECT_EQ(t.cell(kColMaterial, 2), "梯形明沟 n=0.013 m=2");
    for (int r = 1; r <= 2; ++r) {
        expectRowConsistent(t, r);
        const std::string& wh = t.cell(kColInner, r);
        ASSERT_EQ(wh.substr(0, 5), "0.4×") << wh;
        double h = std::stod(wh.substr(5));
        // The depth is the first millimetre that carries the design flow at the row's slope.
        double m = r == 2 ? 2 : 0, i = num(t, kColSlope, r) / 1000;
        pluvora::calc::FlowSection at, below;
        ASSERT_TRUE(pluvora::calc::ChannelFlowCapacity(m, i, 0.013, h, 0.4, at));
        ASSERT_TRUE(pluvora::calc::ChannelFlowCapacity(m, i, 0.013, h - 0.001, 0.4, below));
        EXPECT_LT(below.flow_m3s * 1000, num(t, kColDesignFlow, r) + 0.005);
        EXPECT_EQ(t.cell(kColVelocity, r), FormatFixed(2, at.velocity_ms));
        EXPECT_EQ(t.cell(kColDiameter, r), "0.4");
    }
}

TEST(NetworkPass, FailuresStopAtTheSegmentWithTheirMessages) {
    struct Case {
        const char* what;
        std::vector<Seg> segs;
        bool recalc;
        std::string message;
        std::function<void(SegmentTable&)> prepare;
    };
    // A segment number of 100,000 characters is quoted at a readable length.
    const std::string longNumber = "2-" + std::string(100000, '3');
    const std::string longQuoted = "2-" + std::string(pluvora::text::kExcerptCharacters - 2, '3') + "…";
    const Case cases[] = {
        {"pipe beyond the largest diameter", {{30, 0.1, 0.6}, {30, 0.1, 0.6, "塑料管", 5, 5000}, {30, 0.1, 0.6}}, false,
         "管段\"2-3\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！", {}},
        {"unknown material", {{30, 0.1, 0.6}, {30, 0.1, 0.6, "无此管材"}, {30, 0.1, 0.6}}, false,
         "管段\"2-3\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！", {}},
        {"re-calculation without diameter", {{30, 0.1, 0.6}, {30, 0.1, 0.6}, {30, 0.1, 0.6}}, true,
         "在管段\"2-3\"发现错误管径数据，请检查或先初算",
         [](SegmentTable& t) { t.setCell(kColDiameter, 1, "dn300"); }},
        {"diameter not in the list", {{30, 0.1, 0.6}, {30, 0.1, 0.6}, {30, 0.1, 0.6}}, true,
         "管段\"2-3\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！",
         [](SegmentTable& t) { t.setCell(kColDiameter, 1, "dn300"); t.setCell(kColDiameter, 2, "dn250"); }},
        {"channel too deep", {{30, 0.1, 0.6}, {30, 0.1, 0.6, "矩形明沟", 3, 1e7}, {30, 0.1, 0.6}}, false,
         "管段\"2-3\"有效水深大于100m，\r\n请增加沟宽或者更换管材！", {}},
        {"segment number of 100000 characters", {{30, 0.1, 0.6}, {30, 0.1, 0.6}, {30, 0.1, 0.6}}, true,
         "在管段\"" + longQuoted + "\"发现错误管径数据，请检查或先初算",
         [&](SegmentTable& t) { t.setCell(kColDiameter, 1, "dn300"); t.setCell(kColNumber, 2, longNumber); }},
        {"channel re-calculation without depth", {{30, 0.1, 0.6}, {30, 0.1, 0.6, "矩形明沟"}, {30, 0.1, 0.6}}, true,
         "在管段\"2-3\"发现错误有效水深，请检查或先初算",
         [](SegmentTable& t) { t.setCell(kColDiameter, 1, "dn300"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passfixture::Session f;
        SegmentTable t = chain(c.segs);
        t.setCell(kColVelocity, 3, "9.99");  // a former result of the row below
        if (c.prepare) c.prepare(t);
        EXPECT_EQ(runPass(t, f, c.recalc), c.message);
        // Rows above are computed, the failing row has its flow columns, the row below
        // keeps its former inputs, but no velocity of the earlier pass (its flow has
        // changed: it must not be checked as if computed); the totals are written.
        EXPECT_FALSE(t.cell(kColVelocity, 1).empty());
        EXPECT_FALSE(t.cell(kColDesignFlow, 2).empty());
        EXPECT_FALSE(t.cell(kColIntensity, 2).empty());
        EXPECT_EQ(t.cell(kColVelocity, 2), "");
        EXPECT_EQ(t.cell(kColVelocity, 3), "");
        EXPECT_EQ(t.cell(kColCapacity, 3), "");
        EXPECT_TRUE(checkSegments(t)[2].empty());  // 9.99 m/s would fail the maximum
        EXPECT_EQ(t.cell(kColIntensity, 3), "");
        EXPECT_EQ(t.totalPipeLength, "90.00");
    }
}

TEST(NetworkPass, OtherErrorsAndEmptyTable) {
    {
        passfixture::Session f;
        SegmentTable t = chain({{30, 0.1, 0.6}});
        t.setCell(kColLength, 1, "3O.00");  // a letter O
        std::string msg = runPass(t, f, false);
        EXPECT_EQ(msg.rfind("出错：", 0), 0u) << msg;
        EXPECT_NE(msg.find("3O.00"), std::string::npos) << msg;
    }
    {
        // A city whose choice evaluates no formula: the pass stops instead of using stale values.
        passfixture::Session f("零类市");
        SegmentTable t = chain({{30, 0.1, 0.6}});
        EXPECT_EQ(runPass(t, f, false), "出错：管段\"1-2\"，没有对应的公式");
        EXPECT_EQ(t.cell(kColVelocity, 1), "");
    }
    {
        passfixture::Session f;
        SegmentTable t;
        EXPECT_EQ(runPass(t, f, false), "");
        EXPECT_TRUE(t.isEmpty());
        EXPECT_EQ(t.totalPipeLength, "0.00");
        EXPECT_EQ(t.cell(kColPassedArea, 1), "");
    }
}

TEST(NetworkPass, CellsThatAreNoNumberOrTooLargeAreNamed) {
    // An empty or blank cell, a text, and an area passed on that no number text holds (1e308 ha
    // from 1-2 is 2-3's 转输面积, which cannot be written with its four decimals): refused
    // naming the segment and the column, and no cell left reading "INF".
    struct Case {
        const char* what;
        std::vector<Seg> segs;
        std::function<void(SegmentTable&)> prepare;
        std::string message;
    };
    const Case cases[] = {
        {"empty length", {{30, 0.1, 0.6}}, [](SegmentTable& t) { t.setCell(kColLength, 1, ""); },
         "出错：管段\"1-2\"的\"管段长度m\"为空，请填写"},
        {"blank runoff coefficient", {{30, 0.1, 0.6}, {30, 0.1, 0.6}}, [](SegmentTable& t) { t.setCell(kColRunoff, 2, "  "); },
         "出错：管段\"2-3\"的\"径流系数\"为空，请填写"},
        {"a text", {{30, 0.1, 0.6}}, [](SegmentTable& t) { t.setCell(kColArea, 1, "0.1公顷"); },
         "出错：管段\"1-2\"的\"本段面积ha\"中\"0.1公顷\"不是有效的数值"},
        {"areas beyond a number", {{30, 0.1, 0.6}, {30, 0.1, 0.6}, {30, 0.1, 0.6}},
         [](SegmentTable& t) {
             t.setCell(kColArea, 1, "1e308");
             t.setCell(kColArea, 2, "1e308");
         },
         "出错：管段\"2-3\"的\"转输面积ha\"超出数值范围（计算结果过大），请检查输入的数值"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passfixture::Session f;
        SegmentTable t = chain(c.segs);
        if (c.prepare) c.prepare(t);
        const std::string message = runPass(t, f, false);
        EXPECT_EQ(message, c.message);
        for (int r = 1; r <= t.dataRowCount(); ++r)
            for (int col = 0; col < kTableColumns; ++col) EXPECT_EQ(t.cell(col, r).find("INF"), std::string::npos);
    }
}

// A city whose intensities come from its table (深圳(西部) of the shipped data): every
// segment of a chain takes the table's value at its P and its concentration time cut to
// whole minutes, and the pass runs to the end.
TEST(NetworkPass, LookUpCityChainTakesTheTableIntensities) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    ASSERT_EQ(db->open().status, pluvora::database::OpenStatus::Ok);
    const auto folder = pluvora::platform::createUniqueTempFolder("pass-lookup-program");
    pluvora::calc::CalcSession s(std::move(db));
    s.useProgramFolder(folder);
    s.setMode(pluvora::calc::CalcMode::OutdoorDetailed);
    pluvora::calc::CalcRequest request = s.defaultRequest(pluvora::calc::CalcMode::OutdoorDetailed);
    request.province = "广东";
    request.city = "深圳(西部)";
    request.inputs[pluvora::calc::InputField::StormTime] = "10";  // t1
    s.useRequest(request);
    ASSERT_EQ(pluvora::calc::autoChoiceOf(s.cityFormulaList().calc_type), pluvora::calc::AutoChoice::TableLookup);
    const int table = s.cityFormulaList().autocityid;

    const std::string material = request.material;  // the detailed mode's default
    SegmentTable t = chain({{120, 0.8, 0.6, material, 5, 0, 0.4, 5},
                            {150, 0.6, 0.5, material, 5, 0, 0.4, 5},
                            {90, 0.5, 0.7, material, 5, 0, 0.4, 5}});
    s.data().A_是复算 = false;
    try {
        CalcDetailSegments(t, s);
    } catch (const DetailPassError& e) {
        FAIL() << e.what();
    }
    // The first segment's t is t1: P 5, t 10 is 430.449 L/(s·ha) in the published table.
    EXPECT_EQ(t.cell(kColIntensity, 1), "430.45");
    for (int r = 1; r < t.rowCount(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        const double P = num(t, kColReturnPeriod, r), tc = num(t, kColConcTime, r);
        const auto row = s.database().directIntensity(table, static_cast<int>(P), static_cast<int>(tc));
        ASSERT_TRUE(row.has_value());
        const double q = row->storm;
        EXPECT_EQ(t.cell(kColIntensity, r), FormatFixed(2, q));
        const double areaHa = num(t, kColArea, r) + num(t, kColPassedArea, r);
        EXPECT_EQ(t.cell(kColDesignFlow, r), FormatFixed(2, num(t, kColAvgRunoff, r) * q * areaHa));
        EXPECT_FALSE(t.cell(kColVelocity, r).empty());
    }
    EXPECT_GT(num(t, kColConcTime, 3), 10.0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
