#include "database/DataCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "calc/FormulaChoice.h"
#include "calc/Units.h"
#include "formula/FormulaCondition.h"
#include "text/Number.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"

namespace pluvora::database {
namespace {

using dbbuild::TsvTable;

const double kReturnPeriods[] = {1, 2, 3, 5, 10, 20, 50, 100};
constexpr double kMinQ = 5;
constexpr double kMaxQ = 1500;

// One table's rows as name -> text maps (NULL reads as empty).
struct Rows {
    std::vector<std::map<std::string, std::string>> rows;
};

Rows rowsOf(const std::vector<TsvTable>& tables, const std::string& name) {
    Rows out;
    for (const auto& t : tables) {
        if (t.name != name) continue;
        for (const auto& r : t.rows) {
            std::map<std::string, std::string> m;
            for (std::size_t i = 0; i < t.columns.size(); ++i) m[t.columns[i].name] = r[i].value_or("");
            out.rows.push_back(std::move(m));
        }
    }
    return out;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool hasPorT(const std::string& s) {
    return s.find_first_of("PpTt") != std::string::npos;
}

std::string num(double v) { return text::FormatGeneral(v); }

// q in L/s·ha of a formula at P and t, as the calculation computes it.
double evaluateQ(TFormulaObject f, bool automaticCity, double P, double t) {
    if (automaticCity) {
        std::string* coefficients[] = {&f.a1, &f.c, &f.a1c, &f.b, &f.n};
        bool any = false;
        for (auto* c : coefficients) any = any || hasPorT(*c);
        if (any) {
            for (auto* c : coefficients) {
                std::string text = trim(*c);
                if (text.empty() || (c == &f.c && text == "0")) continue;
                *c = calc::EvalIntervalVariable(*c, P, t);
            }
        }
    }
    BuildFormulaText(f);
    WritePAndT(f, P, t);
    double value = TFormula().Calc(f.A_计算公式);
    double q = 0, iMin = 0, iH = 0;
    int unit = f.Formula_Type & FormulaBits::UnitMask;
    if (unit == FormulaBits::UnitMask) iH = value;
    else if (unit == FormulaBits::UnitMmMin) iMin = value;
    else q = value;
    calc::ConvertIntensityUnits(q, iMin, iH);
    return q;
}

class Checker {
public:
    Checker(const std::vector<TsvTable>& tables, const std::vector<DataCheckExemption>& exemptions)
        : tables_(tables), exemptions_(exemptions) {}

    std::vector<DataProblem> run() {
        readAutoCities();
        checkStorm();
        checkSubstorm();
        checkPipes();
        checkRisers();
        return problems_;
    }

private:
    void report(const std::string& table, const std::string& key, const std::string& check, const std::string& detail) {
        for (const auto& e : exemptions_)
            if (e.id == key && e.check == check) return;
        problems_.push_back({table, key, check, detail});
    }

    void readAutoCities() {
        for (auto& r : rowsOf(tables_, "autocity").rows) {
            if (!trim(r["deleted"]).empty()) continue;
            std::string key = r["province"] + "-" + r["city"];
            autoCities_[key] = r;
            autoCityIds_[r["autocityid"]] = key;
        }
    }

    void checkStorm() {
        std::map<std::string, std::vector<std::map<std::string, std::string>>> byCity;
        std::set<std::string> ids;
        for (auto& r : rowsOf(tables_, "storm").rows) {
            const std::string& id = r["id"];
            if (!ids.insert(id).second) report("storm", id, "unique-id", "id used twice");
            if (!trim(r["hide"]).empty()) continue;
            if (trim(r["source"]).empty()) report("storm", id, "source", "no source named");
            byCity[r["province"] + "-" + r["city"]].push_back(r);
        }
        for (auto& [city, rows] : byCity) {
            auto prior = [](const std::map<std::string, std::string>& row) {
                auto it = row.find("prior");
                return it == row.end() || it->second.empty() ? 0LL : std::stoll(it->second);
            };
            std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return prior(a) < prior(b); });
            auto autoIt = autoCities_.find(city);
            bool automatic = autoIt != autoCities_.end();
            int calcType = automatic ? std::atoi(autoIt->second["calc_type"].c_str()) : 0;
            std::optional<double> previousP;
            for (auto& r : rows) {
                const std::string& id = r["id"];
                const std::string& condition = r["condition"];
                std::string error;
                if (!conditionParses(condition, &error)) {
                    report("storm", id, "condition", "condition \"" + condition + "\" cannot be read: " + error);
                    continue;
                }
                if (calcType == 1 || calcType == 4) {
                    std::optional<double> P;
                    try {
                        if (trim(condition).rfind("P=", 0) == 0) P = conditionReturnPeriod(trim(condition));
                    } catch (const std::exception&) {
                    }
                    if (!P) {
                        report("storm", id, "return-period", "formula of a city choosing by return period has no \"P=number\" condition");
                    } else if (calcType == 1) {
                        if (previousP && *P <= *previousP)
                            report("storm", id, "interpolation-order", "P=" + num(*P) + " follows P=" + num(*previousP));
                        previousP = P;
                    }
                }
                checkFormulaNumbers(r, automatic);
            }
        }
    }

