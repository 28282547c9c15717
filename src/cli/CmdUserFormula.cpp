// The user formula file, changed as the formula dialog and "删除公式" change it (all take
// --program-folder DIR, the folder of the user formula file; default: the folder of this
// program):
//   user-formula add --province P --city C [--unit q|mm/min|mm/h] [--style 1|2]
//                    [--log lg|ln] --a1 X --c X --b X --n X [--scope TEXT] [--source TEXT]
//                                     a new formula under the first free id from 50001
//   user-formula add ... --style free --c NUMERATOR --b DENOMINATOR
//                                     a free-form formula (expressions in P and t)
//   user-formula modify --id ID ...   the formula ID (a user or a database formula) stored
//                                     with these fields, at the end of the file
//   user-formula delete --id ID       the formula's line removed; a database formula's id
//                                     goes on the deletion line
// Prints the id written ("id: 50001"; with --json {"id":50001}).
#include <charconv>
#include <string>

#include "cli/Cli.h"
#include "cli/CliDatabase.h"
#include "database/UserFormulaFile.h"
#include "database/UserFormulaMaintenance.h"

namespace pluvora::cli {
namespace {

using namespace database;

void declareUserFormula(CLI::App& app) {
    addOption(app, "ACTION", "add, modify or delete")->required()->check(CLI::IsMember({"add", "modify", "delete"}));
    addOption(app, "--id", "the formula to modify or delete")->type_name("ID");
    addOption(app, "--province", "province (省/直辖市)")->type_name("P");
    addOption(app, "--city", "city (市/地)")->type_name("C");
    addOption(app, "--unit", "q (L/s·ha, the default), mm/min or mm/h")
        ->type_name("U")
        ->check(CLI::IsMember({"q", "mm/min", "mm/h"}));
    addOption(app, "--style", "1: A(1+C·lgP)/(t+b)^n (the default), 2: (A+C·lgP)/(t+b)^n, free: --c over --b")
        ->type_name("S")
        ->check(CLI::IsMember({"1", "2", "free"}));
    addOption(app, "--log", "lg (the default) or ln")->type_name("L")->check(CLI::IsMember({"lg", "ln"}));
    addOption(app, "--a1", "167A1 (q) or A1 (i)")->type_name("X");
    addOption(app, "--c", "C (167A1C for a q formula of style 2; the numerator of a free-form formula)")->type_name("X");
    addOption(app, "--b", "b (the denominator of a free-form formula)")->type_name("X");
    addOption(app, "--n", "n")->type_name("X");
    addOption(app, "--scope", "适用范围 (where the formula applies), kept with the formula")->type_name("TEXT");
    addOption(app, "--source", "出处, kept with the formula")->type_name("TEXT");
    addProgramFolderOption(app);
}

FormulaChoices choices(const Args& args) {
    FormulaChoices c;
    const std::string unit = args.text("--unit").value_or("q");
    c.unit = unit == "mm/h" ? FormulaUnit::I_MmH : unit == "mm/min" ? FormulaUnit::I_MmMin : FormulaUnit::Q_Lsha;
    const std::string style = args.text("--style").value_or("1");
    c.style = style == "2" ? FormulaStyle::Two : style == "free" ? FormulaStyle::Free : FormulaStyle::One;
    c.log = args.text("--log").value_or("lg") == "ln" ? FormulaLog::Ln : FormulaLog::Lg;
    return c;
}

Json idValue(const std::string& id) {
    long long n = 0;
    auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
    if (!id.empty() && ec == std::errc() && ptr == id.data() + id.size()) return n;
    return id;
}

int runUserFormula(const Args& args, bool json) {
    const std::string action = *args.text("ACTION");
    const auto id = args.text("--id");
    if (action != "add" && !id) throw UsageError("user-formula " + action + " needs --id");
    if (action == "add" && id) throw UsageError("user-formula add takes no --id: the first free id is taken");

    const auto folder = programFolderOption(args);
    UserFormulaFile file(folder);
    try {
        file.load();
    } catch (const UserFormulaFileError& e) {
        throw CommandError(std::string("出错：") + e.what());
    }

    MaintenanceOutcome out;
    if (action == "delete") {
        out = deleteFormula(folder, file.lines(), *id);
    } else {
        StoreRequest request;
        request.fields = {args.text("--province").value_or(""), args.text("--city").value_or(""),
                          args.text("--a1").value_or(""),       args.text("--c").value_or(""),
                          args.text("--b").value_or(""),        args.text("--n").value_or(""),
                          args.text("--scope").value_or(""),     args.text("--source").value_or("")};
        request.choices = choices(args);
        request.modifyId = id;
        out = storeFormula(folder, file.lines(), request);
    }
    if (!out.saved) throw CommandError("出错：" + out.errorMessage);

    Json result = Json::object();
    result["id"] = action == "delete" ? idValue(*id) : Json(out.id);
    printResult(result, json);
    return 0;
}

const CommandRegistration regUserFormula{"user-formula", "add, modify or delete a formula of the user formula file",
                                         declareUserFormula, runUserFormula};

}  // namespace
}  // namespace pluvora::cli
