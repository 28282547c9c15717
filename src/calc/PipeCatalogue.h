// The pipe catalogue: which pipe materials exist, one material's diameters, symbol,
// roughness and kind, and the smallest riser of a kind that carries a flow.
//
// Two sources: table pipe of the formula database (read only) and the custom pipe file
// "自定义管道.ini" in the program folder (one section per material, keys Diamter,
// InnerDiamter, Prefix, CrudeRadio, PipeType), which wins where both hold a material.
// Every lookup reads its sources as they are now and returns a fresh record: the database
// query runs again, and the custom pipe file is read again whenever it changed (its
// contents are kept between lookups only while its file stamp - inode, size, times - stays
// the same; see PipeCatalogue.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calc/MaterialRecord.h"

namespace pluvora::database {
class FormulaDatabase;
}

namespace pluvora::calc {

inline constexpr const char* kCustomPipeFileName = "自定义管道.ini";

// A material as stored: the lists unsplit ("110|160|200"), the roughness as text.
struct MaterialTexts {
    std::string name;
    std::string diamter;       // nominal diameters joined by "|"
    std::string innerDiamter;  // inner diameters joined by "|"
    std::string prefix;
    std::string crudeRadio;    // text; empty when missing
    std::string pipeType;
    bool custom = false;       // from the custom pipe file
    bool found = false;        // false: neither source holds the material
};

struct MaterialList {
    std::vector<std::string> names;  // database names in row order, then custom sections last to first
    std::string customFileError;     // non-empty: the custom pipe file could not be read (it was skipped)
};

struct RiserSize {
    std::string text;        // pre followed by diameter, e.g. "dn110"
    double capacityLs = 0;   // flow of that riser, L/s
};

class PipeCatalogue {
public:
    PipeCatalogue(database::FormulaDatabase& db, std::filesystem::path programFolder);

    const std::filesystem::path& customFilePath() const { return customFile_; }

    // The material names for the drop-downs: table pipe in row order, then the custom
    // file's sections from the last to the first, skipping a name already listed
    // (compared without regard to ASCII case).
    MaterialList LoadPipeMaterials();

    // The material's texts: the custom section of exactly that name (case-sensitive),
    // else the first pipe row of that name, else an empty record (found = false).
    // Throws platform::IniFileError when the custom file cannot be read, and
    // DatabaseError when the query fails.
    MaterialTexts readMaterialTexts(const std::string& name);

    // The material record with the lists converted to numbers. A material in neither
    // source gives empty lists, empty prefix and type and roughness 0; CrudeRadio
    // missing or no number gives 0. The diameter lists hold the leading entries up to
    // the first one that is no number or has no inner diameter (a search stops there).
    // Throws when the custom pipe file cannot be read.
    MaterialRecord ReadMaterialRecord(const std::string& name);

    // The smallest riser of the material's pipe kind (from its row of table pipe, even
    // for a material overridden by the custom file) carrying flowLs rounded to two
    // decimals; nothing when the material is not in table pipe or no riser suffices.
    std::optional<RiserSize> FindRiserSize(const std::string& materialName, double flowLs);

private:
    database::FormulaDatabase& db_;
    std::filesystem::path customFile_;
};

// Splits a stored list at "|" (quotes are not removed); an empty text has no entries.
std::vector<std::string> splitList(const std::string& text);
// An entry is read as a number by text::tryTextToFloat, as the searches read it.

}  // namespace pluvora::calc