    void checkFormulaNumbers(std::map<std::string, std::string>& r, bool automatic) {
        TFormulaObject f;
        f.id = r["id"];
        f.Formula_Type = std::atoi(r["type"].c_str());
        f.a1 = r["a1"];
        f.c = r["c"];
        f.a1c = r["a1c"];
        f.b = r["b"];
        f.n = r["n"];
        const std::string& condition = r["condition"];
        std::map<std::pair<double, double>, double> q;
        for (double P : kReturnPeriods) {
            for (double t = 5; t <= 120; t += 5) {
                if (!conditionHolds(condition, P, t)) continue;
                double value = 0;
                try {
                    value = evaluateQ(f, automatic, P, t);
                } catch (const std::exception& e) {
                    report("storm", f.id, "evaluates", "P=" + num(P) + " t=" + num(t) + ": " + e.what());
                    return;
                }
                if (!std::isfinite(value) || value < kMinQ || value > kMaxQ) {
                    report("storm", f.id, "range", "q=" + num(value) + " at P=" + num(P) + " t=" + num(t));
                    return;
                }
                q[{P, t}] = value;
            }
        }
        for (auto it = q.begin(); it != q.end(); ++it) {
            auto [P, t] = it->first;
            auto later = q.find({P, t + 5});
            if (later != q.end() && later->second >= it->second) {
                report("storm", f.id, "falls-with-t", "q=" + num(later->second) + " at t=" + num(t + 5) + " not below q=" +
                                                          num(it->second) + " at t=" + num(t) + " (P=" + num(P) + ")");
                return;
            }
        }
        for (double t = 5; t <= 120; t += 5) {
            std::optional<std::pair<double, double>> previous;
            for (double P : kReturnPeriods) {
                auto it = q.find({P, t});
                if (it == q.end()) continue;
                if (previous && it->second <= previous->second) {
                    report("storm", f.id, "rises-with-P", "q=" + num(it->second) + " at P=" + num(P) + " not above q=" +
                                                              num(previous->second) + " at P=" + num(previous->first) +
                                                              " (t=" + num(t) + ")");
                    return;
                }
                previous = std::make_pair(P, it->second);
            }
        }
    }

    void checkSubstorm() {
        std::set<std::string> cityIds;
        for (auto& r : rowsOf(tables_, "substorm").rows) cityIds.insert(r["autocityid"]);
        std::set<std::string> citiesWithFormulas;
        for (auto& r : rowsOf(tables_, "storm").rows)
            if (trim(r["hide"]).empty()) citiesWithFormulas.insert(r["province"] + "-" + r["city"]);
        for (const auto& id : cityIds) {
            auto it = autoCityIds_.find(id);
            if (it == autoCityIds_.end()) {
                report("substorm", id, "fall-back", "table of no automatic-choice city in force");
            } else if (!citiesWithFormulas.count(it->second)) {
                report("substorm", id, "fall-back", it->second + " has a table but no formula to fall back on");
            }
        }
    }

    void checkPipes() {
        for (auto& r : rowsOf(tables_, "pipe").rows) {
            const std::string& name = r["PipeName"];
            if (trim(r["source"]).empty()) report("pipe", name, "source", "no source named");
            auto split = [](const std::string& s) {
                std::vector<std::string> parts;
                std::string::size_type start = 0;
                while (true) {
                    auto bar = s.find('|', start);
                    parts.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
                    if (bar == std::string::npos) break;
                    start = bar + 1;
                }
                return parts;
            };
            auto nominal = split(r["Diamter"]);
            auto inner = split(r["InnerDiamter"]);
            if (nominal.size() != inner.size()) {
                report("pipe", name, "diameter-lists", std::to_string(nominal.size()) + " nominal and " +
                                                           std::to_string(inner.size()) + " inner diameters");
                continue;
            }
            for (std::size_t i = 0; i < nominal.size(); ++i) {
                auto dn = text::tryTextToFloat(nominal[i]);
                auto di = text::tryTextToFloat(inner[i]);
                if (!dn || !di) {
                    report("pipe", name, "diameter-lists", "entry " + std::to_string(i + 1) + " is no number");
                    break;
                }
                if (*di > *dn) {
                    report("pipe", name, "inner-diameter", "inner " + inner[i] + " exceeds nominal " + nominal[i]);
                    break;
                }
            }
        }
    }

    void checkRisers() {
        for (auto& r : rowsOf(tables_, "Table_G").rows)
            if (trim(r["source"]).empty()) report("Table_G", r["pipename"] + " " + r["diameter"], "source", "no source named");
    }

    const std::vector<TsvTable>& tables_;
    const std::vector<DataCheckExemption>& exemptions_;
    std::vector<DataProblem> problems_;
    std::map<std::string, std::map<std::string, std::string>> autoCities_;  // "province-city" -> row
    std::map<std::string, std::string> autoCityIds_;                          // autocityid -> "province-city"
};

}  // namespace

std::vector<DataProblem> checkFormulaData(const std::vector<dbbuild::TsvTable>& tables,
                                          const std::vector<DataCheckExemption>& exemptions) {
    return Checker(tables, exemptions).run();
}

std::vector<DataCheckExemption> readExemptions(const dbbuild::TsvTable& table) {
    std::vector<DataCheckExemption> out;
    for (auto& r : rowsOf({table}, table.name).rows) out.push_back({r["id"], r["check"], r["reason"]});
    return out;
}

}  // namespace pluvora::database
