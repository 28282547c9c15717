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
    for (const auto& n : list) a.push(n);
    return a;
}

int guarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const database::DatabaseError& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
}

int runProvinces(Args& args, bool json) {
    auto folder = programFolderOption(args);
    args.finish(0, 0);
    return guarded([&] {
        auto db = openShippedDatabase();
        Json out = Json::object();
        out.set("names", names(database::buildProvinceList(*db, userLines(folder)).names()));
        printResult(out, json);
        return 0;
    });
}

int runCities(Args& args, bool json) {
    auto folder = programFolderOption(args);
    args.finish(1, 1);
    std::string province = text::Trim(args.positionals()[0]);
    return guarded([&] {
        auto db = openShippedDatabase();
        auto lines = userLines(folder);
        if (!database::buildProvinceList(*db, lines).contains(province))
            throw CommandError("没有找到省份：" + province);
        Json out = Json::object();
        out.set("names", names(database::buildCityList(*db, lines, province).names()));
        printResult(out, json);
        return 0;
    });
}

Json orNull(const std::string& s, bool has) { return has ? Json(s) : Json(); }

int runFormulas(Args& args, bool json) {
    auto folder = programFolderOption(args);
    bool mainOnly = args.flag("main-only");
    args.finish(2, 2);
    std::string province = text::Trim(args.positionals()[0]);
    std::string city = text::Trim(args.positionals()[1]);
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
                entries.push(has ? e.text + "  " + f.A_显示公式 : e.text);
                continue;
            }
            Json o = Json::object();
            o.set("text", e.text);
            o.set("id", orNull(f.id, has));
            o.set("type", has ? Json(f.Formula_Type) : Json());
            o.set("a1", orNull(f.a1, has));
            o.set("c", orNull(f.c, has));
            o.set("a1c", orNull(f.a1c, has));
            o.set("b", orNull(f.b, has));
            o.set("n", orNull(f.n, has));
            o.set("area", orNull(f.A_Area, has));
            o.set("source", orNull(f.A_source, has));
            o.set("title", orNull(f.A_title, has));
            o.set("condition", orNull(f.A_condition, has));
            o.set("display", orNull(f.A_显示公式, has));
            entries.push(std::move(o));
        }
        Json out = Json::object();
        out.set("entries", std::move(entries));
        out.set("notice", list.notice);
        out.set("calc_type", list.calc_type);
        out.set("return_periods", names(list.returnPeriods));
        out.set("list_enabled", list.listEnabled);
        out.set("modify_enabled", list.modifyEnabled);
        if (list.cancelMainOnly) out.set("warning", list.mainOnlyWarning);
        printResult(out, json);
        if (list.nothingLeft) {
            std::cerr << list.notice << "\n";
            return 1;
        }
        return 0;
    });
}

int runInitials(Args& args, bool json) {
    args.option("program-folder");
    args.finish(1, 1);
    Json out = Json::object();
    out.set("key", database::initialsKey(args.positionals()[0]));
    printResult(out, json);
    return 0;
}

int runMaterials(Args& args, bool json) {
    auto folder = programFolderOption(args);
    args.finish(0, 0);
    return guarded([&] {
        auto db = openShippedDatabase();
        calc::PipeCatalogue catalogue(*db, folder);
        auto list = catalogue.LoadPipeMaterials();
        if (!list.customFileError.empty()) std::cerr << list.customFileError << "\n";
        Json out = Json::object();
        out.set("names", names(list.names));
        printResult(out, json);
        return 0;
    });
}

Json numbers(const std::vector<double>& v) {
    Json a = Json::array();
    for (double d : v) a.push(d);
    return a;
}

