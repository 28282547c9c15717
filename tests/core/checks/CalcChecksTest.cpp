// The design checks in the calculation, on the shipped database: switched off the report
// is the one without them; switched on the section follows the untouched report and no
// computed value changes; the worked examples of the main window's modes (广东, 广州中心城区)
// with the expected findings computed from the inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "calc/CalcSession.h"
#include "calc/DesignChecks.h"
#include "database/FormulaDatabase.h"
#include "platform/FileIo.h"
#include "text/Number.h"

using namespace pluvora::calc;
using F = InputField;

namespace {

const char* const kProvince = "广东";
const char* const kCity = "广州(中心城区)";

struct TempFolder {
    std::filesystem::path path = pluvora::platform::createUniqueTempFolder("pluvora-checks-test");
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

class CalcChecks : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = std::make_unique<pluvora::database::FormulaDatabase>();
        ASSERT_EQ(db->open().status, pluvora::database::OpenStatus::Ok);
        session = std::make_unique<CalcSession>(std::move(db));
        session->useProgramFolder(folder.path);
    }
    // The request of a fresh window in `mode` for 广州(中心城区), with an area typed in.
    CalcRequest request(CalcMode mode, const char* area = "1000") const {
        CalcRequest r = session->defaultRequest(mode);
        r.province = kProvince;
        r.city = kCity;
        r.inputs[F::FlowArea] = area;
        return r;
    }
    // The same request calculated with the checks off and on.
    std::pair<CalcOutcome, CalcOutcome> offAndOn(CalcRequest r) {
        r.designChecks = false;
        CalcOutcome off = session->calculate(r);
        r.designChecks = true;
        CalcOutcome on = session->calculate(r);
        return {off, on};
    }
    // Manning's velocity of a full circular pipe: D in mm, slope in ‰.
    static double fullPipeVelocity(double diameter_mm, double n, double slope_permille) {
        const double R = diameter_mm / 1000 / 4;
        return std::pow(R, 2.0 / 3.0) * std::sqrt(slope_permille / 1000) / n;
    }
    double roughness(const std::string& material) { return session->catalogue().ReadMaterialRecord(material).roughness; }

    TempFolder folder;
    std::unique_ptr<CalcSession> session;
};

}  // namespace

// Off: no section, no findings. On: the report off is the start of the report on, the rest
// is the section, and the record is the same.
TEST_F(CalcChecks, OnOnlyAppendsAfterTheUntouchedReport) {
    struct Row {
        const char* name;
        CalcMode mode;
        const char* material;  // nullptr: the mode's
        const char* city;
    };
    const Row rows[] = {
        {"mode 1", CalcMode::RoofSingle, nullptr, kCity},
        {"mode 2", CalcMode::RoofMulti, nullptr, kCity},
        {"mode 3 pipe", CalcMode::OutdoorEstimate, nullptr, kCity},
        {"mode 3 rectangular channel", CalcMode::OutdoorEstimate, "矩形明沟", kCity},
        {"mode 3 trapezoidal channel", CalcMode::OutdoorEstimate, "梯形明沟", kCity},
        {"mode 3 looked up", CalcMode::OutdoorEstimate, nullptr, "深圳(中部)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CalcRequest r = request(row.mode);
        r.city = row.city;
        if (row.material) r.material = row.material;
        const auto [off, on] = offAndOn(r);
        ASSERT_EQ(off.status, CalcStatus::Done) << off.errorMessage;
        ASSERT_EQ(on.status, CalcStatus::Done);
        EXPECT_FALSE(off.designChecks.has_value());
        ASSERT_TRUE(on.designChecks.has_value());
        EXPECT_EQ(off.report.find("规范校核"), std::string::npos);
        ASSERT_GT(on.report.size(), off.report.size());
        EXPECT_EQ(on.report.substr(0, off.report.size()), off.report);
        EXPECT_EQ(on.report.substr(off.report.size()).rfind("[规范校核]\r\n", 0), 0u);
        // Nothing computed changes.
        EXPECT_EQ(on.record.A_总雨水流量_ls, off.record.A_总雨水流量_ls);
        EXPECT_EQ(on.record.A_横管管径, off.record.A_横管管径);
        EXPECT_EQ(on.record.A_横管流速_ms, off.record.A_横管流速_ms);
        EXPECT_EQ(on.record.A_明沟水深_m, off.record.A_明沟水深_m);
        EXPECT_EQ(on.record.A_明沟流速_ms, off.record.A_明沟流速_ms);
        // And the next calculation without checks is the first one again.
        r.designChecks = false;
        EXPECT_EQ(session->calculate(r).report, off.report);
    }
}

// Mode 3 with the window's defaults: a reinforced-concrete pipe at 5‰, full flow.
TEST_F(CalcChecks, WorkedExampleOutdoorEstimate) {
    struct Row {
        const char* slope;
        const char* area;
        const char* material;
    };
    const Row rows[] = {
        {"5.0", "1000", nullptr},     // the window's defaults
        {"2", "1000", nullptr},       // flatter than the minimum velocity allows at d300
        {"300", "100", nullptr},      // steep: beyond the non-metal maximum
        {"300", "100", "钢管"},       // the same steep slope in steel
        {"300", "100", "塑料管"},     // and in plastic, whose small dn50 stays slower
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("slope ") + row.slope + " " + (row.material ? row.material : "mode's material"));
        CalcRequest r = request(CalcMode::OutdoorEstimate, row.area);
        r.inputs[F::HengGuanPoDu] = row.slope;
        if (row.material) r.material = row.material;
        r.designChecks = true;
        const CalcOutcome o = session->calculate(r);
        ASSERT_EQ(o.status, CalcStatus::Done) << o.errorMessage;
        ASSERT_TRUE(o.record.A_横管状态);
        const std::string material = r.material;
        const double v = pluvora::text::RoundHalfUp(
            2, fullPipeVelocity(o.record.A_横管计算管径, roughness(material), std::stod(row.slope)));
        const bool metal = material == "钢管";
        ASSERT_EQ(o.designChecks->findings.size(), 3u);
        const auto& fill = o.designChecks->findings[0];
        const auto& low = o.designChecks->findings[1];
        const auto& high = o.designChecks->findings[2];
        EXPECT_EQ(fill.kind, DesignCheckKind::PipeFullFlow);
        EXPECT_TRUE(fill.passed);
        EXPECT_EQ(low.kind, DesignCheckKind::PipeMinVelocity);
        EXPECT_NEAR(low.value, v, 1e-9);
        EXPECT_EQ(low.passed, v >= 0.75);
        EXPECT_EQ(high.kind, metal ? DesignCheckKind::MetalPipeMaxVelocity : DesignCheckKind::NonMetalPipeMaxVelocity);
        EXPECT_EQ(high.passed, v <= (metal ? 10.0 : 5.0));
        // The section shows the verdicts.
        EXPECT_NE(o.report.find("雨水管道满流流速 " + pluvora::text::FormatGeneral(v) + "m/s"), std::string::npos)
            << o.report;
    }
    // The rows above reach both verdicts: the defaults pass at 0.97 m/s, 2‰ fails the minimum,
    // 300‰ in reinforced concrete fails the non-metal maximum while steel keeps its own.
    CalcRequest r = request(CalcMode::OutdoorEstimate);
    r.designChecks = true;
    EXPECT_TRUE(session->calculate(r).designChecks->allPassed());
    r.inputs[F::HengGuanPoDu] = "2";
    EXPECT_FALSE(session->calculate(r).designChecks->findings[1].passed);
    r = request(CalcMode::OutdoorEstimate, "100");
    r.inputs[F::HengGuanPoDu] = "300";
    r.designChecks = true;
    EXPECT_FALSE(session->calculate(r).designChecks->findings[2].passed);
    r.material = "钢管";
    EXPECT_TRUE(session->calculate(r).designChecks->findings[2].passed);
}

