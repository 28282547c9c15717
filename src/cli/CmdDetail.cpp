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
// left it on stdout; nothing is saved or exported then. A t1 or default slope that fails
// the main window's input check stops it the same way before the pass, with the window's
// balloon text.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "calc/CalcDriver.h"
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

// What the command line asks the detailed calculation for.
struct DetailRequest {
    std::string province;
    std::string city;
    bool recalc = false;
    std::optional<std::string> t1;
    std::optional<std::string> defaultSlope;
    std::optional<std::string> material;
    bool byInner = true;
    std::filesystem::path programFolder;
};

// The input checks of the main window's t1 and default slope edits: the balloon text of
// the first that fails. A negative t1 is no time either.
std::optional<std::string> checkInputs(const CalcSession& s) {
    for (InputField field : {InputField::StormTime, InputField::HengGuanPoDu}) {
        double value = 0;
        const std::string name = fieldCheckName(s.mode(), s.selectedMaterial(), field);
        if (auto error = s.CheckEditValue(field, value, true, name)) return error->message;
        if (field == InputField::StormTime && value < 0) return kErrorPrefix + name + kInputErrorSuffix;
    }
    return std::nullopt;
}

// Makes the main window's request of the detailed mode current (the mode's texts and
// material with the options over them), checks the t1 and default slope edits and runs the
// pass. Returns the message that stopped it, or empty.
std::string calculate(const DetailRequest& request, SegmentTable& table, CalcSession& s) {
    loadUserFiles(s, request.programFolder);
    CalcRequest main = s.defaultRequest(CalcMode::OutdoorDetailed);
    main.province = request.province;
    main.city = request.city;
    main.calcByInner = request.byInner;
    if (request.material) {
        const auto names = s.materialsForMode(CalcMode::OutdoorDetailed);
        if (std::find(names.begin(), names.end(), *request.material) == names.end())
            throw UsageError("no material \"" + *request.material + "\" in this mode");
        main.material = *request.material;
    }
    if (request.t1) main.inputs[InputField::StormTime] = *request.t1;
    if (request.defaultSlope) main.inputs[InputField::HengGuanPoDu] = *request.defaultSlope;
    try {
        s.useRequest(main);
    } catch (const std::exception& e) {
        throw CommandError(std::string(kErrorPrefix) + e.what());
    }
    s.data().A_是复算 = request.recalc;

    if (auto error = checkInputs(s)) return *error;
    try {
        CalcDetailSegments(table, s);
    } catch (const DetailPassError& e) {
        return e.what();
    }
    return {};
}

void declareDetail(CLI::App& app) {
    addOption(app, "FILE", "the detailed data file (version 1.10 or 1.00)")->required();
    addOption(app, "--province", "province")->required()->type_name("P");
    addOption(app, "--city", "city")->required()->type_name("C");
    addFlag(app, "--recalc", "the re-calculation (复算) instead of the preliminary calculation");
    addOption(app, "--t1", "surface concentration time t1 (default: the detailed mode's)")->type_name("MIN");
    addOption(app, "--default-slope", "slope for segments without one (default: the detailed mode's)")
        ->type_name("PERMILLE");
    addOption(app, "--material", "default material (default: the detailed mode's)")->type_name("NAME");
    CLI::Option* inner = addFlag(app, "--inner", "size by the inner diameter (the default)");
    addFlag(app, "--no-inner", "size by the nominal diameter")->excludes(inner);
    addOption(app, "--out", "save the table (version 1.10) under this name with .txt")->type_name("FILE.txt");
    addOption(app, "--xlsx", "export the workbook")->type_name("FILE.xlsx");
    addProgramFolderOption(app);
}

int runDetail(const Args& args, bool json) {
    DetailRequest request;
    request.province = *args.text("--province");
    request.city = *args.text("--city");
    request.recalc = args.flag("--recalc");
    request.t1 = args.text("--t1");
    request.defaultSlope = args.text("--default-slope");
    request.material = args.text("--material");
    request.byInner = !args.flag("--no-inner");
    request.programFolder = programFolderOption(args);
    const auto out = args.text("--out");
    const auto xlsx = args.text("--xlsx");
    const std::filesystem::path file = *args.text("FILE");

    SegmentTable table;
    try {
        loadDetailFile(file, table);
    } catch (const DetailFileError& e) {
        throw CommandError(e.what());
    }

    CalcSession s(openShippedDatabase());
    const std::string error = calculate(request, table, s);

    if (error.empty()) {
        try {
            if (out) saveDetailFile(table, *out);
            if (xlsx) {
                WorkbookInfo info{request.province, request.city, s.selectedMaterial(), s.data().A_重现期, ""};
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
            for (int c = 0; c < kSegmentColumns; ++c) row.push_back(table.cell(c, r));
            rows.push_back(std::move(row));
        }
        Json o = Json::object();
        o["rows"] = std::move(rows);
        o["total_length"] = table.totalPipeLength;
        o["total_area"] = table.totalAreaNum;
        o["error"] = error;
        const TFormulaObject* current = s.currentFormula();
        o["display"] = current && s.display().partsVisible ? current->A_显示公式 : std::string();
        printResult(o, true);
    } else {
        printTable(table);
    }
    if (!error.empty()) throw CommandError(error);
    return 0;
}

const CommandRegistration regDetail{"detail", "the detailed outdoor calculation of a data file", declareDetail,
                                    runDetail};

}  // namespace
}  // namespace pluvora::cli
