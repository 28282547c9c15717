// Checks that protect the shipped formula data. They run over the text tables of
// resources/data (before they become the encrypted database) and report every row that
// would give an engineer a wrong or missing number, or a formula whose origin cannot be
// followed:
//   - a visible formula that does not evaluate for P in {1,2,3,5,10,20,50,100} and
//     t in {5,10,...,120} (within its own conditions);
//   - q outside 5-1500 L/s·ha there, or q not rising with P or not falling with t;
//   - a condition the choice cannot parse; a calc_type 4 formula without "P=number";
//     an interpolation (calc_type 1) list not in rising P;
//   - the choice within a city: formulas of one publication listed side by side without an
//     automatic choice; in a city choosing by condition, P and t between its formulas that
//     no formula takes (a gap) and a conditioned formula the choice never reaches;
//   - a visible formula whose source names no title (《…》) or no year or document number,
//     or whose independent check names the transcription it was read through;
//   - a substorm table without formulas of its city to fall back on;
//   - a pipe whose inner diameters exceed the nominal ones or whose lists differ in length;
//   - a formula, pipe or riser row without its source.
// Besides the problems it gives notes for a reviewer: the jump of q where a city's choice
// passes from one formula to the next (never a problem), and the ratio of each city's
// newest formula to its handbook formula at P = 2, 5, 10 and t = 10, 30; a ratio outside
// 0.5-2 is also a problem until an exemption records the second look.
// A formula is evaluated the way the calculation does: in a city with automatic choice
// its coefficients written in P or t are computed first (区间变量计算).
#pragma once

#include <string>
#include <vector>

#include "database/builder/TsvTable.h"

namespace pluvora::data {

struct DataProblem {
    std::string table;   // "storm", "autocity", "substorm", "pipe", "Table_G"
    std::string key;     // the row: formula id, "province/city", pipe name ...
    std::string check;   // short name of the check, e.g. "range", "rises-with-P"
    std::string detail;  // what is wrong, with the numbers
};

// Information for a reviewer; never a failure.
struct DataNote {
    std::string key;     // "province/city"
    std::string kind;    // "boundary-jump", "newest-vs-handbook"
    std::string detail;
    bool flagged = false;  // outside the range that needs no second look
};

// An accepted exception to one check for one formula or city, with the reason (kept in the data).
struct DataCheckExemption {
    std::string id;
    std::string check;
    std::string reason;
};

struct DataCheckResult {
    std::vector<DataProblem> problems;
    std::vector<DataNote> notes;
};

// Runs every check over the tables (by table name). Missing tables count as empty.
DataCheckResult checkData(const std::vector<dbbuild::TsvTable>& tables,
                          const std::vector<DataCheckExemption>& exemptions = {});
// The problems alone.
std::vector<DataProblem> checkFormulaData(const std::vector<dbbuild::TsvTable>& tables,
                                          const std::vector<DataCheckExemption>& exemptions = {});

// Reads exemptions from a table with the columns id, check, reason.
std::vector<DataCheckExemption> readExemptions(const dbbuild::TsvTable& table);

}  // namespace pluvora::data
