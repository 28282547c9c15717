// Commands of the formula database and the pipe catalogue (all take --program-folder DIR,
// the folder of the user formula file and the custom pipe file; default: the folder of
// this program):
//   provinces                         the province list
//   cities PROVINCE                   the city list of a province
//   formulas PROVINCE CITY            the city formula list as the main window shows it
//   initials TEXT                     the initials key of a text
//   materials                         the material list
//   material NAME                     one material record
//   riser TYPE_OR_MATERIAL FLOW_LS    the smallest riser carrying a flow
//   export-db FILE                    the shipped (encrypted) database file
#include <filesystem>
#include <iostream>
#include <memory>

#include "calc/PipeCatalogue.h"
#include "cli/Cli.h"
#include "cli/CliDatabase.h"
#include "database/CityFormulaList.h"
#include "database/FormulaDatabase.h"
#include "database/RegionLists.h"
#include "database/UserFormulaFile.h"
#include "formula/FormulaText.h"
#include "platform/FileIo.h"
#include "platform/Resources.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::cli {
namespace {

using database::FormulaDatabase;

// The user formula lines; a file that cannot be read is reported and left alone.
std::vector<std::string> userLines(const std::filesystem::path& folder) {
    database::UserFormulaFile file(folder);
    try {
        file.load();
    } catch (const database::UserFormulaFileError& e) {
        std::cerr << e.what() << "\n";
    }
    return file.lines();
}

Json names(const std::vector<std::string>& list) {
    Json a = Json::array();
    for (const auto& n : list) a.push_back(n);
    return a;
}

int guarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const database::DatabaseError& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
}

int runProvinces(const Args& args, bool json) {
    auto folder = programFolderOption(args);
    return guarded([&] {
        auto db = openShippedDatabase();
        Json out = Json::object();
        out["names"] = names(database::buildProvinceList(*db, userLines(folder)).names());
        printResult(out, json);
        return 0;
    });
}

int runCities(const Args& args, bool json) {
    auto folder = programFolderOption(args);
    std::string province = text::Trim(*args.text("PROVINCE"));
    return guarded([&] {
        auto db = openShippedDatabase();
        auto lines = userLines(folder);
        if (!database::buildProvinceList(*db, lines).contains(province))
            throw CommandError("没有找到省份：" + province);
        Json out = Json::object();
        out["names"] = names(database::buildCityList(*db, lines, province).names());
        printResult(out, json);
        return 0;
    });
}

Json orNull(const std::string& s, bool has) { return has ? Json(s) : Json(); }

int runFormulas(const Args& args, bool json) {
    auto folder = programFolderOption(args);
    bool mainOnly = args.flag("--main-only");
    std::string province = text::Trim(*args.text("PROVINCE"));
    std::string city = text::Trim(*args.text("CITY"));
    return guarded([&] {
        auto db = openShippedDatabase();
        auto lines = userLines(folder);
        if (!database::buildProvinceList(*db, lines).contains(province))
            throw CommandError("没有找到省份：" + province);
        if (!database::buildCityList(*db, lines, province).contains(city))
            throw CommandError("没有找到城市：" + province + "-" + city);
        database::CityFormulaList list;
        try {
            list = database::buildCityFormulaList(*db, lines, province, city, mainOnly);
        } catch (const database::DatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            throw CommandError(std::string("出错：") + e.what());
        }
        for (auto& f : list.formulas) BuildFormulaText(f);

        Json entries = Json::array();
        for (const auto& e : list.entries) {
            bool has = e.formula >= 0;
            const TFormulaObject empty;
            const TFormulaObject& f = has ? list.formulas[static_cast<std::size_t>(e.formula)] : empty;
            if (!json) {
                entries.push_back(has ? e.text + "  " + f.A_显示公式 : e.text);
                continue;
            }
            Json o = Json::object();
            o["text"] = e.text;
            o["id"] = orNull(f.id, has);
            o["type"] = has ? Json(f.Formula_Type) : Json();
            o["a1"] = orNull(f.a1, has);
            o["c"] = orNull(f.c, has);
            o["a1c"] = orNull(f.a1c, has);
            o["b"] = orNull(f.b, has);
            o["n"] = orNull(f.n, has);
            o["area"] = orNull(f.A_Area, has);
            o["source"] = orNull(f.A_source, has);
            o["title"] = orNull(f.A_title, has);
            o["condition"] = orNull(f.A_condition, has);
            o["display"] = orNull(f.A_显示公式, has);
            entries.push_back(std::move(o));
        }
        Json out = Json::object();
        out["entries"] = std::move(entries);
        out["notice"] = list.notice;
        out["calc_type"] = list.calc_type;
        out["return_periods"] = names(list.returnPeriods);
        out["list_enabled"] = list.listEnabled;
        out["modify_enabled"] = list.modifyEnabled;
        if (list.cancelMainOnly) out["warning"] = list.mainOnlyWarning;
        printResult(out, json);
        if (list.nothingLeft) {
            std::cerr << list.notice << "\n";
            return 1;
        }
        return 0;
    });
}

int runInitials(const Args& args, bool json) {
    Json out = Json::object();
    out["key"] = database::initialsKey(*args.text("TEXT"));
    printResult(out, json);
    return 0;
}

