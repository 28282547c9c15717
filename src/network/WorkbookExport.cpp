#include "network/WorkbookExport.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "network/SegmentChecks.h"
#include "text/Number.h"
#include "platform/ZipPackage.h"
#include "platform/FileIo.h"
#include "platform/Resources.h"

namespace pluvora::network {
namespace fs = std::filesystem;
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// A plain decimal number as the table writes them ("30.00", "-1.5", "12"): such a
// cell travels as a number, everything else as an inline text cell.
bool isPlainNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    std::size_t digits = 0, point = 0;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') ++digits;
        else if (s[i] == '.' && point == 0) ++point;
        else return false;
    }
    return digits > 0;
}

// The row fragment of the sheet split at its numeric cells: text pieces, and for each
// numeric cell its opening tag (up to and including ">"), the closing "</c>", and the
// table column whose text fills it.
struct FragmentCell {
    std::string before;    // literal text before the cell
    std::string openTag;   // <c r="B…" s="9">  (row placeholder still inside)
    int column = 0;        // table column 1..19
};
struct SheetFragment {
    std::vector<FragmentCell> cells;
    std::string tail;
};

SheetFragment splitSheetFragment(const std::string& fragment) {
    SheetFragment out;
    std::string literal;
    std::size_t pos = 0, open;
    while ((open = fragment.find("<c ", pos)) != std::string::npos) {
        std::size_t close = fragment.find("</c>", open);
        if (close == std::string::npos) break;
        literal.append(fragment, pos, open - pos);
        std::string_view cell(fragment.data() + open, close + 4 - open);
        pos = close + 4;
        // A numeric cell reads <v><!--N--></v></c> with N = 2 .. 20 (table column N - 1).
        std::size_t v = cell.find("<v><!--");
        int number = 0;
        if (v != std::string_view::npos) {
            const char* first = cell.data() + v + 7;
            auto [end, ec] = std::from_chars(first, cell.data() + cell.size(), number);
            if (ec == std::errc() && std::string_view(end, cell.data() + cell.size() - end) == "--></v></c>" &&
                number >= 2 && number <= 20) {
                out.cells.push_back({std::move(literal), std::string(cell.substr(0, v)), number - 1});
                literal.clear();
                continue;
            }
        }
        literal += cell;
    }
    out.tail = literal + fragment.substr(pos);
    return out;
}

std::string readText(const fs::path& p) { return platform::readFileBytes(p); }

void writeText(const fs::path& p, const std::string& text) { platform::writeFileAtomically(p, text); }

class TempFolder {
public:
    TempFolder() : path_(platform::createUniqueTempFolder("tmp")) {}
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                // XML 1.0 has no form for control characters other than tab, line feed and
                // carriage return; one typed into a data file by hand is dropped so that the
                // workbook stays readable.
                if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') break;
                out += ch;
        }
    }
    return out;
}

std::string defaultWorkbookName(const std::string& province, const std::string& city) {
    return province + "-" + city + " 室外详算结果.xlsx";
}

fs::path workbookTarget(const fs::path& chosen) {
    if (!platform::hasFileName(chosen)) throw WorkbookExportError("没有给出文件名：" + chosen.string(), "错误");
    fs::path target = chosen;
    target.replace_extension(".xlsx");
    return target;
}

