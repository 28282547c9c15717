#include "network/DetailFile.h"

#include <set>

#include "BuildSettings.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "text/Text.h"

namespace pluvora::network {
namespace fs = std::filesystem;
namespace {

const std::string kHeaderMark = "室外详细计算文件";
const std::string kVersion100 = "版本号1.00";
const std::string kNodeNamesHeader = "节点";
const std::string kGroundHeader = "地面标高m";
const std::string kExtraFlowHeader = "附加流量L/s";

// Separators between fields besides the comma: the blanks, and DEL, which the writer
// quotes like them.
bool isBlankOrControl(unsigned char ch) { return text::IsBlank(static_cast<char>(ch)) || ch == 0x7F; }

bool needsQuotes(std::string_view field) {
    for (unsigned char ch : field)
        if (isBlankOrControl(ch) || ch == '"' || ch == ',') return true;
    return false;
}

// Lines split at CR LF, LF or CR; a final line end adds no empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text, start, i - start);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text, start, std::string::npos);
    return lines;
}

[[noreturn]] void refuse() { throw DetailFileError(kNotADetailFile, "错误"); }

// A file that has the header mark but whose lines do not fit together.
[[noreturn]] void malformed(const std::string& what) { throw DetailFileError("数据文件有误：" + what + "！", "错误"); }

std::string lineName(std::size_t lineNumber, const std::string& header) {
    return "第" + std::to_string(lineNumber) + "行\"" + text::Excerpt(header) + "\"";
}

// The first cell GBK cannot hold, named with its segment and column, when the text to save
// has a character GBK lacks; the old file is not touched then.
[[noreturn]] void unsavable(const SegmentTable& table, const platform::EncodingError& error) {
    for (int r = 1; r < table.rowCount(); ++r) {
        for (int c = 0; c < kTableColumns; ++c) {
            try {
                platform::utf8ToGbk(table.cell(c, r));
            } catch (const platform::EncodingError& e) {
                throw DetailFileError("数据未保存：管段\"" + text::Excerpt(text::Trim(table.cell(kColNumber, r))) + "\"的\"" +
                                          std::string(columnHeader(c)) + "\"中的" + e.what() + "，原文件未改动！",
                                      "错误");
            }
        }
    }
    for (const auto& [node, elevation] : table.groundElevations()) {
        try {
            platform::utf8ToGbk(node + elevation);
        } catch (const platform::EncodingError& e) {
            throw DetailFileError("数据未保存：节点\"" + text::Excerpt(node) + "\"中的" + e.what() + "，原文件未改动！", "错误");
        }
    }
    throw DetailFileError(std::string("数据未保存：") + error.what() + "，原文件未改动！", "错误");
}

}  // namespace

std::string joinDetailFields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        const std::string& f = fields[i];
        if (!needsQuotes(f)) {
            out += f;
            continue;
        }
        out += text::Quote(f);
    }
    return out;
}

std::vector<std::string> splitDetailLine(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0, n = line.size();
    auto skipBlanks = [&] {
        while (i < n && isBlankOrControl(static_cast<unsigned char>(line[i]))) ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string field;
        if (line[i] == '"') {
            field = text::ReadQuoted(line, i);
        } else {
            while (i < n && line[i] != ',' && !isBlankOrControl(static_cast<unsigned char>(line[i]))) field += line[i++];
        }
        fields.push_back(std::move(field));
        skipBlanks();
        if (i < n && line[i] == ',') {
            ++i;
            skipBlanks();
            if (i >= n) fields.emplace_back();  // a comma at the end adds a final empty field
        }
    }
    return fields;
}

