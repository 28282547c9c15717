// A calculation session on a small fixture database for the detailed pass.
// Test fixture only: made-up formula coefficients and pipe sizes, not shipped data.
#pragma once

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"
#include "database/builder/DatabaseBuilder.h"
#include "network/NetworkPass.h"
#include "network/SegmentTable.h"
#include "platform/FileIo.h"

namespace passfixture {

inline constexpr const char* kPassword = "pass-fixture-0123456789";

// q = 2011·(1 + 0.811·lg P) / (t + 8)^0.711 in L/(s·ha) for 测试市; 零类市 chooses its
// formula automatically with a calc_type that evaluates none.
inline const char* kStorm =
    "id:INTEGER\tprovince\tcity\ttype:INTEGER\ta1\tc\ta1c\tb\tn\tarea\tsource\ttitle\tcondition\thide\tprior:INTEGER\n"
    "1\t测试省\t测试市\t4369\t2011\t0.811\t\t8\t0.711\t全市\t测试出处\t总公式\t\t\t1\n"
    "2\t测试省\t零类市\t4369\t2011\t0.811\t\t8\t0.711\t\t\t零类公式\t\t\t1\n";
inline const char* kAutocity = "autocityid:INTEGER\tprovince\tcity\tcalc_type:INTEGER\tdeleted\n1\t测试省\t零类市\t0\t\n";
inline const char* kSubstorm = "autocityid:INTEGER\trepeatyear:INTEGER\tstormtime:INTEGER\ttype:INTEGER\tstorm:REAL\n";
inline const char* kPipe =
    "PipeName\tPipeType\tDiamter\tInnerDiamter\tPrefix\tCrudeRadio:REAL\n"
    "塑料管\t塑料管\t200|300|400|500\t190|285|380|475\tdn\t0.009\n"
    "钢管\t钢管\t108|159|219\t100|150|207\tD\t0.012\n";
inline const char* kTableG = "pipename\tflow:REAL\tdiameter\tpre\n塑料管\t5.5\t75\tdn\n";
inline const char* kOptions = "name\tvalue\nversion\t2.16\ndate\t2026-01-01\n";

inline std::string databaseBytes() {
    static const std::string bytes = [] {
        using pluvora::dbbuild::parseTsv;
        auto path = pluvora::platform::createUniqueTempFile("pass-fixture");
        pluvora::dbbuild::buildDatabase({parseTsv("storm", kStorm), parseTsv("autocity", kAutocity),
                                         parseTsv("substorm", kSubstorm), parseTsv("pipe", kPipe),
                                         parseTsv("Table_G", kTableG), parseTsv("options", kOptions)},
                                        path.string(), kPassword);
        std::string b = pluvora::platform::readFileBytes(path);
        std::filesystem::remove(path);
        return b;
    }();
    return bytes;
}

inline std::unique_ptr<pluvora::database::FormulaDatabase> openDatabase() {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>(databaseBytes(), kPassword);
    auto r = db->open();
    if (r.status != pluvora::database::OpenStatus::Ok) throw std::runtime_error("fixture: " + r.message);
    return db;
}

// The fixture formula, for checking the intensities the pass writes.
inline double intensity(double p, double t) { return 2011 * (1 + 0.811 * std::log10(p)) / std::pow(t + 8, 0.711); }

// A session in the detailed mode with the city selected; t1 10 min, default slope 3.0 ‰.
struct Session {
    std::filesystem::path folder = pluvora::platform::createUniqueTempFolder("pass-fixture-program");
    pluvora::calc::CalcSession s{openDatabase()};
    explicit Session(const std::string& city = "测试市") {
        s.setProgramFolder(folder);
        s.loadMaterials();
        s.setMode(pluvora::calc::CalcMode::OutdoorDetailed);
        s.selectCity("测试省", city);
    }
    ~Session() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Runs the pass (初算, or 复算 when recalc) over t; the pass's message when it stops, else "".
inline std::string runPass(pluvora::network::SegmentTable& t, Session& f, bool recalc = false) {
    f.s.data().A_是复算 = recalc;
    try {
        pluvora::network::CalcDetailSegments(t, f.s);
    } catch (const pluvora::network::DetailPassError& e) {
        return e.what();
    }
    return "";
}

}  // namespace passfixture
