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
//
// Networks (version 1.20 files with nodes or ground elevations): after the pass the inverts
// are computed with --cover M (minimum cover, default 0.7), --freeboard M (open channels,
// default 0.2) and --max-depth M; the table
// printed has the 24 columns (the nodes and the inverts after the 20 described ones), then
// one line "注意\t<note>" per invert note; --json rows carry the 24 cells and a key "notes"
// follows. A pure chain prints and writes exactly as before.
//
// With --checks the design checks "规范校核" of every calculated segment follow: the heading
// "[规范校核]" and one line "管段 <number>: <failed checks>" per segment that fails one
// ("各管段均满足所列校核" when none does); segments without a velocity (the pass stopped
// before them) are named in a line "注：管段 … 未求得流速，不作校核" and the others then
// "其余管段均满足所列校核";
// --json adds "design_checks": [{segment, failed: [{check, value, limit, unit, rule, passed,
// standard, clause}]}] for those segments and "design_checks_unchecked": [segment, …], and
// --xlsx gets the column "规范校核". Without --checks nothing of this appears.
//
// With --hgl, --outfall-level H or --node-loss K the hydraulic grade line
// (network/GradeLine.h) follows the inverts: H the water level at every outlet (left out: a
// free outfall), K one loss coefficient for every node (left out: by node kind); --freeboard F
// (the open channels' freeboard of the inverts) is also the freeboard for "溢流风险" (left
// out: 0 for the flag). The text output adds the heading "[水力坡度线]" and
// one line "<node>\t<level>\t<below ground>\t<flags>" per node, then "注意\t<note>"
// lines; --json adds "hgl": [{node, level_m, below_ground_m, flags}] (null where unknown)
// and "hgl_notes"; --xlsx gets the node water levels; --checks lists the flagged nodes
// ("节点 <node>: <flags>", --json "design_checks_nodes"). A bad number stops the command
// with the balloon text before anything is calculated.
//
//   profile FILE --from NODE (--png OUT.png [--width PX] [--height PX] | --dxf OUT.dxf
//           [--h-scale N] [--v-scale N]) [--cover M] [--max-depth M] [--province P --city C [--recalc] [--t1 MIN] [--default-slope PERMILLE]
//           [--material NAME] [--inner | --no-inner] [--program-folder DIR]]
// The longitudinal profile from NODE to its outlet as a PNG picture. With --province and
// --city the file is calculated first, otherwise its saved diameters are used; the inverts
// are computed in either case. Prints the picture's name and the nodes (name, chainage,
// ground) and segments (number, diameter, slope, inverts); --json: png, nodes, segments,
// notes. The picture is painted with Qt Gui on the offscreen platform (unless
// QT_QPA_PLATFORM names another) by a module loaded for this command only: no other
// command loads or starts Qt.
// --dxf writes the profile as a CAD drawing (DXF 2000, drawing/ProfileDxf.h) at the scales
// 1:N given by --h-scale (default 1000) and --v-scale (default 100); one of --png and --dxf
// is required, both may be given. The output gains "dxf: OUT.dxf" and a line "缺少\t<what>"
// per item the drawing lacks (a node without ground elevation, a segment without inverts);
// --json: "dxf" and "dxf_missing". --grade-line draws the hydraulic grade line
// (network/GradeLine.h: free outfall, node losses by kind, Manning's n of the catalogue);
// --json then adds "water_levels" by node of the path (null where none).
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "calc/CalcDriver.h"
#include "calc/CalcSession.h"
#include "cli/Cli.h"
#include "cli/CliChecks.h"
#include "cli/CliDatabase.h"
#include "database/FormulaDatabase.h"
#include "drawing/ProfileDxf.h"
#include "network/DetailFile.h"
#include "network/GradeLine.h"
#include "network/NetworkPass.h"
#include "network/NetworkTree.h"
#include "network/SegmentChecks.h"
#include "network/WorkbookExport.h"
#include "platform/FileIo.h"
#include "text/Number.h"
#include "text/ExcerptList.h"
#include "text/Text.h"

