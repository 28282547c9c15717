// A small fixture database for the calculation session, built from the tables below.
// Test fixture only: made-up coefficients and pipe sizes, not shipped data.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"
#include "database/builder/DatabaseBuilder.h"
#include "platform/FileIo.h"

namespace sessionfixture {

inline constexpr const char* kPassword = "fixture-口令-0123456789";

// Columns separated by TAB; "|" inside cells is data.
inline const char* kStorm =
    "id:INTEGER\tprovince\tcity\ttype:INTEGER\ta1\tc\ta1c\tb\tn\tarea\tsource\ttitle\tcondition\thide\tprior:INTEGER\n"
    // plain city, no automatic choice: q (L/s·ha), i (mm/min), i (mm/h), no unit bits
    "1\t测试省\t普通市\t4369\t2011\t0.811\t\t8\t0.711\t全市\t测试出处甲\t总公式\t\t\t1\n"
    "2\t测试省\t普通市\t4386\t10\t0.8\t\t8\t0.7\t\t\t分钟公式\tP≥1\t\t2\n"
    "3\t测试省\t普通市\t4402\t600\t0.8\t\t8\t0.7\t\t\t小时公式\t\t\t3\n"
    "4\t测试省\t普通市\t4353\t2011\t0.811\t\t8\t0.711\t\t\t无单位公式\t\t\t4\n"
    // calc_type 2: choice by condition
    "10\t测试省\t条件市\t4369\t1500\t0.7\t\t10\t0.7\t北区\t测试出处乙\t低重现期\tP<2\t\t1\n"
    "11\t测试省\t条件市\t4369\t1800\t0.8\t\t12.8P^0.231\t0.72\t\t测试出处乙\t中重现期\tP≥2|P≤10\t\t2\n"
    "12\t测试省\t条件市\t4369\t1900\t0.8\t\t10\t0.75\t\t测试出处乙\t短历时\tT<5\t\t3\n"
    // calc_type 1: interpolation between P=2, P=3, P=5
    "20\t测试省\t插值市\t4369\t1000\t0.5\t\t10\t0.6\t\t测试出处丙\t两年\tP=2\t\t1\n"
    "21\t测试省\t插值市\t4369\t1200\t0.5\t\t12\t0.7\t\t测试出处丙\t三年\tP=3\t\t2\n"
    "22\t测试省\t插值市\t4369\t1600\t0.6\t\t16\t0.9\t\t测试出处丙\t五年\tP=5\t\t3\n"
    // calc_type 3: table look-up, falling back to the conditions
    "30\t测试省\t查表市\t4369\t2000\t0.8\t\t10\t0.7\t查表区\t测试出处丁\t查表公式\tP≤10\t\t1\n"
    // calc_type 0 and a malformed condition
    "40\t测试省\t零类市\t4369\t2000\t0.8\t\t10\t0.7\t\t\t零类公式\t\t\t1\n"
    "50\t测试省\t坏条件市\t4369\t2000\t0.8\t\t10\t0.7\t\t\t坏条件\tP>2|T<=120\t\t1\n"
    "70\t测试省\t单式市\t4369\t1000\t0.5\t\t10\t0.6\t\t\t两年\tP=2\t\t1\n"
    "60\t四川\t成都\t4369\t2000\t0.8\t\t10\t0.7\t\t\t成都公式\t\t\t1\n";

inline const char* kAutocity =
    "autocityid:INTEGER\tprovince\tcity\tcalc_type:INTEGER\tdeleted\n"
    "1\t测试省\t条件市\t2\t\n"
    "2\t测试省\t插值市\t1\t\n"
    "3\t测试省\t查表市\t3\t\n"
    "4\t测试省\t零类市\t0\t\n"
    "5\t测试省\t坏条件市\t2\t\n"
    "6\t测试省\t单式市\t1\t\n";

inline const char* kSubstorm =
    "autocityid:INTEGER\trepeatyear:INTEGER\tstormtime:INTEGER\ttype:INTEGER\tstorm:REAL\n"
    "3\t5\t10\t34\t1.5\n"
    "3\t2\t10\t17\t166.6666\n"
    "3\t3\t10\t50\t90\n"
    // The key an out-of-range conversion of a huge P or t to int lands on (x86-64 gives
    // INT_MIN): no P or t the user types may find it.
    "3\t-2147483648\t10\t17\t999\n"
    "3\t5\t-2147483648\t17\t999\n";

inline const char* kPipe =
    "PipeName\tPipeType\tDiamter\tInnerDiamter\tPrefix\tCrudeRadio:REAL\n"
    "塑料管\t塑料管\t50|75|110|160|200\t46|70|103|150|188\tdn\t0.009\n"
    "钢管\t钢管\t50|100|150\t48|98|148\tDN\t0.012\n"
    "铸铁管\t铸铁管\t100|150\t100|150\tDN\t0.013\n"
    "排水塑料管\t塑料管\t75|110|160|200\t70|103|150|188\tdn\t0.009\n"
    "小管\t塑料管\t50\t46\tdn\t0.009\n"
    "无立管材\t混凝土管\t300\t300\td\t0.013\n"
    "HDPE管\t塑料管\t110|200\t100|190\tdn\t0.01\n"
    "混凝土管\t混凝土管\t300|400|500|600\t300|400|500|600\td\t0.013\n";

inline const char* kTableG =
    "pipename\tflow:REAL\tdiameter\tpre\n"
    "塑料管\t5.5\t75\tdn\n"
    "塑料管\t12.8\t110\tdn\n"
    "塑料管\t30\t160\tdn\n";

inline const char* kOptions = "name\tvalue\nversion\t2.16\ndate\t2026-01-01\n";

inline std::vector<pluvora::dbbuild::TsvTable> tables() {
    using pluvora::dbbuild::parseTsv;
    return {parseTsv("storm", kStorm),       parseTsv("autocity", kAutocity), parseTsv("substorm", kSubstorm),
            parseTsv("pipe", kPipe),         parseTsv("Table_G", kTableG),    parseTsv("options", kOptions)};
}

inline std::string databaseBytes() {
    static const std::string bytes = [] {
        auto path = pluvora::platform::createUniqueTempFile("session-fixture");
        pluvora::dbbuild::buildDatabase(tables(), path.string(), kPassword);
        std::string b = pluvora::platform::readFileBytes(path);
        std::filesystem::remove(path);
        return b;
    }();
    return bytes;
}

// An empty program folder (no user formulas, no custom pipes), removed at the end.
struct TempFolder {
    std::filesystem::path path = pluvora::platform::createUniqueTempFolder("pluvora-session-test");
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A session on the fixture, materials loaded, and the request of a fresh window in the
// given mode for a city: the tests type into `request` and calculate it.
struct Session {
    TempFolder folder;
    pluvora::calc::CalcSession s;
    pluvora::calc::CalcRequest request;
    Session(pluvora::calc::CalcMode mode, const std::string& province, const std::string& city)
        : s(openDatabase()) {
        s.useProgramFolder(folder.path);
        s.setMode(mode);
        request = s.defaultRequest(mode);
        request.province = province;
        request.city = city;
        s.useRequest(request);
    }
    pluvora::calc::CalcOutcome calc() { return s.calculate(request); }
    // Picks the material at this index of the mode's list.
    void useMaterial(int index) { request.material = s.materialsForMode(request.mode).at(static_cast<std::size_t>(index)); }
    static std::unique_ptr<pluvora::database::FormulaDatabase> openDatabase() {
        auto db = std::make_unique<pluvora::database::FormulaDatabase>(databaseBytes(), kPassword);
        auto r = db->open();
        if (r.status != pluvora::database::OpenStatus::Ok) throw std::runtime_error("fixture: " + r.message);
        return db;
    }
    pluvora::calc::CalcSession* operator->() { return &s; }
};

}  // namespace sessionfixture