namespace {

// A cell of the node columns: with a number style a plain number as a number, anything
// else (node names always) as inline text.
std::string nodeCell(const std::string& ref, const char* numberStyle, const std::string& text) {
    if (numberStyle && isPlainNumber(text)) return "<c r=\"" + ref + "\" s=\"" + numberStyle + "\"><v>" + text + "</v></c>";
    return "<c r=\"" + ref + "\" s=\"7\" t=\"inlineStr\"><is><t>" + xmlEscape(text) + "</t></is></c>";
}

// Inserts `cells` before the closing tag of the row that starts at `rowStart`.
void appendToRow(std::string& xml, std::size_t rowStart, const std::string& cells) {
    const std::size_t end = xml.find("</row>", rowStart);
    if (end != std::string::npos) xml.insert(end, cells);
}

// Unpacks the template into parts and fills in the head and one row per segment.
void fillWorkbook(const SegmentTable& table, const WorkbookInfo& info, std::string_view package, const fs::path& parts) {
    const int n = table.dataRowCount();
    // A network (or a chain with ground elevations) gets six columns after the described
    // ones: the nodes, their ground elevations and the segment's inverts (U..Z).
    const bool nodeColumns = !table.isPureChain();
    // The design checks: one more column after the last one, U or AA.
    const bool checkColumn = info.designChecks;
    // The grade line's node water levels: two more node columns (AA, AB).
    const bool levelColumns = nodeColumns && !info.nodeLevels.empty();
    const std::string lastNodeLetters = levelColumns ? "AB" : "Z";
    const std::string checkLetters = levelColumns ? "AC" : nodeColumns ? "AA" : "U";
    const int checkIndex = levelColumns ? 29 : nodeColumns ? 27 : 21;
    std::vector<std::vector<calc::DesignFinding>> failed;
    if (checkColumn) failed = checkSegments(table);
    platform::unpackZip(package, parts);

    // The printout covers the head and every segment row.
    const fs::path bookPath = parts / "xl" / "workbook.xml";
    std::string book = readText(bookPath);
    if (checkColumn) replaceAll(book, "$A$1:$T$", "$A$1:$" + checkLetters + "$");
    else if (nodeColumns) replaceAll(book, "$A$1:$T$", "$A$1:$" + lastNodeLetters + "$");
    replaceAll(book, "<!--打印末行13+N-->", std::to_string(13 + n));
    writeText(bookPath, book);

    // Shared strings: the fixed 31 plus three per segment.
    const fs::path sstPath = parts / "xl" / "sharedStrings.xml";
    const fs::path sstRowPath = parts / "xl" / "Row_sharedStrings.xml";
    std::string sst = readText(sstPath);
    const std::string sstRow = readText(sstRowPath);
    std::string rows;
    rows.reserve(static_cast<std::size_t>(n) * (sstRow.size() + 48));
    for (int r = 1; r <= n; ++r) {
        std::string item = sstRow;
        replaceAll(item, "<!--编号-->", xmlEscape(table.cell(kColNumber, r)));
        replaceAll(item, "<!--管材-->", xmlEscape(table.cell(kColMaterial, r)));
        replaceAll(item, "<!--管径-->", xmlEscape(table.cell(kColDiameter, r)));
        rows += item;
    }
    replaceAll(sst, "<!--字符串数量31+3-->", std::to_string(31 + 3 * n));
    replaceAll(sst, "<!--重现期-->", xmlEscape(text::FormatGeneral(info.returnPeriod)));
    replaceAll(sst, "<!--暴雨强度公式-->", xmlEscape(info.displayFormula));
    replaceAll(sst, "<!--地区-->", xmlEscape(info.province + "-" + info.city + "   "));
    replaceAll(sst, "<!--默认管材-->", xmlEscape(info.material));
    replaceAll(sst, "<!--Row_sharedStrings-->", rows);
    writeText(sstPath, sst);
    fs::remove(sstRowPath);

    // Sheet rows 14 on, one per segment.
    const fs::path sheetPath = parts / "xl" / "worksheets" / "sheet1.xml";
    const fs::path sheetRowPath = parts / "xl" / "worksheets" / "Row_sheet1.xml";
    std::string sheet = readText(sheetPath);
    const SheetFragment fragment = splitSheetFragment(readText(sheetRowPath));
    rows.clear();
    for (int r = 1; r <= n; ++r) {
        const std::string sheetRow = std::to_string(r + 13);
        std::string row;
        for (const FragmentCell& cell : fragment.cells) {
            row += cell.before;
            row += cell.openTag;
            const std::string& text = table.cell(cell.column, r);
            if (isPlainNumber(text)) {
                row += "<v>" + text + "</v></c>";
            } else {
                // No number (a channel's width × depth, a cell no calculation filled):
                // an inline text cell, so the workbook stays valid.
                row.insert(row.size() - 1, " t=\"inlineStr\"");
                row += "<is><t>" + xmlEscape(text) + "</t></is></c>";
            }
        }
        row += fragment.tail;
        if (nodeColumns) {
            const SegmentNodes nodes = table.segmentNodes(r);
            appendToRow(row, 0,
                        nodeCell("U" + sheetRow, nullptr, nodes.upstream) + nodeCell("V" + sheetRow, nullptr, nodes.downstream) +
                            nodeCell("W" + sheetRow, "9", table.groundText(nodes.upstream)) +
                            nodeCell("X" + sheetRow, "9", table.groundText(nodes.downstream)) +
                            nodeCell("Y" + sheetRow, "11", table.cell(kColUpInvert, r)) +
                            nodeCell("Z" + sheetRow, "11", table.cell(kColDownInvert, r)));
            if (levelColumns) {
                auto level = [&](const std::string& node) {
                    auto it = info.nodeLevels.find(node);
                    return it == info.nodeLevels.end() ? std::string() : text::FormatFixed(3, it->second);
                };
                appendToRow(row, 0,
                            nodeCell("AA" + sheetRow, "11", level(nodes.upstream)) +
                                nodeCell("AB" + sheetRow, "11", level(nodes.downstream)));
            }
        }
        if (checkColumn) {
            const auto& findings = failed[static_cast<std::size_t>(r - 1)];
            appendToRow(row, 0, nodeCell(checkLetters + sheetRow, nullptr, findingsText(findings)));
        }
        replaceAll(row, "<!--id13+1-->", sheetRow);
        replaceAll(row, "<!--字符串编号30+1-->", std::to_string(3 * r + 28));
        replaceAll(row, "<!--字符串编号30+2-->", std::to_string(3 * r + 29));
        replaceAll(row, "<!--字符串编号30+3-->", std::to_string(3 * r + 30));
        rows += row;
    }
    if (nodeColumns) {
        const std::size_t header = sheet.find("<row r=\"13\"");
        if (header != std::string::npos) {
            std::string cells;
            const char* titles[] = {"起点", "终点", "起点地面\n标高（m）", "终点地面\n标高（m）", "起点管内底\n标高（m）",
                                    "终点管内底\n标高（m）"};
            for (int i = 0; i < 6; ++i)
                cells += "<c r=\"" + std::string(1, static_cast<char>('U' + i)) + "13\" s=\"6\" t=\"inlineStr\"><is><t>" +
                         titles[i] + "</t></is></c>";
            if (levelColumns)
                cells += "<c r=\"AA13\" s=\"6\" t=\"inlineStr\"><is><t>起点水位\n（m）</t></is></c>"
                         "<c r=\"AB13\" s=\"6\" t=\"inlineStr\"><is><t>终点水位\n（m）</t></is></c>";
            appendToRow(sheet, header, cells);
        }
    }
    if (checkColumn) {
        const std::size_t header = sheet.find("<row r=\"13\"");
        if (header != std::string::npos)
            appendToRow(sheet, header, "<c r=\"" + checkLetters + "13\" s=\"6\" t=\"inlineStr\"><is><t>" +
                                           kDesignCheckColumnHeader + "</t></is></c>");
        // Wide enough for a finding with its clause.
        const std::string col = std::to_string(checkIndex);
        replaceAll(sheet, "</cols>", "<col min=\"" + col + "\" max=\"" + col + "\" width=\"60\" customWidth=\"1\"/></cols>");
    }
    if (nodeColumns || checkColumn) {
        // The header row's cells reach the last column.
        const std::size_t header = sheet.find("<row r=\"13\"");
        const std::string spans20 = "spans=\"1:20\"";
        const std::size_t spans = header == std::string::npos ? header : sheet.find(spans20, header);
        const int last = checkColumn ? checkIndex : levelColumns ? 28 : 26;
        if (spans != std::string::npos && spans < sheet.find("</row>", header))
            sheet.replace(spans, spans20.size(), "spans=\"1:" + std::to_string(last) + "\"");
    }
    replaceAll(sheet, "<!--Row_sheet1-->", rows);
    writeText(sheetPath, sheet);
    fs::remove(sheetRowPath);

}

}  // namespace

