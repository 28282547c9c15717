// Input far beyond anything typed or saved by hand: an expression or a field of megabytes,
// parentheses nested hundreds of thousands deep, a data file of 100,000 segments. Each is
// read or refused with a message; none may exhaust the stack (run under AddressSanitizer,
// which reports a stack overflow) or fail to finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/UserFormulaFile.h"
#include "formula/FormulaCondition.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"
#include "network/DetailFile.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"

namespace fs = std::filesystem;
using namespace pluvora;

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

constexpr std::size_t kDeep = 200000;
constexpr std::size_t kMegabytes = 3u << 20;

TEST(Limits, EvaluatorTakesDeepNestingAndLongSums) {
    const TFormula f;
    EXPECT_DOUBLE_EQ(f.Calc(repeat("(", kDeep) + "7" + repeat(")", kDeep)), 7);
    EXPECT_DOUBLE_EQ(f.Calc(repeat("(1+", kDeep) + "1" + repeat(")", kDeep)), double(kDeep + 1));
    // 2^1^1^...^1 is left-associative: 2.
    EXPECT_DOUBLE_EQ(f.Calc("2" + repeat("^1", kDeep)), 2);
    // A sum of a million terms, several megabytes of text: each term 1.5, exact in binary.
    const std::size_t terms = 1000000;
    EXPECT_DOUBLE_EQ(f.Calc("1.5" + repeat("+1.5", terms - 1)), 1.5 * double(terms));
    // Unclosed and surplus nesting are refused or read by the usual rules, never a crash.
    EXPECT_THROW(f.Calc(repeat("(", kDeep) + "1"), FormulaError);
    EXPECT_THROW(f.Calc(repeat("-(", kDeep) + "1"), FormulaError);
    EXPECT_DOUBLE_EQ(f.Calc("1" + repeat(")", kDeep)), 1);
    // A number of megabytes is one operand.
    EXPECT_THROW(f.Calc(repeat("9", kMegabytes) + "x"), FormulaError);
}

TEST(Limits, FormulaTextOfAMegabyteCoefficient) {
    TFormulaObject formula;
    formula.Formula_Type = 0x1000 | 0x100 | 0x10 | 0x01;  // q, L/s·ha, style one, lg
    formula.a1 = "1" + repeat("0", 1 << 20);               // 10^(2^20): no finite number
    formula.c = "0.8";
    formula.b = "8";
    formula.n = "0.7";
    BuildFormulaText(formula);
    EXPECT_NE(formula.A_计算公式.find(formula.a1), std::string::npos);
    EXPECT_THROW(TFormula().Calc(WritePAndT(formula.A_计算公式, 2, 10)), FormulaError);
}

TEST(Limits, ConditionOfHalfAMillionPieces) {
    const std::string condition = "P>1" + repeat("|P>1", 500000);
    EXPECT_TRUE(conditionHolds(condition, 2, 10));
    EXPECT_FALSE(conditionHolds(condition, 1, 10));
    EXPECT_EQ(parseCondition(condition).size(), 500001u);
}

class LimitFiles : public ::testing::Test {
protected:
    void SetUp() override { folder_ = platform::createUniqueTempFolder("limits-"); }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path write(const std::string& name, const std::string& bytes) {
        platform::writeFileAtomically(folder_ / name, bytes);
        return folder_ / name;
    }
    fs::path folder_;
};

TEST_F(LimitFiles, DataFileOfAHundredThousandSegments) {
    const int n = 100000;
    std::string text = "室外详细计算文件，版本号1.10，host\r\n";
    for (int c = 0; c < network::kSegmentColumns; ++c) {
        text += network::kSegmentHeaders[c];
        for (int r = 1; r <= n; ++r) text += c == 0 ? "," + std::to_string(r) + "-" + std::to_string(r + 1) : ",1.0";
        text += "\r\n";
    }
    network::SegmentTable table;
    network::loadDetailFile(write("big.txt", platform::utf8ToGbk(text)), table);
    ASSERT_EQ(table.rowCount(), n + 1);
    EXPECT_EQ(table.cell(network::kColNumber, n), std::to_string(n) + "-" + std::to_string(n + 1));
    EXPECT_EQ(table.cell(network::kSegmentColumns - 1, n), "1.0");
}

TEST_F(LimitFiles, DataFileWithACellOfMegabytes) {
    const std::string cell = repeat("x", kMegabytes);
    network::SegmentTable table;
    network::loadDetailFile(write("cell.txt", platform::utf8ToGbk("室外详细计算文件，版本号1.10，host\r\n管段编号," + cell + "\r\n")), table);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(network::kColNumber, 1), cell);
}

TEST_F(LimitFiles, UserFormulaFieldOfMegabytes) {
    const std::string a1 = repeat("1", kMegabytes);
    write(database::kUserFormulaFileName,
          platform::utf8ToGbk("50001|省|市|4369|" + a1 + "|0.8||8|0.7\r\n" + repeat("// 注释\r\n", 100000)));
    database::UserFormulaFile file(folder_);
    file.load();
    ASSERT_EQ(file.lines().size(), 100001u);
    const auto line = database::parseFormulaLine(file.lines()[0]);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->a1, a1);
    EXPECT_EQ(database::toFormulaObject(*line).a1, a1);
}

TEST_F(LimitFiles, IniValueOfMegabytesAndAHundredThousandSections) {
    const std::string value = repeat("v", kMegabytes);
    std::string text = "[big]\r\nkey=" + value + "\r\n";
    for (int i = 0; i < 100000; ++i) text += "[s" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    platform::IniFile ini(write("big.ini", text));
    EXPECT_EQ(ini.readString("big", "key"), value);
    EXPECT_EQ(ini.sections().size(), 100001u);
    EXPECT_EQ(ini.readInteger("s99999", "k", -1), 99999);
}

}  // namespace
