// The pipe parameter editor "编辑管道参数": one material's diameter list with the inner
// diameters used in the calculation, its diameter symbol, roughness and pipe type, loaded
// from the pipe catalogue as texts and saved as a section of the custom pipe file.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/PipeCatalogue.h"

namespace pluvora::tools {

// The items of the pipe type drop-down, in order.
inline constexpr std::array<const char*, 3> kPipeTypes = {"塑料管", "铸铁管", "钢管"};

// The item equal to the type without regard to letter case; the first item when none is.
int pipeTypeIndex(const std::string& type);

// One grid row: a nominal diameter and its calculation inner diameter, as typed.
struct PipeInfoRow {
    std::string diameter;
    std::string inner;
    bool operator==(const PipeInfoRow&) const = default;
};

// Everything the editor shows of a material, as texts.
struct PipeInfoForm {
    std::string prefix = "dn";
    std::string crudeRadio = "130";
    std::string pipeType = kPipeTypes[0];
    std::vector<PipeInfoRow> rows;
};

// The form of a material read from the catalogue: one row per nominal diameter, with the
// inner diameter at the same position (empty when the inner list is shorter).
PipeInfoForm pipeInfoFromTexts(const calc::MaterialTexts& material);

// ---- The grid's buttons; `current` is the current data row (0 = first, -1 = none) ------

// Appends an empty row and makes it current.
void addRow(std::vector<PipeInfoRow>& rows, int& current);
// The question before deleting: "确定删除[直径-%s 计算内径-%s]吗？".
std::string deleteQuestion(const PipeInfoRow& row);
// Deletes the current row; the row that takes its place (or the new last row) becomes
// current. False when there is no current row.
bool deleteRow(std::vector<PipeInfoRow>& rows, int& current);
// Moves the current row up or down by one; it stays current. False at the first (up) or
// the last (down) row, and without a current row.
bool moveRowUp(std::vector<PipeInfoRow>& rows, int& current);
bool moveRowDown(std::vector<PipeInfoRow>& rows, int& current);

// ---- Saving ----------------------------------------------------------------------------

// What in the form the searches cannot use, one line per finding, empty when all is
// usable: the first row whose diameter or inner diameter is no number greater than 0 (an
// entry that is no number stops the searches, so later rows are lost as well; a number of
// 0 or less is passed over), an empty list, and a roughness that is no number greater
// than 0 (every search of the material fails). Rows are numbered from 1 as the grid shows
// them below its header.
std::vector<std::string> unusableEntries(const PipeInfoForm& form);

// The question shown with the findings before saving.
std::string unusableEntriesQuestion(const std::vector<std::string>& findings);

// Writes the form into the section `name` of the custom pipe file (keys Diamter,
// InnerDiamter, Prefix, CrudeRadio, PipeType), replacing the keys of an existing section
// (sections and keys are matched without regard to letter case), adding the section when
// it is new and creating the file when there is none. The file is written whole and
// atomically, in its own encoding (GBK for a new file). Throws platform::IniFileError.
void savePipeInfo(const std::filesystem::path& customFile, const std::string& name, const PipeInfoForm& form);

}  // namespace pluvora::tools