fs::path exportDetailWorkbook(const SegmentTable& table, const WorkbookInfo& info, const fs::path& chosen,
                              const WorkbookExportOptions& options) {
    if (table.isEmpty()) throw WorkbookExportError(kNothingToExport, "提示");
    const fs::path target = workbookTarget(chosen);
    auto cannotCreate = [] { return WorkbookExportError(kCannotCreateWorkbook, "错误"); };

    // A target that is a symbolic link stays one: the file it names is recycled and written.
    fs::path file;
    try {
        file = platform::linkedFile(target);
    } catch (const platform::FileError& e) {
        throw WorkbookExportError(std::string("创建文件不成功，") + e.what(), "错误");
    }
    std::error_code ec;
    if (fs::exists(file, ec) && options.recycle && !options.recycle(file)) throw cannotCreate();

    std::string_view package = options.templatePackage.empty() ? platform::resource("CALCBOOK") : options.templatePackage;
    if (package.empty()) throw WorkbookExportError("创建文件不成功，程序中没有计算书模板！", "错误");

    // The working folder holds the unpacked parts and, beside them, the new package; only
    // the finished workbook goes to the target's folder, replacing it (through a link, the
    // file it names) atomically. A failure anywhere on the way, a full disk under the
    // working folder included, is said in the product's words.
    try {
        TempFolder work;
        fillWorkbook(table, info, package, work.path() / "parts");
        const fs::path packed = work.path() / "book.xlsx";
        platform::packFolder(work.path() / "parts", packed);
        platform::writeFileAtomically(file, platform::readFileBytes(packed));
    } catch (const platform::ZipError&) {
        throw cannotCreate();
    } catch (const platform::FileError& e) {
        throw WorkbookExportError(std::string("创建文件不成功，") + e.what(), "错误");
    } catch (const fs::filesystem_error& e) {
        const platform::FileError error("无法写入文件", e.path1(), e.code().value());
        throw WorkbookExportError(std::string("创建文件不成功，") + error.what(), "错误");
    }
    return target;
}

}  // namespace pluvora::network