int runMaterials(const Args& args, bool json) {
    auto folder = programFolderOption(args);
    return guarded([&] {
        auto db = openShippedDatabase();
        calc::PipeCatalogue catalogue(*db, folder);
        auto list = catalogue.LoadPipeMaterials();
        if (!list.customFileError.empty()) std::cerr << list.customFileError << "\n";
        Json out = Json::object();
        out["names"] = names(list.names);
        printResult(out, json);
        return 0;
    });
}

Json numbers(const std::vector<double>& v) {
    Json a = Json::array();
    for (double d : v) a.push_back(d);
    return a;
}

int runMaterial(const Args& args, bool json) {
    auto folder = programFolderOption(args);
    const std::string name = *args.text("NAME");
    return guarded([&] {
        auto db = openShippedDatabase();
        calc::PipeCatalogue catalogue(*db, folder);
        MaterialRecord r;
        try {
            const auto texts = catalogue.readMaterialTexts(name);
            if (!texts.found) throw CommandError("没有找到管材：" + name);
            r = catalogue.ReadMaterialRecord(name);
            // This command is where a user checks the file: the first entry that no search
            // can use is named by key and position.
            if (auto fault = calc::findMaterialFault(texts))
                throw CommandError("出错：" + calc::describeMaterialFault(name, *fault) + "！");
        } catch (const CommandError&) {
            throw;
        } catch (const database::DatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            throw CommandError(std::string("出错：") + e.what());
        }
        Json out = Json::object();
        out["name"] = r.name;
        out["nominal_diameters"] = numbers(r.nominalDiameters);
        out["inner_diameters"] = numbers(r.innerDiameters);
        out["prefix"] = r.prefix;
        out["roughness"] = r.roughness;
        out["pipe_type"] = r.pipeType;
        printResult(out, json);
        return 0;
    });
}

int runRiser(const Args& args, bool json) {
    const std::string what = *args.text("TYPE_OR_MATERIAL");
    const auto flow = args.number("FLOW_LS");
    return guarded([&] {
        auto db = openShippedDatabase();
        // A material name gives its pipe type; anything else is taken as a pipe type.
        auto pipe = db->pipe(what);
        auto riser = db->riserSize(pipe ? pipe->PipeType : what, *flow);
        if (!riser) throw CommandError("没有能通过" + shortestNumber(*flow) + "L/s流量的立管：" + what);
        Json out = Json::object();
        out["diameter"] = riser->pre + riser->diameter;
        out["capacity_ls"] = riser->flow;
        printResult(out, json);
        return 0;
    });
}

int runExportDb(const Args& args, bool json) {
    const std::string file = *args.text("FILE");
    auto bytes = platform::resource("STORM");
    if (bytes.empty()) throw CommandError(database::kDatabaseMissingMessage);
    try {
        platform::writeFileAtomically(file, bytes);
    } catch (const std::exception& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
    Json out = Json::object();
    out["file"] = file;
    out["bytes"] = static_cast<unsigned long>(bytes.size());
    printResult(out, json);
    return 0;
}

// --program-folder is accepted by every command here for uniformity; initials, riser and
// export-db do not read the user's files.
void declareNothingElse(CLI::App& app) { addProgramFolderOption(app); }
void declareCities(CLI::App& app) {
    addOption(app, "PROVINCE", "the province")->required();
    addProgramFolderOption(app);
}
void declareFormulas(CLI::App& app) {
    addOption(app, "PROVINCE", "the province")->required();
    addOption(app, "CITY", "the city")->required();
    addFlag(app, "--main-only", "only the main formulas (总公式优先，取消自动选择)");
    addProgramFolderOption(app);
}
void declareInitials(CLI::App& app) {
    addOption(app, "TEXT", "the text")->required();
    addProgramFolderOption(app);
}
void declareMaterial(CLI::App& app) {
    addOption(app, "NAME", "the material")->required();
    addProgramFolderOption(app);
}
void declareRiser(CLI::App& app) {
    addOption(app, "TYPE_OR_MATERIAL", "a pipe type, or a material naming its pipe type")->required();
    addOption(app, "FLOW_LS", "the flow in L/s")->required();
    addProgramFolderOption(app);
}
void declareExportDb(CLI::App& app) {
    addOption(app, "FILE", "the file to write")->required();
    addProgramFolderOption(app);
}

const CommandRegistration regProvinces{"provinces", "the province list", declareNothingElse, runProvinces};
const CommandRegistration regCities{"cities", "the city list of a province", declareCities, runCities};
const CommandRegistration regFormulas{"formulas", "the city formula list as the main window shows it",
                                      declareFormulas, runFormulas};
const CommandRegistration regInitials{"initials", "the initials key of a text", declareInitials, runInitials};
const CommandRegistration regMaterials{"materials", "the material list", declareNothingElse, runMaterials};
const CommandRegistration regMaterial{"material", "one material record", declareMaterial, runMaterial};
const CommandRegistration regRiser{"riser", "the smallest riser carrying a flow", declareRiser, runRiser};
const CommandRegistration regExportDb{"export-db", "the shipped (encrypted) database file", declareExportDb,
                                      runExportDb};

}  // namespace
}  // namespace pluvora::cli
