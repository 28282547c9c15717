// The detailed data file: the whole segment table saved column by column as text.
//
// Version 1.10 (written): GBK, CR LF after every line. Line 1 is
// "室外详细计算文件，版本号1.10，" followed by the maker's web address; lines 2..21 hold
// columns 0..19, each the header text followed by one field per data row, separated by
// ",". A field holding a blank, a control character, a double quote or a comma is
// quoted with inner quotes doubled. Version 1.00 (read only) lacks the column
// "附加流量L/s". Readers accept a UTF-8 or UTF-16 byte-order mark, and UTF-8 without one.
//
// Version 1.20 (written for every table that is no pure chain: edited nodes or any ground
// elevation): line 1 reads "版本号1.20"; lines 2..21 as in 1.10; then, for a network, the
// lines "起点" and "终点" (one node text per data row); the lines "起点管内底标高m" and
// "终点管内底标高m" (the computed inverts, one per data row); and the two node lines
// "节点" and "地面标高m" (one field per node with an elevation, the same count in both).
// Older copies of the program skip the lines they do not know and read the chain.
// A pure chain is still written as 1.10.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "network/SegmentTable.h"

namespace pluvora::network {

// A refused save or load; what() is the product's message, caption() its box caption.
class DetailFileError : public std::runtime_error {
public:
    DetailFileError(const std::string& message, std::string caption)
        : std::runtime_error(message), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }

private:
    std::string caption_;
};

inline constexpr const char* kDetailFileDefaultName = "室外详算数据.txt";
inline constexpr const char* kNothingToSave = "没有数据可以保存！";
inline constexpr const char* kNotADetailFile = "该文件不是室外详细计算数据文件！！";

// One line's fields joined with the quoting rules (no line end).
std::string joinDetailFields(const std::vector<std::string>& fields);
// One line split into fields by the reading rules.
std::vector<std::string> splitDetailLine(std::string_view line);

// The whole file as UTF-8 text with CR LF line ends (not yet encoded).
std::string buildDetailFileText(const SegmentTable& table, std::string_view makerUrl);

// The name the file is saved under: the chosen name with its extension replaced by ".txt".
// A name without a file name ("DIR/", "DIR/.", blanks only) throws DetailFileError.
std::filesystem::path detailFileTarget(const std::filesystem::path& chosen);

// Saves the table (version 1.10 or 1.20, GBK) under detailFileTarget(chosen), replacing the file
// atomically (through a symbolic link, the file it names), and returns that name. Throws
// DetailFileError(kNothingToSave, "提示") for the empty table, and DetailFileError with
// the caption "错误" when the name has no file name, when a cell holds a character GBK
// lacks (named with its segment and column; the old file is kept) or when the file
// cannot be written (what the system found, with the path).
std::filesystem::path saveDetailFile(const SegmentTable& table, const std::filesystem::path& chosen,
                                     std::string_view makerUrl);
std::filesystem::path saveDetailFile(const SegmentTable& table, const std::filesystem::path& chosen);

// Replaces the table's columns by those of the file (1.00, 1.10 or 1.20: nodes and
// elevations too; a file without node lines gives a chain). Refusals throw
// DetailFileError with the caption "错误" and leave the table unchanged: kNotADetailFile
// for a file without the header mark (or no text at all); for a missing file, a folder or
// an unreadable file what the system found, with the path; for a data file whose lines
// do not fit together the line and the field counts. The totals are those of the rows
// loaded (SegmentTable::updateTotals), shown at once. The text is read as its byte-order
// mark says; without one as GBK, or as UTF-8 when only UTF-8 reads the header mark.
void loadDetailFile(const std::filesystem::path& path, SegmentTable& table);
// The same from the file's bytes.
void loadDetailBytes(std::string_view bytes, SegmentTable& table);

}  // namespace pluvora::network
