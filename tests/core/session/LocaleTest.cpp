// The calculation under a decimal-comma locale: the desktop program adopts the locale of the
// environment, and every number text the core writes and reads back must not follow it.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "SessionFixture.h"
#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"

using namespace pluvora::calc;

namespace {

// The report of a roof calculation in a city of the shipped database.
std::string shippedReport(const std::string& province, const std::string& city, const char* P, const char* F) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    auto opened = db->open();
    EXPECT_EQ(opened.status, pluvora::database::OpenStatus::Ok) << opened.message;
    sessionfixture::TempFolder folder;
    CalcSession s(std::move(db));
    s.useProgramFolder(folder.path);
    CalcRequest request = s.defaultRequest(CalcMode::RoofSingle);
    request.province = province;
    request.city = city;
    request.inputs[InputField::RepeatYear] = P;
    request.inputs[InputField::FlowArea] = F;
    const CalcOutcome r = s.calculate(request);
    EXPECT_EQ(r.status, CalcStatus::Done) << r.errorMessage;
    return r.report;
}

TEST(DecimalCommaLocale, IntervalVariablesAndReportAsUnderC) {
    // 广州(中心城区) computes its coefficients from P (区间变量计算) and writes them with five
    // decimals before evaluating the formula: the step that failed under a comma locale.
    const std::string underC = shippedReport("广东", "广州(中心城区)", "7", "1000");
    ASSERT_NE(underC.find("= 16105.01263\r\n"), std::string::npos) << underC;
    ASSERT_NE(underC.find("暴雨强度 q = 553.174(L/S.ha)"), std::string::npos) << underC;

    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the decimal-comma locale is not installed";
    const std::string underComma = shippedReport("广东", "广州(中心城区)", "7", "1000");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(underComma, underC);
}

}  // namespace
