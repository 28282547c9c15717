#include "database/UserFormulaFile.h"

#include <charconv>
#include <system_error>

#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "text/Text.h"

namespace pluvora::database {
namespace fs = std::filesystem;
using text::Trim;

std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    if (n == 0) return fields;
    while (true) {
        std::string field;
        if (i < n && line[i] == '"') field = text::ReadQuoted(line, i);
        while (i < n && line[i] != '|') field += line[i++];
        fields.push_back(std::move(field));
        if (i >= n) break;
        ++i;  // the "|"; a trailing one gives a last empty field
    }
    return fields;
}

LineKind classifyLine(std::string_view line) {
    std::string t = Trim(line);
    if (t.empty()) return LineKind::Blank;
    if (t.compare(0, 2, "//") == 0) return LineKind::Comment;
    auto fields = splitFields(t);
    if (!fields.empty() && Trim(fields[0]) == "0") return LineKind::Deletion;
    return LineKind::Formula;
}

std::optional<UserFormulaLine> parseFormulaLine(std::string_view line) {
    if (classifyLine(line) != LineKind::Formula) return std::nullopt;
    auto f = splitFields(line);
    if (f.size() < 9) return std::nullopt;
    for (auto& s : f) s = Trim(s);
    UserFormulaLine out{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
    if (f.size() > 9) out.area = f[9];
    if (f.size() > 10) out.source = f[10];
    return out;
}

bool isFormulaType(std::int32_t type, bool freeForm) {
    using namespace FormulaBits;
    constexpr std::int32_t known = Q | I | UnitMask | StyleOne | StyleTwo | Lg | Ln;
    if (type < 0 || (type & ~known) != 0) return false;
    const std::int32_t side = type & (Q | I);
    if ((side != Q && side != I) || (type & UnitMask) == 0) return false;
    const std::int32_t style = type & (StyleOne | StyleTwo);
    const std::int32_t log = type & (Lg | Ln);
    const bool oneStyle = style == StyleOne || style == StyleTwo;
    const bool oneLog = log == Lg || log == Ln;
    if (freeForm) return (style == 0 || oneStyle) && (log == 0 || oneLog);
    return oneStyle && oneLog;
}

TFormulaObject toFormulaObject(const UserFormulaLine& line, int lineNumber) {
    auto refuse = [&](const char* what) {
        const std::string where = lineNumber > 0 ? std::string(kUserFormulaFileName) + "第" + std::to_string(lineNumber) + "行：" : "";
        return UserFormulaFileError(where + "自定义公式" + text::Excerpt(line.id) + "的类型\"" + text::Excerpt(line.type) +
                                    "\"" + what + "，请检查" + kUserFormulaFileName + "！");
    };
    TFormulaObject f;
    f.id = line.id;
    std::int32_t type = 0;
    auto [ptr, ec] = std::from_chars(line.type.data(), line.type.data() + line.type.size(), type);
    if (line.type.empty() || ec != std::errc() || ptr != line.type.data() + line.type.size()) throw refuse("不是整数");
    if (!isFormulaType(type, text::TrimView(line.a1) == "@")) throw refuse("不是有效的公式类型");
    f.Formula_Type = type;
    f.a1 = line.a1;
    f.c = line.c;
    f.a1c = line.a1c;
    f.b = line.b;
    f.n = line.n;
    f.A_Area = line.area;
    f.A_source = line.source;
    f.A_title = kUserFormulaTitle;
    return f;
}

std::string formatFormulaLine(const UserFormulaLine& line) {
    const std::string* fields[] = {&line.id, &line.province, &line.city, &line.type, &line.a1,
                                   &line.c,  &line.a1c,      &line.b,    &line.n};
    std::string out;
    for (std::size_t i = 0; i < 9; ++i) {
        const std::string& f = *fields[i];
        if (f.find('|') != std::string::npos || f.find('\n') != std::string::npos ||
            f.find('\r') != std::string::npos)
            throw UserFormulaFileError("\"" + f + "\"中不能包含字符“|”或换行！");
        if (!f.empty() && f[0] == '"') throw UserFormulaFileError("\"" + f + "\"不能以双引号开头！");
        if (Trim(f) != f) throw UserFormulaFileError("\"" + f + "\"前后不能有空格！");
        if (i) out += '|';
        out += f;
    }
    // An id "0" would make a deletion line, one beginning with "//" a comment.
    if (classifyLine(out) != LineKind::Formula) throw UserFormulaFileError("\"" + line.id + "\"不能作为公式编号！");
    // 适用范围 and 出处: free texts, quoted where the reader would cut or unquote them.
    const std::string area = Trim(line.area), source = Trim(line.source);
    if (area.empty() && source.empty()) return out;
    for (const std::string* f : {&area, &source}) {
        if (f->find_first_of("\r\n") != std::string::npos)
            throw UserFormulaFileError("\"" + text::Excerpt(*f) + "\"中不能包含换行！");
        out += '|';
        out += (f->find('|') != std::string::npos || (!f->empty() && f->front() == '"')) ? text::Quote(*f) : *f;
        if (source.empty()) break;
    }
    return out;
}

namespace {

// Whether a calculation text (P and t as letters) computes at P = 2 and t = 10, which lie in
// every formula's range: only the errors of the text count, not those of a value.
bool computes(std::string_view calcText) {
    try {
        TFormula().Calc(WritePAndT(calcText, 2, 10));
    } catch (const FormulaError& e) {
        const std::string_view m = e.what();
        return m != FormulaMessages::UnrecognisedValue && m != FormulaMessages::InvalidExpression &&
               m != FormulaMessages::StackUnderflow;
    }
    return true;
}

bool formulaComputes(const UserFormulaLine& line) {
    TFormulaObject f = toFormulaObject(line);
    BuildFormulaText(f);
    return computes(f.A_计算公式);
}

}  // namespace

bool isComputableCoefficient(std::string_view coefficient) {
    int depth = 0;
    for (char ch : coefficient) {
        if (ch == '(') ++depth;
        if (ch == ')' && --depth < 0) return false;
    }
    return depth == 0 && computes(CleanUpCalcText(coefficient));
}

std::optional<CoefficientFault> findUncomputableCoefficient(const UserFormulaLine& line) {
    using L = UserFormulaLine;
    const CoefficientFault a1{5, "a1", &L::a1}, c{6, "c", &L::c}, a1c{7, "a1c", &L::a1c}, b{8, "b", &L::b},
        n{9, "n", &L::n};
    std::int32_t type = 0;
    std::from_chars(line.type.data(), line.type.data() + line.type.size(), type);
    std::vector<CoefficientFault> used;
    if (text::TrimView(line.a1) == "@")
        used = {c, a1c};
    else if (type & FormulaBits::StyleTwo)
        used = {a1, a1c, b, n};
    else
        used = {a1, c, b, n};
    for (const CoefficientFault& f : used)
        if (!isComputableCoefficient(line.*f.field)) return f;
    if (formulaComputes(line)) return std::nullopt;
    for (CoefficientFault f : used) {
        UserFormulaLine trial = line;
        trial.*f.field = "1";
        f.inFormula = true;
        if (formulaComputes(trial)) return f;
    }
    CoefficientFault first = used.front();
    first.inFormula = true;
    return first;
}

std::optional<std::string> uncomputableField(const UserFormulaLine& line) {
    const auto fault = findUncomputableCoefficient(line);
    if (!fault) return std::nullopt;
    return "第" + std::to_string(fault->column) + "栏(" + fault->name + ")\"" + text::Excerpt(line.*fault->field) + "\"" +
           (fault->inFormula ? "写入公式后无法计算" : "不是数值或可计算的表达式");
}

std::vector<std::string> deletedIds(const std::vector<std::string>& lines) {
    for (const auto& l : lines) {
        if (classifyLine(l) != LineKind::Deletion) continue;
        auto f = splitFields(Trim(l));
        return std::vector<std::string>(f.begin() + 1, f.end());
    }
    return {};
}

int nextFreeId(const std::vector<std::string>& lines) {
    std::vector<std::string> ids;
    for (const auto& l : lines) {
        if (classifyLine(l) != LineKind::Formula) continue;
        auto f = splitFields(l);
        if (!f.empty()) ids.push_back(Trim(f[0]));
    }
    int id = kFirstUserFormulaId;
    for (bool taken = true; taken;) {
        taken = false;
        std::string text = std::to_string(id);
        for (const auto& s : ids)
            if (s == text) {
                taken = true;
                ++id;
                break;
            }
    }
    return id;
}

UserFormulaFile::UserFormulaFile(fs::path programFolder) {
    const auto where = platform::locateUserFile(programFolder, kUserFormulaFileName);
    path_ = where.read;
    savePath_ = where.write;
    inUserDataFolder_ = where.inUserDataFolder;
}

bool UserFormulaFile::exists() const {
    std::error_code ec;
    return fs::exists(path_, ec);
}

void UserFormulaFile::load() {
    lines_.clear();
    loadFailed_ = false;
    encoding_ = platform::TextEncoding::Gbk;
    lineBreak_ = "\r\n";
    finalBreak_ = true;
    if (!exists()) return;
    platform::DecodedText text;
    std::string bytes;
    try {
        bytes = platform::readFileBytes(path_);
    } catch (const platform::FileError& e) {
        // Not a file that can be read (a folder, a FIFO, no permission): what the system
        // found, with the path; no advice about the encoding.
        loadFailed_ = true;
        throw UserFormulaFileError(std::string("无法读取") + kUserFormulaFileName + "：" + e.what());
    }
    try {
        text = platform::decodeText(bytes);
    } catch (const std::exception& e) {
        loadFailed_ = true;
        throw UserFormulaFileError(std::string("无法读取") + kUserFormulaFileName +
                                   "，请将其保存为ANSI或带BOM的UTF-8编码后重试！(" + e.what() + ")");
    }
    encoding_ = text.encoding;
    const std::string& s = text.utf8;
    std::size_t firstBreak = s.find_first_of("\r\n");
    if (firstBreak != std::string::npos && s[firstBreak] == '\n') lineBreak_ = "\n";
    // Lines end at CR LF, LF or CR, as a text file's lines do.
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines_.push_back(s.substr(start));
            finalBreak_ = false;
            break;
        }
        lines_.push_back(s.substr(start, end - start));
        start = end + ((s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1);
    }
}

void UserFormulaFile::save() const {
    if (loadFailed_)
        throw UserFormulaFileError(std::string(kUserFormulaFileName) + "未能读取，为避免丢失其内容，未写入任何修改！");
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        if (i + 1 < lines_.size() || finalBreak_) text += lineBreak_;
    }
    try {
        // A per-user data folder that cannot be made shows in the write's own message.
        std::error_code ec;
        if (inUserDataFolder_) fs::create_directories(savePath_.parent_path(), ec);
        platform::writeFileAtomically(savePath_, platform::encodeText(text, encoding_));
    } catch (const std::exception& e) {
        throw UserFormulaFileError(std::string("无法写入") + kUserFormulaFileName + "：" + e.what());
    }
}

}  // namespace pluvora::database