std::string buildDetailFileText(const SegmentTable& table, std::string_view makerUrl) {
    const bool chain = table.isPureChain();
    std::string text = std::string("室外详细计算文件，版本号") + (chain ? "1.10" : "1.20") + "，" + std::string(makerUrl) + "\r\n";
    std::vector<std::string> fields(static_cast<std::size_t>(table.rowCount()));
    auto columnLine = [&](int c) {
        for (int r = 0; r < table.rowCount(); ++r) fields[static_cast<std::size_t>(r)] = table.cell(c, r);
        text += joinDetailFields(fields);
        text += "\r\n";
    };
    for (int c = 0; c < kSegmentColumns; ++c) columnLine(c);
    if (chain) return text;
    if (table.hasEditedNodes()) {
        columnLine(kColUpNode);
        columnLine(kColDownNode);
    }
    columnLine(kColUpInvert);
    columnLine(kColDownInvert);
    std::vector<std::string> names{kNodeNamesHeader}, ground{kGroundHeader};
    for (const auto& [node, elevation] : table.groundElevations()) {
        names.push_back(node);
        ground.push_back(elevation);
    }
    text += joinDetailFields(names) + "\r\n" + joinDetailFields(ground) + "\r\n";
    return text;
}

fs::path detailFileTarget(const fs::path& chosen) {
    if (!platform::hasFileName(chosen)) throw DetailFileError("没有给出文件名：" + chosen.string(), "错误");
    fs::path target = chosen;
    target.replace_extension(".txt");
    return target;
}

fs::path saveDetailFile(const SegmentTable& table, const fs::path& chosen, std::string_view makerUrl) {
    if (table.isEmpty()) throw DetailFileError(kNothingToSave, "提示");
    fs::path target = detailFileTarget(chosen);
    std::string bytes;
    try {
        bytes = platform::encodeText(buildDetailFileText(table, makerUrl), platform::TextEncoding::Gbk);
    } catch (const platform::EncodingError& e) {
        unsavable(table, e);
    }
    try {
        platform::writeFileAtomically(target, bytes);
    } catch (const platform::FileError& e) {
        throw DetailFileError(std::string("数据未保存：") + e.what(), "错误");
    }
    return target;
}

fs::path saveDetailFile(const SegmentTable& table, const fs::path& chosen) {
    return saveDetailFile(table, chosen, build::kMakerUrl);
}

// The file's text: as its byte-order mark says; without one GBK, as the program writes it,
// or UTF-8 when only UTF-8 reads the header mark (a file an editor saved as UTF-8 without
// a mark). Anything else is no detailed data file.
static std::string decodeDetailText(std::string_view bytes) {
    bool marked = false;
    try {
        const platform::DecodedText d = platform::decodeText(bytes);
        marked = d.encoding != platform::TextEncoding::Gbk;
        if (marked || d.utf8.find(kHeaderMark) != std::string::npos) return d.utf8;
    } catch (const platform::EncodingError&) {
        marked = bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
    }
    if (!marked) {
        try {
            // Read with a UTF-8 mark put in front: validated as UTF-8.
            std::string utf8 = platform::decodeText("\xEF\xBB\xBF" + std::string(bytes)).utf8;
            if (utf8.find(kHeaderMark) != std::string::npos) return utf8;
        } catch (const platform::EncodingError&) {
        }
    }
    refuse();
}

