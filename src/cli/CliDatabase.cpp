#include "cli/CliDatabase.h"

#include <algorithm>
#include <iostream>

#include "database/UserFormulaFile.h"
#include "platform/Paths.h"

namespace pluvora::cli {

std::unique_ptr<database::FormulaDatabase> openShippedDatabase() {
    std::unique_ptr<database::FormulaDatabase> db;
    try {
        db = std::make_unique<database::FormulaDatabase>();
    } catch (const std::exception& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
    auto r = db->open();
    switch (r.status) {
        case database::OpenStatus::Ok: return db;
        case database::OpenStatus::MissingCopy: throw CommandError(database::kDatabaseMissingMessage);
        case database::OpenStatus::ConnectionFailed: throw CommandError("出错：" + r.message);
        case database::OpenStatus::WrongVersion: break;
    }
    throw CommandError("");
}

void loadUserFiles(calc::CalcSession& session, const std::filesystem::path& programFolder) {
    session.setProgramFolder(programFolder);
    try {
        session.loadUserFormulas();
    } catch (const database::UserFormulaFileError& e) {
        std::cerr << e.what() << "\n";
    }
    if (auto error = session.loadMaterials(); !error.empty()) std::cerr << error << "\n";
}

void selectCity(calc::CalcSession& session, const std::string& province, const std::string& city) {
    try {
        if (auto warning = session.selectCity(province, city); !warning.empty()) std::cerr << warning << "\n";
    } catch (const std::exception& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
}

void selectMaterial(calc::CalcSession& session, const std::string& name) {
    const auto& names = session.materials();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) throw UsageError("no material \"" + name + "\" in this mode");
    session.selectMaterial(static_cast<int>(it - names.begin()));
}

std::filesystem::path programFolderOption(const Args& args) {
    auto dir = args.text("--program-folder");
    return dir ? std::filesystem::path(*dir) : platform::programFolder();
}

}  // namespace pluvora::cli