// An open channel: the velocity of the depth found against 0.4 m/s.
TEST_F(CalcChecks, WorkedExampleChannel) {
    for (const char* slope : {"5.0", "0.1"}) {
        SCOPED_TRACE(slope);
        CalcRequest r = request(CalcMode::OutdoorEstimate);
        r.material = "矩形明沟";
        r.inputs[F::HengGuanPoDu] = slope;
        r.designChecks = true;
        const CalcOutcome o = session->calculate(r);
        ASSERT_EQ(o.status, CalcStatus::Done) << o.errorMessage;
        // Manning on the rectangle of the depth found: R = B·h / (B + 2h).
        const double B = std::stod(r.inputs[F::GouKuan]);
        const double h = o.record.A_明沟水深_m;
        const double n = std::stod(r.inputs[F::GouCuCaoXiShu]);
        const double v = pluvora::text::RoundHalfUp(
            2, std::pow(B * h / (B + 2 * h), 2.0 / 3.0) * std::sqrt(std::stod(slope) / 1000) / n);
        ASSERT_EQ(o.designChecks->findings.size(), 1u);
        EXPECT_EQ(o.designChecks->findings[0].kind, DesignCheckKind::ChannelMinVelocity);
        EXPECT_NEAR(o.designChecks->findings[0].value, v, 1e-9);
        EXPECT_EQ(o.designChecks->findings[0].passed, v >= 0.4);
    }
}

// Mode 1 and 2 with the window's defaults: no limit applies, the section says so.
TEST_F(CalcChecks, WorkedExampleRoofs) {
    for (CalcMode mode : {CalcMode::RoofSingle, CalcMode::RoofMulti}) {
        CalcRequest r = request(mode);
        r.designChecks = true;
        const CalcOutcome o = session->calculate(r);
        ASSERT_EQ(o.status, CalcStatus::Done);
        EXPECT_TRUE(o.designChecks->findings.empty());
        const std::string tail = "[规范校核]\r\n  注：屋面雨水排水（GB 50015-2019）的限值未收录，本模式不作校核\r\n\r\n";
        ASSERT_GE(o.report.size(), tail.size());
        EXPECT_EQ(o.report.substr(o.report.size() - tail.size()), tail);
    }
}

// No section where the report is not complete: an input error, and the detailed mode
// (which has no report; its segments are checked in the table).
TEST_F(CalcChecks, NoSectionWithoutACompleteReport) {
    CalcRequest r = request(CalcMode::OutdoorEstimate, "0");
    r.designChecks = true;
    const CalcOutcome bad = session->calculate(r);
    EXPECT_EQ(bad.status, CalcStatus::InputError);
    EXPECT_FALSE(bad.designChecks.has_value());
    EXPECT_TRUE(bad.report.empty());

    CalcRequest detailed = request(CalcMode::OutdoorDetailed);
    detailed.designChecks = true;
    const CalcOutcome d = session->calculate(detailed);
    EXPECT_FALSE(d.designChecks.has_value());
    EXPECT_TRUE(d.report.empty());
}
