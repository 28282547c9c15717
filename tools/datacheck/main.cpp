// datacheck DATA_FOLDER [EXEMPTIONS.tsv]
// Runs the checks that protect the shipped formula data over the text tables of
// DATA_FOLDER and lists every problem; exit status 1 when there is one.
#include <cstdio>
#include <exception>

#include "database/DataCheck.h"
#include "database/builder/DatabaseBuilder.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: datacheck DATA_FOLDER [EXEMPTIONS.tsv]\n");
        return 2;
    }
    try {
        auto tables = pluvora::dbbuild::loadTablesFromFolder(argv[1]);
        std::vector<pluvora::database::DataCheckExemption> exemptions;
        if (argc == 3) exemptions = pluvora::database::readExemptions(pluvora::dbbuild::readTsvFile(argv[2]));
        auto problems = pluvora::database::checkFormulaData(tables, exemptions);
        for (const auto& p : problems)
            std::printf("%s\t%s\t%s\t%s\n", p.table.c_str(), p.key.c_str(), p.check.c_str(), p.detail.c_str());
        std::size_t rows = 0;
        for (const auto& t : tables) rows += t.rows.size();
        std::printf("datacheck: %zu problem(s) in %zu rows of %zu tables (%zu exemption(s))\n", problems.size(), rows,
                    tables.size(), exemptions.size());
        return problems.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datacheck: %s\n", e.what());
        return 1;
    }
}