#include <dlfcn.h>

namespace pluvora::cli {
namespace {

using namespace pluvora::calc;
using namespace pluvora::network;

// The columns a table prints: the described ones for a pure chain, the node columns too
// otherwise.
int printedColumns(const SegmentTable& t) { return t.isPureChain() ? kSegmentColumns : kTableColumns; }

// A cell as printed: a chain's node columns show the nodes its numbering gives.
std::string printedCell(const SegmentTable& t, int c, int r) {
    if (r >= 1 && !t.hasEditedNodes() && (c == kColUpNode || c == kColDownNode)) {
        const SegmentNodes nodes = t.segmentNodes(r);
        return c == kColUpNode ? nodes.upstream : nodes.downstream;
    }
    return t.cell(c, r);
}

void printTable(const SegmentTable& t, const std::vector<InvertNote>& notes) {
    std::string out;
    for (int r = 0; r < t.rowCount(); ++r) {
        for (int c = 0; c < printedColumns(t); ++c) {
            if (c) out += '\t';
            out += printedCell(t, c, r);
        }
        out += '\n';
    }
    out += "总长度\t" + t.totalPipeLength + "\n";
    out += "总面积\t" + t.totalAreaNum + "\n";
    for (const InvertNote& n : notes) out += "注意\t" + n.message + "\n";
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
    InvertSettings inverts;
};

InvertSettings invertSettings(const Args& args) {
    InvertSettings s;
    if (auto cover = args.number("--cover")) {
        if (!(*cover >= 0)) throw UsageError("--cover must be a depth of 0 m or more");
        s.minCover_m = *cover;
    }
    if (auto freeboard = args.number("--freeboard")) {
        if (!(*freeboard >= 0)) throw UsageError("--freeboard must be a height of 0 m or more");
        s.freeboard_m = *freeboard;
    }
    if (auto depth = args.number("--max-depth")) {
        if (!(*depth > 0)) throw UsageError("--max-depth must be a depth above 0 m");
        s.maxDepth_m = *depth;
    }
    return s;
}

void declareInvertOptions(CLI::App& app) {
    addOption(app, "--cover", "minimum cover over the pipe crown for the inverts (default 0.7)")->type_name("M");
    addOption(app, "--freeboard", "open channels: the water surface at least this far below the ground (default 0.2)")
        ->type_name("M");
    addOption(app, "--max-depth", "warn where an invert lies deeper than this below the ground")->type_name("M");
}

// The options of the calculation that detail and profile share.
DetailRequest calculationRequest(const Args& args) {
    DetailRequest request;
    request.province = args.text("--province").value_or("");
    request.city = args.text("--city").value_or("");
    request.recalc = args.flag("--recalc");
    request.t1 = args.text("--t1");
    request.defaultSlope = args.text("--default-slope");
    request.material = args.text("--material");
    request.byInner = !args.flag("--no-inner");
    request.programFolder = programFolderOption(args);
    request.inverts = invertSettings(args);
    return request;
}

void declareCalculationOptions(CLI::App& app, bool required) {
    CLI::Option* province = addOption(app, "--province", "province")->type_name("P");
    CLI::Option* city = addOption(app, "--city", "city")->type_name("C");
    if (required) {
        province->required();
        city->required();
    } else {
        province->needs(city);
        city->needs(province);
    }
    addFlag(app, "--recalc", "the re-calculation (复算) instead of the preliminary calculation");
    addOption(app, "--t1", "surface concentration time t1 (default: the detailed mode's)")->type_name("MIN");
    addOption(app, "--default-slope", "slope for segments without one (default: the detailed mode's)")
        ->type_name("PERMILLE");
    addOption(app, "--material", "default material (default: the detailed mode's)")->type_name("NAME");
    CLI::Option* inner = addFlag(app, "--inner", "size by the inner diameter (the default)");
    addFlag(app, "--no-inner", "size by the nominal diameter")->excludes(inner);
    declareInvertOptions(app);
    addProgramFolderOption(app);
}

SegmentTable loadTable(const std::filesystem::path& file) {
    SegmentTable table;
    try {
        loadDetailFile(file, table);
    } catch (const DetailFileError& e) {
        throw CommandError(e.what());
    }
    return table;
}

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
    addOption(app, "FILE", "the detailed data file (version 1.20, 1.10 or 1.00)")->required();
    declareCalculationOptions(app, true);
    addOption(app, "--out", "save the table (version 1.10, or 1.20 for a network) under this name with .txt")
        ->type_name("FILE.txt");
    addOption(app, "--xlsx", "export the workbook")->type_name("FILE.xlsx");
    addFlag(app, "--checks", "the design checks (规范校核) of every calculated segment after the table");
    addFlag(app, "--hgl", "the hydraulic grade line (水力坡度线) of the design flows, free outfalls unless --outfall-level");
    addOption(app, "--outfall-level", "water level at every outlet for the grade line (default: free outfall)")
        ->type_name("H");
    addOption(app, "--node-loss", "one loss coefficient K for every node (default: by node kind)")->type_name("K");
}

// The grade line's request from the options; none without --hgl, --outfall-level or
// --node-loss. The freeboard is the one --freeboard of the inverts (open channels): given,
// it is also the overflow flag's; left out, the flag's default 0 applies.
std::optional<GradeLineRequest> gradeLineRequest(const Args& args) {
    const auto level = args.text("--outfall-level"), loss = args.text("--node-loss"), freeboard = args.text("--freeboard");
    if (!args.flag("--hgl") && !level && !loss) return std::nullopt;
    GradeLineRequest q;
    q.outfallLevelText = level.value_or("");
    q.nodeLossText = loss.value_or("");
    q.freeboardText = freeboard.value_or("");
    return q;
}

Json hglJson(const GradeLineOutcome& g) {
    Json list = Json::array();
    for (const GradeLineNode& n : g.nodes)
        list.push_back(Json{{"node", n.node},
                            {"level_m", n.level_m ? Json(pluvora::text::RoundHalfUp(3, *n.level_m)) : Json(nullptr)},
                            {"below_ground_m", n.belowGround_m ? Json(*n.belowGround_m) : Json(nullptr)},
                            {"flags", n.flags()}});
    return list;
}

// The design checks of every segment, read once: the segments that fail one (trimmed
// segment number, failed checks) and those without a velocity (not calculated, or the pass
// stopped before them), which the checks leave out and the section names rather than
// letting them pass.
struct SegmentCheckSummary {
    std::vector<std::pair<std::string, std::vector<DesignFinding>>> failing;
    std::vector<std::string> unchecked;
};

SegmentCheckSummary summarizeChecks(const SegmentTable& table) {
    SegmentCheckSummary out;
    for (int r = 1; r < table.rowCount(); ++r) {
        std::vector<DesignFinding> all = checkSegment(table, r);
        std::string number = pluvora::text::Trim(table.cell(kColNumber, r));
        if (all.empty()) {
            out.unchecked.push_back(std::move(number));
            continue;
        }
        std::erase_if(all, [](const DesignFinding& f) { return f.passed; });
        if (!all.empty()) out.failing.emplace_back(std::move(number), std::move(all));
    }
    return out;
}

std::string joinedSegments(const std::vector<std::string>& segments) {
    return pluvora::text::ExcerptList(segments, "、");
}

int runDetail(const Args& args, bool json) {
    const DetailRequest request = calculationRequest(args);
    const auto out = args.text("--out");
    const auto xlsx = args.text("--xlsx");
    const bool checks = args.flag("--checks");
    std::optional<GradeLineRequest> hglRequest = gradeLineRequest(args);
    SegmentTable table = loadTable(*args.text("FILE"));
    // A bad number of the grade line stops the command before the calculation.
    if (hglRequest) {
        if (auto bad = computeGradeLine(SegmentTable(), *hglRequest).inputError) throw CommandError(bad->message);
    }

    CalcSession s(openShippedDatabase());
    std::string error = calculate(request, table, s);
    std::vector<InvertNote> notes;
    if (error.empty() && !table.isPureChain()) {
        try {
            notes = CalcInverts(table, request.inverts);
        } catch (const DetailPassError& e) {
            error = e.what();
        }
    }
    std::optional<GradeLineOutcome> hgl;
    if (error.empty() && hglRequest) {
        hglRequest->pipeRoughness = calc::manningRoughness(s.catalogue());
        try {
            hgl = computeGradeLine(table, *hglRequest);
        } catch (const DetailPassError& e) {
            error = e.what();
        }
    }

    if (error.empty()) {
        try {
            if (out) saveDetailFile(table, *out);
            if (xlsx) {
                WorkbookInfo info{request.province, request.city, s.selectedMaterial(), s.data().A_重现期, ""};
                if (const TFormulaObject* f = s.currentFormula()) info.displayFormula = f->A_显示公式;
                info.designChecks = checks;
                if (hgl)
                    for (const GradeLineNode& n : hgl->nodes)
                        if (n.level_m) info.nodeLevels[n.node] = *n.level_m;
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
            for (int c = 0; c < printedColumns(table); ++c) row.push_back(printedCell(table, c, r));
            rows.push_back(std::move(row));
        }
        Json o = Json::object();
        o["rows"] = std::move(rows);
        o["total_length"] = table.totalPipeLength;
        o["total_area"] = table.totalAreaNum;
        o["error"] = error;
        const TFormulaObject* current = s.currentFormula();
        o["display"] = current && s.display().partsVisible ? current->A_显示公式 : std::string();
        if (!table.isPureChain()) {
            Json list = Json::array();
            for (const InvertNote& n : notes) list.push_back(n.message);
            o["notes"] = std::move(list);
        }
        if (checks) {
            const SegmentCheckSummary summary = summarizeChecks(table);
            Json list = Json::array();
            for (const auto& [segment, failed] : summary.failing)
                list.push_back(Json{{"segment", segment}, {"failed", designChecksJson(failed)}});
            o["design_checks"] = std::move(list);
            o["design_checks_unchecked"] = summary.unchecked;
            o["design_check_notes"] = checkNotes(table);
            if (hgl) {
                Json nodes = Json::array();
                for (const GradeLineNode* n : hgl->flagged()) nodes.push_back(Json{{"node", n->node}, {"flags", n->flags()}});
                o["design_checks_nodes"] = std::move(nodes);
            }
        }
        if (hgl) {
            o["hgl"] = hglJson(*hgl);
            o["hgl_notes"] = hgl->notes;
        }
        printResult(o, true);
    } else {
        printTable(table, notes);
        if (checks) {
            std::string out = std::string(kDesignCheckHeading) + "\n";
            const SegmentCheckSummary summary = summarizeChecks(table);
            for (const auto& [segment, failed] : summary.failing)
                out += "管段 " + segment + ": " + findingsText(failed) + "\n";
            const bool noneChecked = static_cast<int>(summary.unchecked.size()) == table.dataRowCount();
            if (summary.failing.empty() && !noneChecked)
                out += summary.unchecked.empty() ? "各管段均满足所列校核\n" : "其余管段均满足所列校核\n";
            if (!summary.unchecked.empty())
                out += "注：管段 " + joinedSegments(summary.unchecked) + " 未求得流速，不作校核\n";
            for (const std::string& note : checkNotes(table)) out += "注：" + note + "\n";
            if (hgl)
                for (const GradeLineNode* n : hgl->flagged()) out += flaggedNodeText(*n) + "\n";
            std::cout << out;
            std::cout.flush();
        }
        if (hgl) {
            std::string out = "[水力坡度线]\n";
            for (const GradeLineNode& n : hgl->nodes)
                out += n.node + "\t" + levelText(n.level_m) + "\t" + levelText(n.belowGround_m) + "\t" + flagsText(n) + "\n";
            for (const std::string& note : hgl->notes) out += "注意\t" + note + "\n";
            std::cout << out;
            std::cout.flush();
        }
    }
    if (!error.empty()) throw CommandError(error);
    return 0;
}

const CommandRegistration regDetail{"detail", "the detailed outdoor calculation of a data file", declareDetail,
                                    runDetail};

void declareProfile(CLI::App& app) {
    addOption(app, "FILE", "the detailed data file (version 1.20, 1.10 or 1.00)")->required();
    addOption(app, "--from", "the node the profile starts at; it runs down to the outlet")->required()->type_name("NODE");
    addOption(app, "--png", "write the profile picture (PNG) under this name")->type_name("OUT.png");
    addOption(app, "--width", "picture width in pixels (default 1200)")->type_name("PX");
    addOption(app, "--height", "picture height in pixels (default 600)")->type_name("PX");
    addOption(app, "--dxf", "write the profile as a CAD drawing (DXF) under this name")->type_name("OUT.dxf");
    addOption(app, "--h-scale", "horizontal scale 1:N of the drawing (default 1000)")->type_name("N");
    addOption(app, "--v-scale", "vertical scale 1:N of the drawing (default 100)")->type_name("N");
    addFlag(app, "--grade-line", "draw the hydraulic grade line (free outfall, node losses by kind) in the drawing");
    declareCalculationOptions(app, false);
}

// The PNG writer, a module beside the program (or in ../lib/pluvora): loading it here keeps
// Qt out of every other command.
void writeProfilePng(const Profile& profile, const std::string& png, int width, int height) {
#ifdef PLUVORA_PROFILE_PNG_MODULE
    using Writer = int (*)(const Profile*, const char*, int, int);
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    std::string tried;
    for (const std::filesystem::path& module :
         {program / PLUVORA_PROFILE_PNG_MODULE, program / ".." / "lib" / "pluvora" / PLUVORA_PROFILE_PNG_MODULE}) {
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            tried += std::string("\n") + dlerror();
            continue;
        }
        auto write = reinterpret_cast<Writer>(dlsym(handle, "pluvora_write_profile_png"));
        if (!write) throw CommandError("出错：绘图模块不完整：" + module.string());
        if (write(&profile, png.c_str(), width, height) != 0) throw CommandError("出错：无法写入图片文件：" + png);
        return;
    }
    throw CommandError("出错：找不到绘图模块" + std::string(PLUVORA_PROFILE_PNG_MODULE) + tried);
#else
    (void)profile, (void)png, (void)width, (void)height;
    throw CommandError("this build of pluvora-cli has no picture output (built without Qt Gui)");
#endif
}

Json optionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

int runProfile(const Args& args, bool json) {
    const DetailRequest request = calculationRequest(args);
    const std::string from = *args.text("--from");
    const std::string png = args.text("--png").value_or("");
    const std::string dxf = args.text("--dxf").value_or("");
    if (png.empty() && dxf.empty()) throw UsageError("profile needs --png OUT.png or --dxf OUT.dxf");
    auto scale = [&](const char* name, int fallback) {
        const auto text = args.text(name);
        if (!text) return fallback;
        const std::optional<int> v = pluvora::drawing::parseScale(*text);
        if (!v)
            throw UsageError(std::string(name) + " must be a whole number " + std::to_string(pluvora::drawing::kMinScale) +
                             " .. " + std::to_string(pluvora::drawing::kMaxScale));
        return *v;
    };
    const int hScale = scale("--h-scale", pluvora::drawing::kDefaultHorizontalScale);
    const int vScale = scale("--v-scale", pluvora::drawing::kDefaultVerticalScale);
    auto pixels = [&](const char* name, long long fallback) {
        const long long v = args.integer(name).value_or(fallback);
        if (v < 200 || v > 20000) throw UsageError(std::string(name) + " must be 200 .. 20000 pixels");
        return static_cast<int>(v);
    };
    const int width = pixels("--width", 1200), height = pixels("--height", 600);
    SegmentTable table = loadTable(*args.text("FILE"));

    if (!request.province.empty()) {
        CalcSession s(openShippedDatabase());
        const std::string error = calculate(request, table, s);
        if (!error.empty()) throw CommandError(error);
    }
    std::vector<InvertNote> notes;
    Profile profile;
    try {
        notes = CalcInverts(table, request.inverts);
        profile = profileFrom(table, from);
    } catch (const DetailPassError& e) {
        throw CommandError(e.what());
    } catch (const std::invalid_argument& e) {
        throw CommandError(e.what());
    }

    if (!png.empty()) writeProfilePng(profile, png, width, height);
    std::vector<std::string> missing;
    std::vector<std::optional<double>> waterLevels;
    if (!dxf.empty()) {
        pluvora::drawing::ProfileDrawingRequest drawing;
        drawing.profile = profile;
        drawing.materials = pluvora::drawing::segmentMaterials(table, profile);
        drawing.horizontalScale = hScale;
        drawing.verticalScale = vScale;
        if (args.flag("--grade-line")) {
            CalcSession session(openShippedDatabase());
            GradeLineRequest g;
            g.pipeRoughness = manningRoughness(session.catalogue());
            const GradeLineOutcome grade = computeGradeLine(table, g);
            drawing.waterLevels_m = pluvora::drawing::nodeWaterLevels(grade, profile);
        }
        try {
            missing = pluvora::drawing::writeProfileDxf(dxf, drawing);
            waterLevels = drawing.waterLevels_m;
        } catch (const pluvora::platform::FileError& e) {
            throw CommandError(std::string("出错：") + e.what());
        }
    }

    if (json) {
        Json nodes = Json::array(), segments = Json::array(), list = Json::array();
        for (const ProfileNode& n : profile.nodes)
            nodes.push_back(Json{{"name", n.name}, {"chainage", n.chainage_m}, {"ground", optionalNumber(n.ground_m)}});
        for (const ProfileSegment& s : profile.segments)
            segments.push_back(Json{{"number", s.number},
                                    {"diameter", s.diameterText},
                                    {"slope", s.slope_permille},
                                    {"length", s.length_m},
                                    {"up_invert", optionalNumber(s.upInvert_m)},
                                    {"down_invert", optionalNumber(s.downInvert_m)}});
        for (const InvertNote& n : notes) list.push_back(n.message);
        Json o = Json::object();
        if (!png.empty()) o["png"] = png;
        o["nodes"] = std::move(nodes);
        o["segments"] = std::move(segments);
        o["notes"] = std::move(list);
        if (!dxf.empty()) {
            o["dxf"] = dxf;
            o["dxf_missing"] = missing;
            Json levels = Json::array();
            for (const auto& z : waterLevels) levels.push_back(optionalNumber(z));
            if (!waterLevels.empty()) o["water_levels"] = std::move(levels);
        }
        printResult(o, true);
        return 0;
    }
    std::string out;
    if (!png.empty()) out += "png: " + png + "\n";
    if (!dxf.empty()) out += "dxf: " + dxf + "\n";
    auto text = [](const std::optional<double>& v, int decimals) {
        return v ? pluvora::text::FormatFixed(decimals, *v) : std::string("-");
    };
    for (const ProfileNode& n : profile.nodes)
        out += "节点\t" + n.name + "\t" + pluvora::text::FormatFixed(2, n.chainage_m) + "\t" + text(n.ground_m, 2) + "\n";
    for (const ProfileSegment& s : profile.segments)
        out += "管段\t" + s.number + "\t" + s.diameterText + "\t" + pluvora::text::FormatFixed(1, s.slope_permille) + "\t" +
               text(s.upInvert_m, 3) + "\t" + text(s.downInvert_m, 3) + "\n";
    for (const InvertNote& n : notes) out += "注意\t" + n.message + "\n";
    for (const std::string& m : missing) out += "缺少\t" + m + "\n";
    std::cout << out;
    return 0;
}

const CommandRegistration regProfile{"profile", "the longitudinal profile of a detailed data file as a PNG picture or a DXF drawing",
                                     declareProfile, runProfile};

}  // namespace
}  // namespace pluvora::cli