void loadDetailBytes(std::string_view bytes, SegmentTable& table) {
    const std::string text = decodeDetailText(bytes);
    // A NUL byte means binary content, never a text table.
    if (text.find('\0') != std::string::npos) refuse();
    std::vector<std::string> lines = splitLines(text);
    if (lines.empty() || lines[0].find(kHeaderMark) == std::string::npos) refuse();
    // The number each line has in the file, for the messages.
    std::vector<std::size_t> lineNumbers(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) lineNumbers[i] = i + 1;

    if (lines[0].find(kVersion100) != std::string::npos) {
        // The older version has no additional-flow column: it is added with zeros, as many
        // as line 3 has data fields.
        if (lines.size() < 3) malformed("版本1.00的文件至少有3行，此文件只有" + std::to_string(lines.size()) + "行");
        const std::vector<std::string> third = splitDetailLine(lines[2]);
        const std::size_t n = third.size();
        if (n < 2) malformed(lineName(3, n ? third[0] : "") + "只有列名，没有数据");
        std::vector<std::string> extra(n, "0");
        extra[0] = kExtraFlowHeader;
        lines.push_back(joinDetailFields(extra));
        lineNumbers.push_back(3);
    }

    // Columns are matched by their header text, in any order. Every matching line must
    // hold the same number of fields, and at least one data row, or the file is refused
    // before the table changes.
    // The node columns and the node lines of version 1.20; a file without them is a chain.
    SegmentTable loaded;
    std::size_t fieldCount = 0;
    std::string firstName;
    std::vector<std::string> nodeNames, groundTexts;
    std::string nodeNamesLine, groundLine;
    bool upNodes = false, downNodes = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> fields = splitDetailLine(lines[i]);
        if (fields.empty()) continue;
        if (fields[0] == kNodeNamesHeader || fields[0] == kGroundHeader) {
            const bool names = fields[0] == kNodeNamesHeader;
            (names ? nodeNamesLine : groundLine) = lineName(lineNumbers[i], fields[0]);
            fields.erase(fields.begin());
            (names ? nodeNames : groundTexts) = std::move(fields);
            continue;
        }
        int col = -1;
        for (int c = 0; c < kTableColumns; ++c)
            if (fields[0] == columnHeader(c)) col = c;
        if (col < 0) continue;
        upNodes = upNodes || col == kColUpNode;
        downNodes = downNodes || col == kColDownNode;
        const std::string name = lineName(lineNumbers[i], fields[0]);
        if (fields.size() < 2) malformed(name + "只有列名，没有数据");
        if (fieldCount != 0 && fields.size() != fieldCount)
            malformed(name + "有" + std::to_string(fields.size()) + "个字段，" + firstName + "有" +
                      std::to_string(fieldCount) + "个字段，各列的字段数应相同");
        if (fieldCount == 0) firstName = name;
        fieldCount = fields.size();
        loaded.setRowCount(static_cast<int>(fields.size()));
        for (std::size_t r = 0; r < fields.size(); ++r) loaded.setCell(col, static_cast<int>(r), std::move(fields[r]));
    }
    // A file of the header alone (or of lines no column knows) holds no segment: loading it
    // would empty the table without a word.
    if (fieldCount == 0) malformed("文件中没有管段数据");
    if (upNodes != downNodes) malformed(std::string("文件只有\"") + (upNodes ? "起点" : "终点") + "\"一行，缺少另一行");
    if (nodeNames.size() != groundTexts.size())
        malformed((nodeNamesLine.empty() ? std::string("\"节点\"行") : nodeNamesLine) + "有" + std::to_string(nodeNames.size()) +
                  "个节点，" + (groundLine.empty() ? std::string("\"地面标高m\"行") : groundLine) + "有" +
                  std::to_string(groundTexts.size()) + "个标高，两行的字段数应相同");
    // A node listed twice would take one of its two elevations silently.
    {
        std::set<std::string> seen;
        for (const std::string& node : nodeNames)
            if (!seen.insert(text::Trim(node)).second)
                malformed(nodeNamesLine + "中节点\"" + text::Excerpt(text::Trim(node)) + "\"出现了不止一次，每个节点只能有一个地面标高");
    }
    if (upNodes) {
        // Explicit nodes: the segment numbers read "起点-终点".
        // Read every row before the first setSegmentNodes makes the table a network (which
        // numbers the rows without nodes).
        struct Saved {
            std::string up, down, number;
        };
        std::vector<Saved> saved;
        for (int r = 1; r < loaded.rowCount(); ++r)
            saved.push_back({loaded.cell(kColUpNode, r), loaded.cell(kColDownNode, r), loaded.cell(kColNumber, r)});
        for (int r = 1; r < loaded.rowCount(); ++r) {
            const Saved& row = saved[static_cast<std::size_t>(r - 1)];
            loaded.setSegmentNodes(r, row.up, row.down);
            // The number as saved, which is what the program wrote for these nodes.
            loaded.setCell(kColNumber, r, row.number);
        }
    }
    for (std::size_t i = 0; i < nodeNames.size(); ++i) loaded.setGroundElevation(nodeNames[i], groundTexts[i]);
    loaded.updateTotals();
    table = std::move(loaded);
}

void loadDetailFile(const fs::path& path, SegmentTable& table) {
    std::string bytes;
    try {
        bytes = platform::readFileBytes(path);
    } catch (const platform::FileError& e) {
        // Missing, a folder, unreadable: what the system found, with the path.
        throw DetailFileError(e.what(), "错误");
    }
    loadDetailBytes(bytes, table);
}

}  // namespace pluvora::network
