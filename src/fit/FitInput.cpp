// Reading the two input forms of a formula derivation: the intensity table and the annual
// maxima, from CSV/TSV text (UTF-8 with or without BOM, or GBK) or from the first sheet of an
// .xlsx workbook. Every refusal names the file, the line (row) and the column.
#include <algorithm>
#include <cmath>
#include <map>

#include "fit/FormulaFit.h"
#include "platform/Encoding.h"
#include "platform/ZipPackage.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::fit {
namespace {

using Grid = std::vector<std::vector<std::string>>;

[[noreturn]] void refuse(const std::string& message) { throw FitInputError{"出错：" + message}; }

std::string fileLabel(const std::string& fileName) { return "文件“" + text::Excerpt(fileName) + "”"; }

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::string decodeTextFile(const std::string& fileName, const std::string& bytes) {
    const bool bom = bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) == 0xEF ||
                                           static_cast<unsigned char>(bytes[0]) == 0xFF ||
                                           static_cast<unsigned char>(bytes[0]) == 0xFE);
    if (!bom && isValidUtf8(bytes)) return bytes;
    try {
        return platform::decodeText(bytes).utf8;
    } catch (const platform::EncodingError&) {
        refuse(fileLabel(fileName) + "既不是UTF-8也不是GBK编码的文本，请另存为UTF-8或GBK编码的CSV文件");
    }
}

