// datacheck DATA_FOLDER [EXEMPTIONS.tsv] [--notes]
// Runs the checks that protect the shipped formula data over the text tables of
// DATA_FOLDER and lists every problem; exit status 1 when there is one. With --notes it
// also lists the notes for a second look (jumps at the limits of a city's conditions, the
// newest formula against the handbook formula); notes never fail the run.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "data/DataCheck.h"
#include "database/builder/DatabaseBuilder.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool notes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--notes") == 0) notes = true;
        else args.emplace_back(argv[i]);
    }
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: datacheck DATA_FOLDER [EXEMPTIONS.tsv] [--notes]\n");
        return 2;
    }
    try {
        auto tables = pluvora::dbbuild::loadTablesFromFolder(args[0]);
        std::vector<pluvora::data::DataCheckExemption> exemptions;
        if (args.size() == 2) exemptions = pluvora::data::readExemptions(pluvora::dbbuild::readTsvFile(args[1]));
        auto result = pluvora::data::checkData(tables, exemptions);
        std::size_t flagged = 0;
        for (const auto& n : result.notes) {
            if (n.flagged) ++flagged;
            if (notes || n.flagged)
                std::printf("note\t%s\t%s\t%s%s\n", n.key.c_str(), n.kind.c_str(), n.detail.c_str(),
                            n.flagged ? "\t(second look)" : "");
        }
        for (const auto& p : result.problems)
            std::printf("%s\t%s\t%s\t%s\n", p.table.c_str(), p.key.c_str(), p.check.c_str(), p.detail.c_str());
        std::size_t rows = 0;
        for (const auto& t : tables) rows += t.rows.size();
        std::printf("datacheck: %zu problem(s) in %zu rows of %zu tables (%zu exemption(s)); %zu note(s), %zu for a second look\n",
                    result.problems.size(), rows, tables.size(), exemptions.size(), result.notes.size(), flagged);
        return result.problems.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datacheck: %s\n", e.what());
        return 1;
    }
}
