#include "database/UserFormulaMaintenance.h"

#include <charconv>
#include <utility>

#include "text/Text.h"

namespace pluvora::database {
namespace {

using text::Trim;

constexpr const char* kBadValue = "数值有误，请检查！";
constexpr const char* kBadCharacters = "中不能包含“|”或换行，请检查！";
constexpr const char* kBadQuote = "不能以双引号开头，请检查！";
constexpr const char* kNotComputable = "不是数值或可计算的表达式，请检查！";
constexpr const char* kLineBreak = "中不能包含换行，请检查！";
constexpr const char* kNotInFormula = "写入公式后无法计算，请检查！";

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::size_t index(FormulaUnit u) { return static_cast<std::size_t>(u); }
std::size_t index(FormulaStyle s) { return static_cast<std::size_t>(s); }
std::size_t index(FormulaLog l) { return static_cast<std::size_t>(l); }

}  // namespace

int typeCode(const FormulaChoices& c) {
    if (c.style == FormulaStyle::Free) return kUnitCodes[index(c.unit)];
    return kUnitCodes[index(c.unit)] + kStyleCodes[index(c.style)] + kLogCodes[index(c.log)];
}

FormulaChoices choicesFromType(int type, const FormulaChoices& previous) {
    FormulaChoices c = previous;
    if (type & FormulaBits::StyleTwo)
        c.style = FormulaStyle::Two;
    else if (type & FormulaBits::StyleOne)
        c.style = FormulaStyle::One;

    const int unitBits = type & FormulaBits::UnitMask;
    if (type & FormulaBits::I) {
        if (unitBits == FormulaBits::UnitMask)
            c.unit = FormulaUnit::I_MmH;
        else if (unitBits == FormulaBits::UnitMmMin)
            c.unit = FormulaUnit::I_MmMin;
    } else if ((type & FormulaBits::Q) && unitBits == FormulaBits::UnitLsha) {
        c.unit = FormulaUnit::Q_Lsha;
    }

    if (type & FormulaBits::Lg)
        c.log = FormulaLog::Lg;
    else if (type & FormulaBits::Ln)
        c.log = FormulaLog::Ln;
    return c;
}

FormulaPreview formulaPreview(const FormulaChoices& c) {
    FormulaPreview p;
    p.choices = c;
    if (c.style == FormulaStyle::Free) {
        p.left = c.unit == FormulaUnit::Q_Lsha ? "q=" : "i=";
        p.cHint = p.cToolTip = "分子";
        p.bHint = "分母";
        p.nHint.clear();
        p.freeForm = true;
        return p;
    }
    const bool styleOne = c.style == FormulaStyle::One;
    p.bracketLeft = styleOne ? "(1+" : " + ";
    p.bracketRight = styleOne ? ")" : "";
    if (c.unit == FormulaUnit::Q_Lsha) {
        p.left = "q=";
        p.a1Hint = "167A1";
        p.cHint = styleOne ? "C" : "167A1C";
    } else {
        p.left = "i=";
        p.a1Hint = "A1";
        p.cHint = "C";
    }
    p.a1ToolTip = p.a1Hint;
    p.cToolTip = p.cHint;
    p.logLabel = c.log == FormulaLog::Lg ? "lgP" : "lnP";
    return p;
}

std::optional<FormulaFieldError> checkFormulaFields(const FormulaFields& f, const FormulaPreview& hints) {
    const struct {
        FormulaField field;
        const std::string& text;
        std::string name;
        bool used, coefficient;
    } order[] = {
        {FormulaField::Province, f.province, "[省/直辖市]", true, false},
        {FormulaField::City, f.city, "[市/地]", true, false},
        {FormulaField::A1, f.a1, "[" + hints.a1Hint + "]", !hints.freeForm, true},
        {FormulaField::C, f.c, "[" + hints.cHint + "]", true, true},
        {FormulaField::B, f.b, "[" + hints.bHint + "]", true, true},
        {FormulaField::N, f.n, "[" + hints.nHint + "]", !hints.freeForm, true},
    };
    for (const auto& e : order) {
        if (!e.used) continue;
        const std::string t = Trim(e.text);
        if (t.empty()) return FormulaFieldError{e.field, "出错：" + e.name + kBadValue};
        if (t.find_first_of("|\r\n") != std::string::npos)
            return FormulaFieldError{e.field, "出错：" + e.name + kBadCharacters};
        if (t.front() == '"') return FormulaFieldError{e.field, "出错：" + e.name + kBadQuote};
        if (e.coefficient && !isComputableCoefficient(t))
            return FormulaFieldError{e.field, "出错：" + e.name + kNotComputable};
    }
    // Each coefficient computes by itself; the formula must compute as a whole as well.
    if (const auto fault = findUncomputableCoefficient(makeFormulaLine(kFirstUserFormulaId, f, hints.choices))) {
        FormulaField field = FormulaField::N;
        std::string name = hints.nHint;
        if (fault->field == &UserFormulaLine::a1) {
            field = FormulaField::A1;
            name = hints.a1Hint;
        } else if (fault->field == &UserFormulaLine::c || (fault->field == &UserFormulaLine::a1c && !hints.freeForm)) {
            field = FormulaField::C;
            name = hints.cHint;
        } else if (fault->field == &UserFormulaLine::b || fault->field == &UserFormulaLine::a1c) {
            field = FormulaField::B;
            name = hints.bHint;
        }
        return FormulaFieldError{field, "出错：[" + name + "]" + (fault->inFormula ? kNotInFormula : kNotComputable)};
    }
    if (f.area.find_first_of("\r\n") != std::string::npos)
        return FormulaFieldError{FormulaField::Area, std::string("出错：[适用范围]") + kLineBreak};
    if (f.source.find_first_of("\r\n") != std::string::npos)
        return FormulaFieldError{FormulaField::Source, std::string("出错：[出处]") + kLineBreak};
    return std::nullopt;
}

DialogPreparation prepareForAdd() {
    DialogPreparation d;
    d.title = "添加";
    d.regionEditable = true;
    return d;
}

DialogPreparation prepareForModify(const TFormulaObject& formula, const std::string& province,
                                   const std::string& city, const FormulaChoices& previous) {
    DialogPreparation d;
    d.title = "修改";
    d.regionEditable = false;
    d.choices = choicesFromType(formula.Formula_Type, previous);
    d.fields.province = province;
    d.fields.city = city;
    d.fields.a1 = formula.a1;
    d.fields.c = (formula.Formula_Type & FormulaBits::StyleTwo) ? formula.a1c : formula.c;
    d.fields.b = formula.b;
    d.fields.n = formula.n;
    if (text::TrimView(formula.a1) == "@") {
        d.choices.style = FormulaStyle::Free;
        d.fields.a1.clear();
        d.fields.c = formula.c;
        d.fields.b = formula.a1c;
        d.fields.n.clear();
    }
    d.fields.area = formula.A_Area;
    d.fields.source = formula.A_source;
    return d;
}

UserFormulaLine makeFormulaLine(int id, const FormulaFields& f, const FormulaChoices& choices) {
    UserFormulaLine line;
    line.id = std::to_string(id);
    line.province = Trim(f.province);
    line.city = Trim(f.city);
    line.type = std::to_string(typeCode(choices));
    line.area = Trim(f.area);
    line.source = Trim(f.source);
    if (choices.style == FormulaStyle::Free) {
        line.a1 = "@";
        line.c = Trim(f.c);
        line.a1c = Trim(f.b);
        return line;
    }
    line.a1 = Trim(f.a1);
    (choices.style == FormulaStyle::One ? line.c : line.a1c) = Trim(f.c);
    line.b = Trim(f.b);
    line.n = Trim(f.n);
    return line;
}

int addFormulaLine(std::vector<std::string>& lines, const FormulaFields& fields, const FormulaChoices& choices) {
    const int id = nextFreeId(lines);
    lines.push_back(formatFormulaLine(makeFormulaLine(id, fields, choices)));
    return id;
}

void modifyFormulaLine(std::vector<std::string>& lines, int id, const FormulaFields& fields,
                       const FormulaChoices& choices) {
    const std::string line = formatFormulaLine(makeFormulaLine(id, fields, choices));
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (classifyLine(lines[i]) != LineKind::Formula) continue;
        const auto f = splitFields(lines[i]);
        if (!f.empty() && wholeNumber(Trim(f[0])) == id) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
    lines.push_back(line);
}

void deleteFormulaLines(std::vector<std::string>& lines, const std::string& id) {
    const std::string key = Trim(id);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (classifyLine(lines[i]) != LineKind::Formula) continue;
        const auto f = splitFields(lines[i]);
        if (!f.empty() && Trim(f[0]) == key) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    const auto number = wholeNumber(key);
    if (!number || *number >= 50000) return;
    for (auto& l : lines)
        if (classifyLine(l) == LineKind::Deletion) {
            l += "|" + key;
            return;
        }
    lines.push_back("0|" + key);
}

namespace {

// Loads the file for its encoding, puts the changed lines in and writes it whole.
MaintenanceOutcome writeLines(const std::filesystem::path& programFolder, std::vector<std::string> changed,
                              const std::vector<std::string>& unchanged, int id) {
    MaintenanceOutcome out;
    out.lines = unchanged;
    try {
        UserFormulaFile file(programFolder);
        file.load();
        file.lines() = changed;
        file.save();
    } catch (const std::exception& e) {
        out.errorMessage = e.what();
        return out;
    }
    out.saved = true;
    out.id = id;
    out.lines = std::move(changed);
    return out;
}

}  // namespace

MaintenanceOutcome storeFormula(const std::filesystem::path& programFolder, const std::vector<std::string>& lines,
                                const StoreRequest& request) {
    MaintenanceOutcome failed;
    failed.lines = lines;
    if (auto bad = checkFormulaFields(request.fields, formulaPreview(request.choices))) {
        failed.errorMessage = bad->message.substr(std::string_view("出错：").size());
        return failed;
    }
    std::vector<std::string> changed = lines;
    int id = 0;
    try {
        if (request.modifyId) {
            const auto number = wholeNumber(Trim(*request.modifyId));
            if (!number) {
                failed.errorMessage = "公式编号\"" + *request.modifyId + "\"不是整数！";
                return failed;
            }
            id = *number;
            modifyFormulaLine(changed, id, request.fields, request.choices);
        } else {
            id = addFormulaLine(changed, request.fields, request.choices);
        }
    } catch (const UserFormulaFileError& e) {
        failed.errorMessage = e.what();
        return failed;
    }
    return writeLines(programFolder, std::move(changed), lines, id);
}

MaintenanceOutcome deleteFormula(const std::filesystem::path& programFolder, const std::vector<std::string>& lines,
                                 const std::string& id) {
    std::vector<std::string> changed = lines;
    deleteFormulaLines(changed, id);
    return writeLines(programFolder, std::move(changed), lines, wholeNumber(Trim(id)).value_or(0));
}

std::string deleteQuestion(const std::string& province, const std::string& city, const std::string& entryText,
                           const std::string& displayText) {
    return "即将删除\"" + province + "-" + city + " " + entryText + "\"\r\n" + displayText + "\r\n是否确定？";
}

}  // namespace pluvora::database
