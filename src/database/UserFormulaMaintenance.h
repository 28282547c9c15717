// Adding, modifying and deleting the user's own formulas: the rules of the formula dialog
// TFormAddModifyFormula (its three lists and their type codes, the preview of the formula's
// shape, preparing it for adding or modifying, checking its fields) and the changes they
// make to the user formula lines, which are then written whole to the user formula file.
//
// Type of a stored formula = unit code + style code + logarithm code:
//   "暴雨强度 q (L/s·ha)" 17, "暴雨强度 i (mm/min)" 34, "暴雨强度 i (mm/h)" 50,
//   "样式一" 256, "样式二" 512, "   lg" 4096, "   ln" 8192.
// A free-form formula ("自由式（分子/分母）": a1 "@", the numerator in c and the denominator in
// a1c, written as expressions in P and t) has the unit code only: its logarithms are in its
// expressions.
// Ids: an added formula takes the first free number from 50001 up (gaps included); a
// modified formula keeps its id (a database formula's id below 50000 makes the user line
// replace the database row); deleting a database formula records its id on the deletion
// line "0|id|id...".
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "database/UserFormulaFile.h"
#include "formula/TFormulaObject.h"

namespace pluvora::database {

// The entries of the three lists, in list order (the enum value is the entry's index).
enum class FormulaUnit { Q_Lsha, I_MmMin, I_MmH };
enum class FormulaStyle { One, Two, Free };
enum class FormulaLog { Lg, Ln };

inline constexpr std::array<const char*, 3> kUnitEntries = {"暴雨强度 q (L/s·ha)", "暴雨强度 i (mm/min)",
                                                            "暴雨强度 i (mm/h)"};
inline constexpr std::array<const char*, 3> kStyleEntries = {"样式一", "样式二", "自由式（分子/分母）"};
inline constexpr std::array<const char*, 2> kLogEntries = {"   lg", "   ln"};
inline constexpr std::array<int, 3> kUnitCodes = {17, 34, 50};
inline constexpr std::array<int, 2> kStyleCodes = {256, 512};
inline constexpr std::array<int, 2> kLogCodes = {4096, 8192};

struct FormulaChoices {
    FormulaUnit unit = FormulaUnit::Q_Lsha;
    FormulaStyle style = FormulaStyle::One;
    FormulaLog log = FormulaLog::Lg;
    bool operator==(const FormulaChoices&) const = default;
};

// Unit code + style code + logarithm code (the unit code only for a free-form formula).
int typeCode(const FormulaChoices& choices);

// The choices a formula type shows when it is modified: each list takes the entry whose
// bits the type carries (style two before style one, lg before ln, the unit by the i/q bit
// and the unit bits); a list whose bits are absent keeps its entry in previous. (A free-form
// formula is known by its a1, not by its type: prepareForModify.)
FormulaChoices choicesFromType(int formulaType, const FormulaChoices& previous);

// What the preview panel and the parameter edits show for a set of choices.
struct FormulaPreview {
    std::string left;          // "q=" or "i="
    std::string bracketLeft;   // "(1+" (style one) or " + " (style two); empty (free form)
    std::string bracketRight;  // ")" or empty
    std::string logLabel;      // "lgP" or "lnP"; empty (free form)
    std::string a1Hint, a1ToolTip;  // Edit_a1_1: "167A1" (q) or "A1" (i); empty (free form: not used)
    std::string cHint, cToolTip;    // Edit_c_1: "C", or "167A1C" for a q formula of style two; "分子" (free form)
    std::string bHint = "b";        // Edit_b_1: "b"; "分母" (free form)
    std::string nHint = "n";        // Edit_n_1: "n"; empty (free form: not used)
    bool freeForm = false;          // only Edit_c_1 and Edit_b_1 are used, as numerator and denominator
    FormulaChoices choices;         // what it shows
};
FormulaPreview formulaPreview(const FormulaChoices& choices);

// The edits of the dialog, in the order they are checked, and their texts as typed. For a
// free-form formula c is the numerator and b the denominator; a1 and n are not used. Area
// (适用范围) and source (出处) are free texts, kept with the formula (fields 10 and 11 of its
// line) and shown like a shipped formula's.
enum class FormulaField { Province, City, A1, C, B, N, Area, Source };
struct FormulaFields {
    std::string province, city, a1, c, b, n;
    std::string area{}, source{};
};

// A field that cannot be stored: the edit, and the balloon text shown at it.
struct FormulaFieldError {
    FormulaField field = FormulaField::Province;
    std::string message;
};

// Checks the fields in order; the first that fails is returned. A field fails when its
// trimmed text is empty ("出错：" + name + "数值有误，请检查！"), when it would not
// read back from the file as the same field: it holds "|" or a line break, or its
// trimmed text begins with a double quote, and, for the coefficients, when it is no number
// or expression the formula engine computes (isComputableCoefficient: "出错：" + name +
// "不是数值或可计算的表达式，请检查！"); then the formula as a whole must compute
// (findUncomputableCoefficient: "出错：" + name + "写入公式后无法计算，请检查！"). Names: "[省/直辖市]", "[市/地]", and "[" + the
// edit's hint + "]" for the formula edits the preview uses (hints of the preview). Area
// and source may be empty and may hold "|" or quotes; a line break in them fails
// ("[适用范围]" / "[出处]" + "中不能包含换行，请检查！").
std::optional<FormulaFieldError> checkFormulaFields(const FormulaFields& fields, const FormulaPreview& hints);

// How the dialog is prepared.
struct DialogPreparation {
    std::string title;          // "添加" or "修改"
    bool regionEditable = true;  // province and city edits enabled (adding only)
    FormulaChoices choices;
    FormulaFields fields;
};
// Adding: empty edits, every list on its first entry.
DialogPreparation prepareForAdd();
// Modifying: province and city of the last calculation (not editable), the lists from the
// formula's type (previous: the lists' entries before; a1 "@" selects the free form), the
// parameter edits from the formula (Edit_c_1 shows a1c for a style-two formula, c
// otherwise; a free-form formula shows c and a1c in Edit_c_1 and Edit_b_1 and nothing in
// the others), area and source from the formula's A_Area and A_source.
DialogPreparation prepareForModify(const TFormulaObject& formula, const std::string& province,
                                   const std::string& city, const FormulaChoices& previous);

// The formula line of the fields (trimmed) under an id. Edit_c_1 goes to c for style one
// and to a1c for style two; a free-form formula is written a1 "@", c the numerator, a1c
// the denominator, b and n empty. Area and source go to fields 10 and 11.
UserFormulaLine makeFormulaLine(int id, const FormulaFields& fields, const FormulaChoices& choices);

// Changes of the user formula lines (comment, blank and deletion lines stay where they are).
// Appends the formula under the first free id from 50001 up and returns that id.
int addFormulaLine(std::vector<std::string>& lines, const FormulaFields& fields, const FormulaChoices& choices);
// Removes every formula line whose first field is the whole number id (lines whose first
// field is no whole number are skipped) and appends the formula under id.
void modifyFormulaLine(std::vector<std::string>& lines, int id, const FormulaFields& fields,
                       const FormulaChoices& choices);
// Removes the first formula line whose first field, trimmed, equals id; an id below 50000
// (a database formula) is then added as the last field of the first deletion line, or as a
// new last line "0|id" when there is none.
void deleteFormulaLines(std::vector<std::string>& lines, const std::string& id);

// The outcome of an operation on the user formula file.
struct MaintenanceOutcome {
    bool saved = false;
    int id = 0;                      // the id written (add and modify)
    std::vector<std::string> lines;  // the lines as written
    std::string errorMessage;        // when not saved: why (shown after "出错：")
};

// What to store: the dialog's fields and choices, and for a modify the id of the formula.
struct StoreRequest {
    FormulaFields fields;
    FormulaChoices choices;
    std::optional<std::string> modifyId;  // the current formula's id; none: add
};

// Applies the change to a copy of lines (the user formula lines in memory) and writes the
// whole list to the user formula file of programFolder, in the encoding the file is in
// (GBK for a new file). Nothing is written when the fields fail their check or the file
// cannot be read or written; lines are then returned unchanged.
MaintenanceOutcome storeFormula(const std::filesystem::path& programFolder, const std::vector<std::string>& lines,
                                const StoreRequest& request);
MaintenanceOutcome deleteFormula(const std::filesystem::path& programFolder, const std::vector<std::string>& lines,
                                 const std::string& id);

// The question before deleting: "即将删除\"province-city entry\"\r\ndisplay\r\n是否确定？".
std::string deleteQuestion(const std::string& province, const std::string& city, const std::string& entryText,
                           const std::string& displayText);

}  // namespace pluvora::database