int runMaterial(Args& args, bool json) {
    auto folder = programFolderOption(args);
    args.finish(1, 1);
    const std::string name = args.positionals()[0];
    return guarded([&] {
        auto db = openShippedDatabase();
        calc::PipeCatalogue catalogue(*db, folder);
        MaterialRecord r;
        try {
            const auto texts = catalogue.readMaterialTexts(name);
            if (!texts.found) throw CommandError("没有找到管材：" + name);
            r = catalogue.ReadMaterialRecord(name);
            // The record keeps the entries a search can use; this command is where a user
            // checks the file, so the first entry that stops the searches is named.
            const auto nominal = calc::splitList(texts.diamter);
            const auto inner = calc::splitList(texts.innerDiamter);
            const std::size_t used = r.nominalDiameters.size();
            if (used < nominal.size()) {
                const bool nominalBad = !text::tryTextToFloat(nominal[used]);
                const std::string entry = nominalBad ? nominal[used] : (used < inner.size() ? inner[used] : std::string());
                if (entry.empty() && !nominalBad)
                    throw CommandError("出错：管材[" + name + "]的公称直径与计算内径个数不一致！");
                throw CommandError("出错：管材[" + name + "]的管径\"" + entry + "\"不是有效的数值！");
            }
        } catch (const CommandError&) {
            throw;
        } catch (const database::DatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            throw CommandError(std::string("出错：") + e.what());
        }
        Json out = Json::object();
        out.set("name", r.name);
        out.set("nominal_diameters", numbers(r.nominalDiameters));
        out.set("inner_diameters", numbers(r.innerDiameters));
        out.set("prefix", r.prefix);
        out.set("roughness", r.roughness);
        out.set("pipe_type", r.pipeType);
        printResult(out, json);
        return 0;
    });
}

int runRiser(Args& args, bool json) {
    args.option("program-folder");  // accepted for uniformity; risers come from the database only
    args.finish(2, 2);
    const std::string what = args.positionals()[0];
    auto flow = parseNumber(args.positionals()[1]);
    if (!flow) throw UsageError("FLOW_LS needs a number, got \"" + args.positionals()[1] + "\"");
    return guarded([&] {
        auto db = openShippedDatabase();
        // A material name gives its pipe type; anything else is taken as a pipe type.
        auto pipe = db->pipe(what);
        auto riser = db->riserSize(pipe ? pipe->PipeType : what, *flow);
        if (!riser) throw CommandError("没有能通过" + shortestNumber(*flow) + "L/s流量的立管：" + what);
        Json out = Json::object();
        out.set("diameter", riser->pre + riser->diameter);
        out.set("capacity_ls", riser->flow);
        printResult(out, json);
        return 0;
    });
}

int runExportDb(Args& args, bool json) {
    args.option("program-folder");
    args.finish(1, 1);
    const std::string file = args.positionals()[0];
    auto bytes = platform::resource("STORM");
    if (bytes.empty()) throw CommandError(database::kDatabaseMissingMessage);
    try {
        platform::writeFileAtomically(file, bytes);
    } catch (const std::exception& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
    Json out = Json::object();
    out.set("file", file);
    out.set("bytes", static_cast<unsigned long>(bytes.size()));
    printResult(out, json);
    return 0;
}

const CommandRegistration regProvinces{{"provinces", "provinces [--program-folder DIR] [--json]", {}, runProvinces}};
const CommandRegistration regCities{{"cities", "cities PROVINCE [--program-folder DIR] [--json]", {}, runCities}};
const CommandRegistration regFormulas{
    {"formulas", "formulas PROVINCE CITY [--main-only] [--program-folder DIR] [--json]", {"main-only"}, runFormulas}};
const CommandRegistration regInitials{{"initials", "initials TEXT [--program-folder DIR] [--json]", {}, runInitials}};
const CommandRegistration regMaterials{{"materials", "materials [--program-folder DIR] [--json]", {}, runMaterials}};
const CommandRegistration regMaterial{{"material", "material NAME [--program-folder DIR] [--json]", {}, runMaterial}};
const CommandRegistration regRiser{
    {"riser", "riser TYPE_OR_MATERIAL FLOW_LS [--program-folder DIR] [--json]", {}, runRiser}};
const CommandRegistration regExportDb{{"export-db", "export-db FILE [--program-folder DIR] [--json]", {}, runExportDb}};

}  // namespace
}  // namespace pluvora::cli
