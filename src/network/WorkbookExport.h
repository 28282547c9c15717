// The spreadsheet export: the segment table as a calculation sheet (.xlsx), made from the
// embedded template "CALCBOOK" (a workbook package whose parts carry placeholder
// comments and two row fragments, one segment row of the sheet and the three shared
// strings of that row).
//
// The template is unpacked into a unique temporary folder, the placeholders are replaced
// (texts XML-escaped), the fragments are repeated once per segment, the print area is
// extended over every segment row (the column headers repeat on each printed page), the
// parts are packed with deflate inside the temporary folder and the package replaces the
// target atomically. Nothing but the target is written in the target's folder; the
// temporary folder is always removed.
//
// A table that is no pure chain (edited nodes or ground elevations) gets six more columns
// after the described ones, U..Z: 起点, 终点, the two ground elevations and the two inverts,
// and the print area reaches column Z (AB with the node water levels of the grade line). A
// pure chain keeps the described layout exactly.
//
// With the design checks on (WorkbookInfo::designChecks) one more column "规范校核" follows
// the last one (U for a chain, AA after the node columns): the failed checks of each segment
// (network/SegmentChecks.h), empty where it passes; the print area takes it in. The values
// of the other columns are the same either way.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "network/SegmentTable.h"

namespace pluvora::network {

// A refused export; what() is the product's message, caption() its box caption.
class WorkbookExportError : public std::runtime_error {
public:
    WorkbookExportError(const std::string& message, std::string caption)
        : std::runtime_error(message), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }

private:
    std::string caption_;
};

inline constexpr const char* kNothingToExport = "没有计算结果可以输出！";
inline constexpr const char* kCannotCreateWorkbook = "创建文件不成功，请确定文件是否被占用！";

// What the sheet's head shows besides the table.
struct WorkbookInfo {
    std::string province;        // selected province
    std::string city;            // selected city
    std::string material;        // selected (default) material
    double returnPeriod = 0;     // A_重现期 of the last calculation
    std::string displayFormula;  // A_显示公式 of the current formula
    bool designChecks = false;   // "规范校核": a last column with each segment's failed checks
    // The grade line's water level of each node (network/GradeLine.h), m; not empty: two
    // more node columns after the inverts (AA, AB: 起点水位, 终点水位), blank where a node
    // has none; the design-check column then follows them (AC).
    std::map<std::string, double> nodeLevels{};
};

// The header of the design-check column.
inline constexpr const char* kDesignCheckColumnHeader = "规范校核";

// "%s-%s 室外详算结果.xlsx" with province and city.
std::string defaultWorkbookName(const std::string& province, const std::string& city);
// The chosen name with its extension replaced by ".xlsx". A name without a file name
// ("DIR/", "DIR/.", blanks only) throws WorkbookExportError.
std::filesystem::path workbookTarget(const std::filesystem::path& chosen);

// Moves an existing target out of the way (the desktop program: into the recycle bin);
// returns false when that fails.
using RecycleFunction = std::function<bool(const std::filesystem::path&)>;

struct WorkbookExportOptions {
    // The template package; empty: the embedded resource "CALCBOOK".
    std::string_view templatePackage;
    // Called for an existing target before anything is written; empty: the target is
    // simply replaced by the final rename.
    RecycleFunction recycle;
};

// Writes the workbook to workbookTarget(chosen) and returns that name; a target that is a
// symbolic link stays one, the file it names is recycled and replaced.
// Throws WorkbookExportError(kNothingToExport, "提示") for the empty table,
// WorkbookExportError(kCannotCreateWorkbook, "错误") when recycling the old file is
// refused, and WorkbookExportError("创建文件不成功，" + what the system found, with the
// path, "错误") when the target cannot be written (folder missing or not writable, a
// folder of that name); nothing is left behind then.
std::filesystem::path exportDetailWorkbook(const SegmentTable& table, const WorkbookInfo& info,
                                           const std::filesystem::path& chosen,
                                           const WorkbookExportOptions& options = {});

// XML character data: "&", "<" and ">" as entity references.
std::string xmlEscape(std::string_view text);

}  // namespace pluvora::network