std::vector<std::string> splitLine(const std::string& line) {
    std::string s = line;
    // A full-width comma separates like a comma.
    for (std::size_t p; (p = s.find("，")) != std::string::npos;) s.replace(p, std::string("，").size(), ",");
    const char sep = s.find('\t') != std::string::npos ? '\t' : (s.find(',') != std::string::npos ? ',' : ';');
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = s.find(sep, start);
        cells.push_back(text::Trim(s.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

// Rows of cells; empty lines give empty rows (kept so that line numbers stay true).
Grid textGrid(const std::string& fileName, const std::string& bytes) {
    const std::string textUtf8 = decodeTextFile(fileName, bytes);
    Grid grid;
    std::size_t start = 0;
    while (start <= textUtf8.size()) {
        std::size_t end = textUtf8.find('\n', start);
        if (end == std::string::npos) end = textUtf8.size();
        std::string line = textUtf8.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        grid.push_back(splitLine(line));
        start = end + 1;
    }
    return grid;
}

// --- The first sheet of an .xlsx workbook ---------------------------------------------------

std::string xmlUnescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        static const std::pair<std::string_view, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool done = false;
        for (const auto& [name, c] : entities)
            if (s.substr(i, name.size()) == name) {
                out += c;
                i += name.size() - 1;
                done = true;
                break;
            }
        if (!done) out += '&';
    }
    return out;
}

// The text of every <t>…</t> inside [from, to) joined (a rich-text string has several).
std::string joinedTexts(std::string_view xml) {
    std::string out;
    std::size_t pos = 0;
    while ((pos = xml.find("<t", pos)) != std::string_view::npos) {
        const std::size_t close = xml.find('>', pos);
        if (close == std::string_view::npos) break;
        if (xml[pos + 2] != '>' && xml[pos + 2] != ' ') {
            pos = close;
            continue;
        }
        if (xml[close - 1] == '/') {
            pos = close;
            continue;
        }
        const std::size_t end = xml.find("</t>", close);
        if (end == std::string_view::npos) break;
        out += xmlUnescape(xml.substr(close + 1, end - close - 1));
        pos = end + 4;
    }
    return out;
}

std::string attribute(std::string_view tag, std::string_view name) {
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t p = tag.find(key);
    if (p == std::string_view::npos) return {};
    const std::size_t start = p + key.size();
    const std::size_t end = tag.find('"', start);
    return end == std::string_view::npos ? std::string() : std::string(tag.substr(start, end - start));
}

Grid workbookGrid(const std::string& fileName, const std::string& bytes) {
    constexpr std::uint64_t kMaxPartBytes = 64u << 20;
    std::string sheet, shared;
    try {
        sheet = platform::readZipEntry(bytes, "xl/worksheets/sheet1.xml", kMaxPartBytes);
    } catch (const std::exception&) {
        refuse(fileLabel(fileName) + "不是可读取的Excel工作簿（找不到第一个工作表）");
    }
    try {
        shared = platform::readZipEntry(bytes, "xl/sharedStrings.xml", kMaxPartBytes);
    } catch (const std::exception&) {
        shared.clear();  // a workbook of numbers only has no shared strings
    }
    std::vector<std::string> strings;
    for (std::size_t pos = 0; (pos = shared.find("<si", pos)) != std::string::npos;) {
        const std::size_t end = shared.find("</si>", pos);
        if (end == std::string::npos) break;
        strings.push_back(joinedTexts(std::string_view(shared).substr(pos, end - pos)));
        pos = end + 5;
    }
    Grid grid;
    for (std::size_t pos = 0; (pos = sheet.find("<c ", pos)) != std::string::npos;) {
        const std::size_t tagEnd = sheet.find('>', pos);
        if (tagEnd == std::string::npos) break;
        const std::string_view tag = std::string_view(sheet).substr(pos, tagEnd - pos + 1);
        const std::string ref = attribute(tag, "r");
        const std::string type = attribute(tag, "t");
        std::string value;
        std::size_t next = tagEnd + 1;
        if (tag.size() >= 2 && tag[tag.size() - 2] != '/') {
            const std::size_t end = sheet.find("</c>", tagEnd);
            if (end == std::string::npos) break;
            const std::string_view body = std::string_view(sheet).substr(tagEnd + 1, end - tagEnd - 1);
            if (type == "inlineStr") {
                value = joinedTexts(body);
            } else {
                const std::size_t v = body.find("<v>");
                const std::size_t ve = body.find("</v>");
                if (v != std::string_view::npos && ve != std::string_view::npos && ve > v)
                    value = xmlUnescape(body.substr(v + 3, ve - v - 3));
                if (type == "s") {
                    const auto index = text::tryTextToFloat(value);
                    value = index && *index >= 0 && *index < static_cast<double>(strings.size())
                                ? strings[static_cast<std::size_t>(*index)]
                                : std::string();
                }
            }
            next = end + 4;
        }
        // "B12": column letters, then the row number.
        std::size_t k = 0;
        std::size_t column = 0;
        while (k < ref.size() && ref[k] >= 'A' && ref[k] <= 'Z') column = column * 26 + (ref[k++] - 'A' + 1);
        const auto row = text::tryTextToFloat(ref.substr(k));
        if (column == 0 || !row || *row < 1 || *row > 1e6 || column > 16384) {
            pos = next;
            continue;
        }
        const auto r = static_cast<std::size_t>(*row) - 1;
        if (grid.size() <= r) grid.resize(r + 1);
        if (grid[r].size() < column) grid[r].resize(column);
        grid[r][column - 1] = text::Trim(value);
        pos = next;
    }
    for (auto& row : grid)
        while (!row.empty() && row.back().empty()) row.pop_back();
    return grid;
}

Grid readGrid(const std::string& fileName, const std::string& bytes) {
    if (bytes.empty()) refuse(fileLabel(fileName) + "是空的");
    if (bytes.rfind("PK\x03\x04", 0) == 0) return workbookGrid(fileName, bytes);
    return textGrid(fileName, bytes);
}

std::string compact(std::string s) {
    std::string out;
    for (char c : s)
        if (!text::IsBlank(c)) out += c;
    return text::ToUpperAscii(out);
}

struct Header {
    std::size_t line = 0;  // 0-based index in the grid
    std::vector<double> durations;
};

// The first non-empty row: the unit cell, then the durations.
Header readHeader(const std::string& fileName, const Grid& grid, std::string& unitCell) {
    std::size_t r = 0;
    while (r < grid.size() && grid[r].empty()) ++r;
    if (r == grid.size()) refuse(fileLabel(fileName) + "没有任何数据");
    Header h;
    h.line = r;
    unitCell = grid[r][0];
    if (grid[r].size() < 2) refuse(fileLabel(fileName) + "第" + std::to_string(r + 1) + "行：首行应在单位之后列出各历时（分钟）");
    for (std::size_t c = 1; c < grid[r].size(); ++c) {
        const auto t = text::tryTextToFloat(grid[r][c]);
        const std::string where = fileLabel(fileName) + "第" + std::to_string(r + 1) + "行第" + std::to_string(c + 1) + "列";
        if (!t) refuse(where + "“" + text::Excerpt(grid[r][c]) + "”不是历时（分钟）");
        if (*t <= 0 || *t > 10080) refuse(where + "：历时" + text::FormatGeneral(*t) + "分钟不在0～10080分钟之内");
        if (!h.durations.empty() && *t <= h.durations.back())
            refuse(where + "：历时应从小到大排列且不重复（" + text::FormatGeneral(*t) + "分钟在" +
                   text::FormatGeneral(h.durations.back()) + "分钟之后）");
        h.durations.push_back(*t);
    }
    if (h.durations.size() < 4) refuse(fileLabel(fileName) + "至少需要4个历时才能推求公式（现有" + std::to_string(h.durations.size()) + "个）");
    return h;
}

// Reads the body rows: first cell the row key, then one positive number per duration.
template <typename KeyCheck>
void readBody(const std::string& fileName, const Grid& grid, const Header& h, const std::string& keyName,
              KeyCheck checkKey, std::vector<double>& keys, std::vector<std::vector<double>>& values) {
    for (std::size_t r = h.line + 1; r < grid.size(); ++r) {
        const auto& row = grid[r];
        if (row.empty()) continue;
        const std::string line = fileLabel(fileName) + "第" + std::to_string(r + 1) + "行";
        const auto key = text::tryTextToFloat(row[0]);
        if (!key) refuse(line + "第1列“" + text::Excerpt(row[0]) + "”不是" + keyName);
        checkKey(*key, line);
        if (!keys.empty() && *key <= keys.back())
            refuse(line + "：" + keyName + "应从小到大排列且不重复（" + text::FormatGeneral(*key) + "在" +
                   text::FormatGeneral(keys.back()) + "之后）");
        if (row.size() > h.durations.size() + 1)
            refuse(line + "的数值比首行的历时多（" + std::to_string(row.size() - 1) + "个数值，" +
                   std::to_string(h.durations.size()) + "个历时）");
        std::vector<double> cells;
        for (std::size_t c = 1; c <= h.durations.size(); ++c) {
            const std::string cell = line + "第" + std::to_string(c + 1) + "列（t=" + text::FormatGeneral(h.durations[c - 1]) + "分钟）";
            if (c >= row.size() || row[c].empty()) refuse(cell + "缺少数值");
            const auto v = text::tryTextToFloat(row[c]);
            if (!v) refuse(cell + "“" + text::Excerpt(row[c]) + "”不是数值");
            if (*v <= 0 || *v > 1e6) refuse(cell + "的数值" + text::FormatGeneral(*v) + "应大于0");
            cells.push_back(*v);
        }
        keys.push_back(*key);
        values.push_back(std::move(cells));
    }
}

}  // namespace

