// Checks that protect the shipped formula data. They run over the text tables of
// resources/data (before they become the encrypted database) and report every row that
// would give an engineer a wrong or missing number:
//   - a visible formula that does not evaluate for P in {1,2,3,5,10,20,50,100} and
//     t in {5,10,...,120} (within its own conditions);
//   - q outside 5-1500 L/s·ha there, or q not rising with P or not falling with t;
//   - a condition the choice cannot parse; a calc_type 4 formula without "P=number";
//     an interpolation (calc_type 1) list not in rising P;
//   - a substorm table without formulas of its city to fall back on;
//   - a pipe whose inner diameters exceed the nominal ones or whose lists differ in length;
//   - a formula, pipe or riser row without its source.
// A formula is evaluated the way the calculation does: in a city with automatic choice
// its coefficients written in P or t are computed first (区间变量计算).
#pragma once

#include <string>
#include <vector>

#include "database/builder/TsvTable.h"

namespace pluvora::database {

struct DataProblem {
    std::string table;   // "storm", "autocity", "substorm", "pipe", "Table_G"
    std::string key;     // the row: formula id, city, pipe name ...
    std::string check;   // short name of the check, e.g. "range", "rises-with-P"
    std::string detail;  // what is wrong, with the numbers
};

// An accepted exception to one check for one formula, with the reason (kept in the data).
struct DataCheckExemption {
    std::string id;
    std::string check;
    std::string reason;
};

// Runs every check over the tables (by table name). Missing tables count as empty.
std::vector<DataProblem> checkFormulaData(const std::vector<dbbuild::TsvTable>& tables,
                                          const std::vector<DataCheckExemption>& exemptions = {});

// Reads exemptions from a table with the columns id, check, reason.
std::vector<DataCheckExemption> readExemptions(const dbbuild::TsvTable& table);

}  // namespace pluvora::database
