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
#include <functional>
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
    // Non-empty: what is wrong with the custom pipe file, for the user: it could not be read
    // (it was then skipped), or it holds an entry that no search can use (the first such
    // entry in file order is named; the material is still listed, so that the pipe
    // parameter editor can mend it).
    std::string customFileError;
};

// An entry of a material that no search can use. Every entry of Diamter and InnerDiamter
// must be a finite decimal number above 0, every nominal diameter needs its inner diameter,
// and CrudeRadio must be a finite decimal number above 0.
struct MaterialFault {
    std::string key;           // "Diamter", "InnerDiamter" or "CrudeRadio"
    std::size_t position = 0;  // 1-based entry of the list; 0 for CrudeRadio
    std::string entry;         // the entry as stored
    bool missing = false;      // the entry is missing (an inner diameter, or CrudeRadio)
};

// The first fault of a material: the entries of Diamter in list order, then those of
// InnerDiamter, then CrudeRadio; nothing when every entry is usable. Inner diameters beyond
// the last nominal one are not looked at.
std::optional<MaterialFault> findMaterialFault(const MaterialTexts& material);

// The fault in the user's words, e.g. 管材[甲管]的Diamter第2项"nan"不是大于0的数值.
std::string describeMaterialFault(const std::string& materialName, const MaterialFault& fault);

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
    // (compared without regard to ASCII case). The custom sections are checked in file
    // order and the first fault is reported in customFileError.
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

// Manning's n of a material as the grade line, the profile and the model ask for it: the
// catalogue's roughness, none where it gives none (0). The function reads through its own
// copy of catalogue, which refers to the same database: that must outlive it.
std::function<std::optional<double>(const std::string& material)> manningRoughness(PipeCatalogue catalogue);

// Splits a stored list at "|" (quotes are not removed); an empty text has no entries.
std::vector<std::string> splitList(const std::string& text);
// An entry is read as a number by text::tryTextToFloat, as the searches read it.

}  // namespace pluvora::calc