IntensityTable readIntensityTable(const std::string& fileName, const std::string& bytes) {
    const Grid grid = readGrid(fileName, bytes);
    std::string unitCell;
    const Header h = readHeader(fileName, grid, unitCell);
    const std::string unit = compact(unitCell);
    IntensityTable table;
    if (unit.rfind("I(", 0) == 0 && unit.find("MM/MIN") != std::string::npos)
        table.unit = TableUnit::MmPerMin;
    else if (unit.rfind("Q(", 0) == 0 && unit.find("L/S") != std::string::npos)
        table.unit = TableUnit::LitresPerSecondHectare;
    else if (unit == compact("年份"))
        refuse(fileLabel(fileName) + "是年最大值资料（首格为“年份”），请按年最大值资料推求");
    else
        refuse(fileLabel(fileName) + "第" + std::to_string(h.line + 1) + "行第1列应为单位“i(mm/min)”或“q(L/s.ha)”，而不是“" +
               text::Excerpt(unitCell) + "”");
    table.durations_min = h.durations;
    std::vector<std::vector<double>> values;
    readBody(fileName, grid, h, "重现期（年）",
             [](double P, const std::string& line) {
                 if (P <= 0 || P > 10000) refuse(line + "：重现期" + text::FormatGeneral(P) + "年不在0～10000年之内");
             },
             table.returnPeriods_years, values);
    if (table.returnPeriods_years.empty()) refuse(fileLabel(fileName) + "只有首行，没有任何重现期的数值");
    const double factor = table.unit == TableUnit::MmPerMin ? kLitresPerSecondHectarePerMmPerMin : 1.0;
    for (auto& row : values)
        for (double& v : row) v *= factor;
    table.q_lsha = std::move(values);
    // Intensities fall with the duration and rise with the return period.
    auto lineOf = [&](std::size_t row) {
        std::size_t r = h.line + 1, seen = 0;
        for (; r < grid.size(); ++r)
            if (!grid[r].empty() && seen++ == row) break;
        return fileLabel(fileName) + "第" + std::to_string(r + 1) + "行";
    };
    for (std::size_t p = 0; p < table.q_lsha.size(); ++p)
        for (std::size_t c = 1; c < table.durations_min.size(); ++c)
            if (!(table.q_lsha[p][c] < table.q_lsha[p][c - 1]))
                refuse(lineOf(p) + "第" + std::to_string(c + 2) + "列（t=" + text::FormatGeneral(table.durations_min[c]) +
                       "分钟）：强度不小于前一历时的强度，暴雨强度应随历时减小");
    for (std::size_t p = 1; p < table.q_lsha.size(); ++p)
        for (std::size_t c = 0; c < table.durations_min.size(); ++c)
            if (!(table.q_lsha[p][c] > table.q_lsha[p - 1][c]))
                refuse(lineOf(p) + "第" + std::to_string(c + 2) + "列（t=" + text::FormatGeneral(table.durations_min[c]) +
                       "分钟）：强度不大于上一重现期的强度，暴雨强度应随重现期增大");
    return table;
}

