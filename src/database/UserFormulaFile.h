// The user formula file "自定义暴雨强度公式.txt" in the program folder: the formulas the
// user added or modified and the ids of database formulas the user deleted, one line each.
//
// Line kinds (after trimming the blanks of text/Text.h): comment ("//..."), blank, deletion line (first field "0",
// then the deleted ids: 0|123|456), formula line (nine fields: id|province|city|type|
// a1|c|a1c|b|n, then optionally two more: area|source, the formula's 适用范围 and 出处 as
// the user typed them; a reader of nine fields skips them). Fields are separated by "|"
// only; a field that begins with a double quote is a quoted field ("" inside is one quote).
// Only the first deletion line counts.
//
// The file is read with byte-order-mark detection (UTF-8, UTF-16), GBK otherwise, and
// written back whole, atomically, in the encoding it was read in (GBK for a new file),
// keeping every line - comments and blanks included - in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formula/TFormulaObject.h"
#include "platform/Encoding.h"

namespace pluvora::database {

inline constexpr const char* kUserFormulaFileName = "自定义暴雨强度公式.txt";
inline constexpr int kFirstUserFormulaId = 50001;
inline constexpr const char* kUserFormulaTitle = "自定义";

// The file cannot be read or decoded, or must not be written; what() is the message.
class UserFormulaFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class LineKind { Comment, Blank, Deletion, Formula };

// Splits a line into its fields at "|"; a field beginning with a double quote runs to
// its closing quote ("" is one quote; "|" inside is kept); text after the closing quote
// up to the next "|" is appended to the field; an unclosed quote runs to the line's end.
// An empty line has no fields; a trailing "|" gives a last empty field.
std::vector<std::string> splitFields(std::string_view line);
LineKind classifyLine(std::string_view line);

// A formula line read into its fields (trimmed).
struct UserFormulaLine {
    std::string id, province, city, type, a1, c, a1c, b, n;
    std::string area{}, source{};  // fields 10 and 11 (适用范围, 出处); empty when the line has none
};
// The formula line's fields, or nothing for other kinds and lines of fewer than nine fields.
std::optional<UserFormulaLine> parseFormulaLine(std::string_view line);
// Whether a type's bits make a formula (the bits are FormulaBits; the formula dialog writes
// a unit code 17, 34 or 50 plus a style code 256 or 512 plus a logarithm code 4096 or 8192):
// no bit outside FormulaBits and not negative; one left side (q or i, not both); a unit
// (L/s·ha, mm/min or both for mm/h); one style and one logarithm, each not both of its
// kind. A free-form formula (a1 "@") needs side and unit only; a style or logarithm given
// must still be one of its kind.
bool isFormulaType(std::int32_t type, bool freeForm);
// The record of a formula line: A_Area and A_source from fields 10 and 11, condition empty,
// title "自定义".
// Throws UserFormulaFileError when the type field is no whole number or makes no formula;
// the message names the line (lineNumber counted from 1; 0: not named) and the formula id.
TFormulaObject toFormulaObject(const UserFormulaLine& line, int lineNumber = 0);

// A formula line made by plain joining with "|" (no blanks around fields). Throws
// UserFormulaFileError when a field holds "|", a line break, begins with a double quote
// or has blanks around it, or when the id makes a deletion line ("0") or a comment ("//…"),
// since such a line would not read back as written. Area and source follow as fields 10
// and 11 when either is not empty (trimmed; quoted when they hold "|" or begin with a
// double quote); a line break in them is refused.
std::string formatFormulaLine(const UserFormulaLine& line);

// Whether a coefficient text is a number or an expression that the formula engine computes
// once P and t are written in: balanced parentheses, and no unknown name, missing operand or
// empty expression (the value itself may fail for some P and t, as lg(P-1) at P = 1).
bool isComputableCoefficient(std::string_view text);
// A coefficient of a formula line that cannot be computed: its column (counted from 1), the
// member it is in, and whether it fails by itself or only once written into the formula
// (a sign after an operator, as C "-0.5" in 1+-0.5*lgP).
struct CoefficientFault {
    int column = 0;
    const char* name = "";
    std::string UserFormulaLine::*field = nullptr;
    bool inFormula = false;
};
// The first field that the formula's shape uses (free form: c, a1c; style two: a1, a1c, b,
// n; otherwise a1, c, b, n) and that is not computable by itself; else, when the formula as
// a whole is not computable, the first of those fields whose text replaced by 1 makes it so
// (the first field when none does). Nothing when the formula computes. The type must be one
// toFormulaObject takes.
std::optional<CoefficientFault> findUncomputableCoefficient(const UserFormulaLine& line);
// The same as a text: "第N栏(name)\"text\"不是数值或可计算的表达式" or "…\"写入公式后无法计算".
std::optional<std::string> uncomputableField(const UserFormulaLine& line);

// Ids of the first deletion line (fields after the first, as written); empty when none.
std::vector<std::string> deletedIds(const std::vector<std::string>& lines);
// 50001, raised by 1 while some formula line has that id as its (trimmed) first field.
int nextFreeId(const std::vector<std::string>& lines);

class UserFormulaFile {
public:
    // The file "自定义暴雨强度公式.txt" of programFolder, or of the per-user data folder when
    // the program folder is not writable (platform::locateUserFile).
    explicit UserFormulaFile(std::filesystem::path programFolder);

    // Where the file is read from, and where save() writes it.
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& savePath() const { return savePath_; }
    bool exists() const;

    // Empties the lines and reads the file into them (a missing file leaves them empty).
    // Throws UserFormulaFileError when the file cannot be read or is not valid text in
    // its encoding; the lines are then empty and save() refuses to overwrite the file.
    void load();
    // Writes the lines to the file (atomically; CR LF line ends unless the file read
    // used LF). Throws UserFormulaFileError when the last load failed or writing fails.
    void save() const;

    std::vector<std::string>& lines() { return lines_; }
    const std::vector<std::string>& lines() const { return lines_; }
    platform::TextEncoding encoding() const { return encoding_; }

private:
    std::filesystem::path path_;
    std::filesystem::path savePath_;
    bool inUserDataFolder_ = false;
    std::vector<std::string> lines_;
    platform::TextEncoding encoding_ = platform::TextEncoding::Gbk;
    std::string lineBreak_ = "\r\n";
    bool finalBreak_ = true;
    bool loadFailed_ = false;
};

}  // namespace pluvora::database
