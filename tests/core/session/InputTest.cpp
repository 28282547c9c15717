// Reading and checking the input edits: the balloon texts, their order, the P rules, and
// what a mode change does to the session.
#include <gtest/gtest.h>

#include "SessionFixture.h"

using namespace pluvora::calc;
using F = InputField;

namespace {
const std::string kSuffix = "数值有误，请检查！";
}

TEST(Input, BalloonTextsAndNothingComputed) {
    struct Row {
        CalcMode mode;
        int material;  // -1: the mode's default
        F field;
        const char* text;
        const char* name;
    };
    const Row rows[] = {
        {CalcMode::RoofSingle, -1, F::FlowArea, "0", "[汇水面积F]"},
        {CalcMode::RoofSingle, -1, F::FlowArea, "", "[汇水面积F]"},
        {CalcMode::RoofSingle, -1, F::FlowArea, "12a", "[汇水面积F]"},
        {CalcMode::RoofSingle, -1, F::FlowArea, "0.000", "[汇水面积F]"},
        {CalcMode::RoofSingle, -1, F::StormTime, "", "[降雨历时t(分钟)]"},
        {CalcMode::RoofSingle, -1, F::HengGuanPoDu, ".", "[排出管坡度(‰)]"},
        {CalcMode::RoofSingle, -1, F::RepeatYear, "0", "[重现期P]"},
        {CalcMode::RoofSingle, -1, F::RunoffCoefficient, "x", "[综合径流系数ψ]"},
        {CalcMode::RoofSingle, -1, F::PipeNum, "0", "[管道数量]"},
        {CalcMode::RoofSingle, -1, F::FlowK, "0", "[流量校正系数k]"},
        {CalcMode::RoofMulti, -1, F::XuanDiaoGuanPoDu, "", "[悬吊管坡度]"},
        {CalcMode::OutdoorEstimate, -1, F::HengGuanPoDu, "0", "[坡度(‰)]"},
        {CalcMode::OutdoorEstimate, 8, F::HengGuanPoDu, "0", "[明沟坡度(‰)]"},
        {CalcMode::OutdoorEstimate, 8, F::GouKuan, "0", "[明沟宽度]"},
        {CalcMode::OutdoorEstimate, 9, F::GouCuCaoXiShu, "", "[明沟粗糙系数]"},
        {CalcMode::OutdoorEstimate, 8, F::BianPoXiShu, "", "[边坡系数]"},  // read even for the rectangle
        {CalcMode::OutdoorDetailed, -1, F::StormTime, "0", "[地面集水t1(分钟)]"},
        {CalcMode::OutdoorDetailed, -1, F::HengGuanPoDu, "", "[默认坡度(‰)]"},
        {CalcMode::OutdoorDetailed, 9, F::HengGuanPoDu, "", "[明沟坡度(‰)]"},
    };
    for (const auto& r : rows) {
        sessionfixture::Session s(r.mode, "测试省", "普通市");
        if (r.material >= 0) s.useMaterial(r.material);
        s.request.inputs[F::FlowArea] = "500";
        s.request.inputs[r.field] = r.text;
        SCOPED_TRACE(std::string(modeCaption(r.mode)) + " " + editName(r.field) + " \"" + r.text + "\"");
        auto result = s.calc();
        ASSERT_EQ(result.status, CalcStatus::InputError);
        ASSERT_TRUE(result.inputError.has_value());
        EXPECT_EQ(result.inputError->field, r.field);
        EXPECT_EQ(result.inputError->message, "出错：" + std::string(r.name) + kSuffix);
        EXPECT_EQ(result.report, "");
    }
}

TEST(Input, FieldsNotReadInTheModeAreNotChecked) {
    struct Row {
        CalcMode mode;
        F field;
    };
    const Row rows[] = {
        {CalcMode::RoofSingle, F::XuanDiaoGuanPoDu}, {CalcMode::OutdoorEstimate, F::FlowK},
        {CalcMode::OutdoorEstimate, F::GouKuan},     {CalcMode::OutdoorDetailed, F::RepeatYear},
        {CalcMode::OutdoorDetailed, F::FlowArea},    {CalcMode::OutdoorDetailed, F::PipeNum},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(modeCaption(r.mode)) + " " + editName(r.field));
        sessionfixture::Session s(r.mode, "测试省", "普通市");
        s.request.inputs[F::FlowArea] = "500";
        s.request.inputs[r.field] = "bad";
        if (r.mode == CalcMode::OutdoorDetailed) {
            s->data().A_重现期 = 3;
            s->data().A_降雨历时 = 10;
        }
        EXPECT_EQ(s.calc().status, CalcStatus::Done);
    }
}

TEST(Input, FirstFailingCheckInReadingOrderWins) {
    sessionfixture::Session s(CalcMode::RoofMulti, "测试省", "普通市");
    // Everything bad: t (read first for t1), then the slope, then P, F, t, ψ, n, hanging slope, k.
    const F order[] = {F::StormTime,   F::HengGuanPoDu,      F::RepeatYear, F::FlowArea,
                       F::RunoffCoefficient, F::PipeNum, F::XuanDiaoGuanPoDu, F::FlowK};
    for (F f : order) s.request.inputs[f] = "";
    for (F f : order) {
        auto r = s.calc();
        ASSERT_EQ(r.status, CalcStatus::InputError);
        EXPECT_EQ(r.inputError->field, f) << editName(f);
        s.request.inputs[f] = "1";
    }
    EXPECT_EQ(s.calc().status, CalcStatus::Done);
}