AnnualMaxima readAnnualMaxima(const std::string& fileName, const std::string& bytes) {
    const Grid grid = readGrid(fileName, bytes);
    std::string unitCell;
    const Header h = readHeader(fileName, grid, unitCell);
    if (compact(unitCell) != compact("年份"))
        refuse(fileLabel(fileName) + "第" + std::to_string(h.line + 1) + "行第1列应为“年份”（年最大值资料），而不是“" +
               text::Excerpt(unitCell) + "”");
    AnnualMaxima maxima;
    maxima.durations_min = h.durations;
    std::vector<double> years;
    readBody(fileName, grid, h, "年份",
             [](double year, const std::string& line) {
                 if (year < 1000 || year > 9999 || year != std::floor(year))
                     refuse(line + "：年份" + text::FormatGeneral(year) + "不是四位数的年份");
             },
             years, maxima.depth_mm);
    for (double y : years) maxima.years.push_back(static_cast<int>(y));
    if (static_cast<int>(maxima.years.size()) < kMinimumYears)
        refuse(fileLabel(fileName) + "只有" + std::to_string(maxima.years.size()) + "年的资料，年最大值法至少需要" +
               std::to_string(kMinimumYears) + "年（《城市暴雨强度公式编制和设计暴雨雨型确定技术导则》）");
    return maxima;
}

}  // namespace pluvora::fit
