// The detailed outdoor calculation from the command line:
//   detail FILE --province P --city C [--recalc] [--t1 MIN] [--default-slope PERMILLE]
//          [--material NAME] [--inner | --no-inner] [--out FILE.txt] [--xlsx FILE.xlsx]
//          [--program-folder DIR] [--json]
// Loads a detailed data file (version 1.10 or 1.00), runs the preliminary calculation (or
// the re-calculation with --recalc) with the main window's values (left out: the detailed
// mode's defaults), prints the table as tab-separated text (header row first) and the
// lines "总长度\t<length>" and "总面积\t<area>"; --out saves the table (version 1.10),
// --xlsx exports the workbook. With --json: rows (the 20 cell texts of each data row),
// total_length, total_area, error (the pass's message or empty) and display (the current
// formula's display text).
// A pass that stops at a segment: exit 1, its message on stderr, the table as the pass
// left it on stdout; nothing is saved or exported then.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "calc/CalcSession.h"
#include "cli/Cli.h"
#include "cli/CliDatabase.h"
#include "database/FormulaDatabase.h"
#include "network/DetailFile.h"
#include "network/NetworkPass.h"
#include "network/WorkbookExport.h"

namespace pluvora::cli {
namespace {

using namespace pluvora::calc;
using namespace pluvora::network;

void printTable(const SegmentTable& t) {
    std::string out;
    for (int r = 0; r < t.rowCount(); ++r) {
        for (int c = 0; c < kSegmentColumns; ++c) {
            if (c) out += '\t';
            out += t.cell(c, r);
        }
        out += '\n';
    }
    out += "总长度\t" + t.totalPipeLength + "\n";
    out += "总面积\t" + t.totalAreaNum + "\n";
    std::cout << out;
    std::cout.flush();
}

int runDetail(Args& args, bool json) {
    const std::string province = args.requiredOption("province");
    const std::string city = args.requiredOption("city");
    const bool recalc = args.flag("recalc");
    const auto t1 = args.option("t1");
    const auto slope = args.option("default-slope");
    const auto material = args.option("material");
    const bool inner = args.flag("inner");
    const bool noInner = args.flag("no-inner");
    const auto out = args.option("out");
    const auto xlsx = args.option("xlsx");
    const std::filesystem::path programFolder = programFolderOption(args);
    args.finish(1, 1);
    if (inner && noInner) throw UsageError("--inner and --no-inner exclude each other");
    const std::filesystem::path file = args.positionals()[0];

    SegmentTable table;
    try {
        loadDetailFile(file, table);
    } catch (const DetailFileError& e) {
        throw CommandError(e.what());
    }

    CalcSession s(openShippedDatabase());
    loadUserFiles(s, programFolder);
    s.setMode(CalcMode::OutdoorDetailed);
    s.calcByInner = !noInner;
    try {
        if (auto warning = s.selectCity(province, city); !warning.empty()) std::cerr << warning << "\n";
    } catch (const std::exception& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
    if (material) {
        const auto& names = s.materials();
        auto it = std::find(names.begin(), names.end(), *material);
        if (it == names.end()) throw UsageError("no material \"" + *material + "\" in this mode");
        s.selectMaterial(static_cast<int>(it - names.begin()));
    }
    if (t1) s.inputs()[InputField::StormTime] = *t1;
    if (slope) s.inputs()[InputField::HengGuanPoDu] = *slope;
    s.setStartupFlag(false);
    s.data().A_是复算 = recalc;

    std::string error;
    try {
        CalcDetailSegments(table, s);
    } catch (const DetailPassError& e) {
        error = e.what();
    }

    if (error.empty()) {
        try {
            if (out) saveDetailFile(table, *out);
            if (xlsx) {
                WorkbookInfo info{province, city, s.selectedMaterial(), s.data().A_重现期, ""};
                if (const TFormulaObject* f = s.currentFormula()) info.displayFormula = f->A_显示公式;
                exportDetailWorkbook(table, info, *xlsx);
            }
        } catch (const DetailFileError& e) {
            throw CommandError(e.what());
        } catch (const WorkbookExportError& e) {
            throw CommandError(e.what());
        } catch (const std::exception& e) {
            throw CommandError(std::string("出错：") + e.what());
        }
    }

    if (json) {
        Json rows = Json::array();
        for (int r = 1; r < table.rowCount(); ++r) {
            Json row = Json::array();
            for (int c = 0; c < kSegmentColumns; ++c) row.push(table.cell(c, r));
            rows.push(std::move(row));
        }
        Json o = Json::object();
        o.set("rows", std::move(rows));
        o.set("total_length", table.totalPipeLength);
        o.set("total_area", table.totalAreaNum);
        o.set("error", error);
        const TFormulaObject* current = s.currentFormula();
        o.set("display", current && s.display().partsVisible ? current->A_显示公式 : std::string());
        printResult(o, true);
    } else {
        printTable(table);
    }
    if (!error.empty()) throw CommandError(error);
    return 0;
}

const CommandRegistration regDetail{Command{
    "detail",
    "detail FILE --province P --city C [--recalc] [--t1 MIN] [--default-slope PERMILLE] [--material NAME] "
    "[--inner | --no-inner] [--out FILE.txt] [--xlsx FILE.xlsx] [--program-folder DIR] [--json]",
    {"recalc", "inner", "no-inner"},
    runDetail}};

}  // namespace
}  // namespace pluvora::cli