TEST(Input, ReturnPeriodRules) {
    struct Row {
        const char* province;
        const char* city;
        const char* P;
        bool accepted;
    };
    const Row rows[] = {
        {"四川", "成都", "1", false}, {"四川", "成都", "1.5", true}, {"四川", "成都", "0.5", false},
        {"测试省", "普通市", "0.5", true}, {"测试省", "普通市", "-1", false}, {"测试省", "普通市", "1", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.city) + " P=" + r.P);
        sessionfixture::Session s(CalcMode::RoofSingle, r.province, r.city);
        s.request.inputs[F::FlowArea] = "500";
        s.request.inputs[F::RepeatYear] = r.P;
        auto result = s.calc();
        if (r.accepted) {
            EXPECT_EQ(result.status, CalcStatus::Done) << result.errorMessage;
        } else {
            ASSERT_EQ(result.status, CalcStatus::InputError);
            EXPECT_EQ(result.inputError->message, "出错：[重现期P]数值有误，请检查！");
        }
    }
}

// ψ is the share of the rain that runs off: above 0 and at most 1. 1 itself is kept, the
// next number above it and anything larger (5) are refused at the field with the range in
// the message, as are 0 and negative shares; nothing is computed then.
TEST(Input, RunoffCoefficientIsAShareOfTheRain) {
    struct Row {
        CalcMode mode;
        const char* psi;
        bool accepted;
        const char* message;  // when refused
    };
    const std::string range = "出错：[综合径流系数ψ]应大于0且不大于1，请检查！";
    const Row rows[] = {
        {CalcMode::OutdoorEstimate, "1", true, ""},
        {CalcMode::OutdoorEstimate, "1.0", true, ""},
        {CalcMode::OutdoorEstimate, "0.001", true, ""},
        {CalcMode::OutdoorEstimate, "1.001", false, range.c_str()},
        {CalcMode::OutdoorEstimate, "5", false, range.c_str()},
        {CalcMode::RoofSingle, "1.5", false, range.c_str()},
        {CalcMode::RoofMulti, "-0.5", false, range.c_str()},
        {CalcMode::OutdoorEstimate, "0", false, "出错：[综合径流系数ψ]数值有误，请检查！"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(modeCaption(r.mode)) + " ψ=" + r.psi);
        sessionfixture::Session s(r.mode, "测试省", "普通市");
        s.request.inputs[F::FlowArea] = "500";
        s.request.inputs[F::RunoffCoefficient] = r.psi;
        const double before = s->data().A_综合径流系数;
        const auto result = s.calc();
        if (r.accepted) {
            EXPECT_EQ(result.status, CalcStatus::Done) << result.errorMessage;
            EXPECT_EQ(result.record.A_综合径流系数, std::stod(r.psi));
            continue;
        }
        ASSERT_EQ(result.status, CalcStatus::InputError);
        EXPECT_EQ(result.inputError->field, F::RunoffCoefficient);
        EXPECT_EQ(result.inputError->message, r.message);
        EXPECT_EQ(result.report, "");
        EXPECT_EQ(s->data().A_综合径流系数, before);  // the refused value is not taken
    }
}

TEST(Input, ValuesGoIntoTheRecord) {
    sessionfixture::Session s(CalcMode::RoofMulti, "测试省", "普通市");
    s.request.inputs[F::FlowArea] = " 250.5 ";
    s.request.inputs[F::FlowK] = "1.5";
    s.request.inputs[F::XuanDiaoGuanPoDu] = "8";
    s.request.inputs[F::PipeNum] = "2";
    s.request.calcByInner = false;
    ASSERT_EQ(s.calc().status, CalcStatus::Done);
    const TAllData& d = s->data();
    EXPECT_EQ(d.A_汇水面积, 250.5);
    EXPECT_EQ(d.A_流量校正系数, 1.5);
    EXPECT_EQ(d.A_悬吊管坡度, 8);
    EXPECT_EQ(d.A_管道数量, 2);
    EXPECT_EQ(d.A_重现期, 5);
    EXPECT_EQ(d.A_降雨历时, 5);
    EXPECT_EQ(d.A_地面集水时间t1, 5);
    EXPECT_EQ(d.A_横管坡度, 10);
    EXPECT_EQ(d.A_综合径流系数, 1);
    EXPECT_FALSE(d.A_按内径计算);
    EXPECT_EQ(d.A_管道材质, "排水塑料管");
    EXPECT_EQ(d.Province, "测试省");
    EXPECT_EQ(d.City, "普通市");
    // Sized by the nominal diameter now: the report says so.
    EXPECT_NE(s->report().find("        按内径计算 = 否\r\n"), std::string::npos);
}

TEST(Input, ModeChangeOnTheSession) {
    sessionfixture::Session s(CalcMode::OutdoorEstimate, "测试省", "普通市");
    ASSERT_EQ(s->materials().size(), 10u);
    EXPECT_EQ(s->selectedMaterial(), "混凝土管");
    EXPECT_EQ(s->materials()[8], "矩形明沟");
    s->setMode(CalcMode::OutdoorEstimate);
    EXPECT_EQ(s->materials().size(), 10u);  // added once
    s->selectMaterial(9);
    EXPECT_EQ(s->fieldCaption(F::HengGuanPoDu), "明沟坡度(‰)：");
    s->setMode(CalcMode::RoofSingle);
    EXPECT_EQ(s->materials().size(), 8u);
    EXPECT_EQ(s->selectedMaterial(), "排水塑料管");
    EXPECT_EQ(s->inputs()[F::RepeatYear], "5");
    EXPECT_EQ(s->fieldCaption(F::HengGuanPoDu), "排出管坡度(‰)：");
    s->setMode(CalcMode::OutdoorDetailed);
    EXPECT_EQ(s->materials().size(), 10u);
    EXPECT_EQ(s->selectedMaterial(), "混凝土管");
    EXPECT_EQ(s->inputs()[F::StormTime], "10");
}
