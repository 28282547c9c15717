#include "data/DataCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "calc/FormulaChoice.h"
#include "calc/Units.h"
#include "formula/FormulaCondition.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"
#include "text/Number.h"

namespace pluvora::data {
namespace {

using dbbuild::TsvTable;
using Row = std::map<std::string, std::string>;

const double kReturnPeriods[] = {1, 2, 3, 5, 10, 20, 50, 100};
constexpr double kMinQ = 5;
constexpr double kMaxQ = 1500;

// The points at which the choice within a city is tried, besides each condition's limits
// and a point just either side of them.
const double kChoiceP[] = {1, 1.5, 2, 3, 5, 10, 20, 30, 50, 100};
const double kChoiceT[] = {1, 5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180, 240, 360, 720, 1080, 1440};
// Where the newest formula of a city is compared with its handbook formula.
const double kCompareP[] = {2, 5, 10};
const double kCompareT[] = {10, 30};
constexpr double kRatioLow = 0.5;
constexpr double kRatioHigh = 2;

// One table's rows as name -> text maps (NULL reads as empty).
std::vector<Row> rowsOf(const std::vector<TsvTable>& tables, const std::string& name) {
    std::vector<Row> out;
    for (const auto& t : tables) {
        if (t.name != name) continue;
        for (const auto& r : t.rows) {
            Row m;
            for (std::size_t i = 0; i < t.columns.size(); ++i) m[t.columns[i].name] = r[i].value_or("");
            out.push_back(std::move(m));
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

// The first bytes of a UTF-8 text, cut at a character boundary.
std::string head(const std::string& s, std::size_t bytes) {
    if (s.size() <= bytes) return s;
    while (bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
    return s.substr(0, bytes) + "…";
}

std::string percent(double ratio) {
    double pct = (ratio - 1) * 100;
    return (pct >= 0 ? "+" : "") + text::FormatFixed(1, pct) + "%";
}

TFormulaObject formulaOf(const Row& r) {
    TFormulaObject f;
    f.id = r.at("id");
    f.Formula_Type = std::atoi(r.at("type").c_str());
    f.a1 = r.at("a1");
    f.c = r.at("c");
    f.a1c = r.at("a1c");
    f.b = r.at("b");
    f.n = r.at("n");
    return f;
}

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

std::optional<double> tryQ(const Row& r, bool automaticCity, double P, double t) {
    try {
        double q = evaluateQ(formulaOf(r), automaticCity, P, t);
        if (std::isfinite(q)) return q;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool holds(const std::string& condition, double P, double t) {
    try {
        return conditionHolds(condition, P, t);
    } catch (const std::exception&) {
        return false;
    }
}

// The limits a city's conditions set on P and on t.
void conditionLimits(const std::vector<Row>& rows, std::set<double>& pLimits, std::set<double>& tLimits) {
    for (const auto& r : rows) {
        std::vector<ConditionPiece> pieces;
        try {
            pieces = parseCondition(r.at("condition"));
        } catch (const std::exception&) {
            continue;
        }
        for (const auto& piece : pieces) {
            if (piece.pOp != CompareOp::None) pLimits.insert(piece.number);
            if (piece.tOp != CompareOp::None) tLimits.insert(piece.number);
        }
    }
}

double justBelow(double v) { return v - 1e-6 * std::max(1.0, std::fabs(v)); }
double justAbove(double v) { return v + 1e-6 * std::max(1.0, std::fabs(v)); }

std::vector<double> samplePoints(const double* base, std::size_t count, const std::set<double>& limits, double lo,
                                 double hi) {
    std::set<double> points(base, base + count);
    for (double v : limits)
        for (double p : {justBelow(v), v, justAbove(v)})
            if (p >= lo && p <= hi) points.insert(p);
    return {points.begin(), points.end()};
}

// The publication a source names: its first 《title》, else the whole text.
std::string publicationOf(const std::string& source) {
    auto open = source.find("《");
    if (open != std::string::npos) {
        auto close = source.find("》", open);
        if (close != std::string::npos) return source.substr(open, close + std::string("》").size() - open);
    }
    return trim(source);
}

bool isHandbookFormula(const Row& r) {
    const std::string& title = r.at("title");
    return title.find("手册") != std::string::npos || title.find("经典") != std::string::npos;
}

class Checker {
public:
    Checker(const std::vector<TsvTable>& tables, const std::vector<DataCheckExemption>& exemptions)
        : tables_(tables), exemptions_(exemptions) {}

    DataCheckResult run() {
        readAutoCities();
        checkStorm();
        checkSubstorm();
        checkPipes();
        checkRisers();
        checkStormPeaks();
        return std::move(result_);
    }

private:
    void report(const std::string& table, const std::string& key, const std::string& check, const std::string& detail) {
        for (const auto& e : exemptions_)
            if (e.id == key && e.check == check) return;
        result_.problems.push_back({table, key, check, detail});
    }

    void readAutoCities() {
        for (auto& r : rowsOf(tables_, "autocity")) {
            if (!trim(r["deleted"]).empty()) continue;
            std::string key = r["province"] + "/" + r["city"];
            autoCities_[key] = r;
            autoCityIds_[r["autocityid"]] = key;
        }
    }

    void checkStorm() {
        std::map<std::string, std::vector<Row>> byCity;
        std::set<std::string> ids;
        for (auto& r : rowsOf(tables_, "storm")) {
            for (const char* column : {"id", "type", "a1", "c", "a1c", "b", "n", "title", "condition", "source", "via",
                                       "checked", "prior", "hide"})
                r[column];  // absent columns read as empty
            const std::string& id = r["id"];
            if (!ids.insert(id).second) report("storm", id, "unique-id", "id used twice");
            if (!trim(r["hide"]).empty()) continue;
            checkProvenance(r);
            byCity[r["province"] + "/" + r["city"]].push_back(r);
        }
        for (auto& [city, rows] : byCity) {
            auto prior = [](const Row& row) {
                auto it = row.find("prior");
                return it == row.end() || it->second.empty() ? 0LL : std::stoll(it->second);
            };
            std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return prior(a) < prior(b); });
            auto autoIt = autoCities_.find(city);
            bool automatic = autoIt != autoCities_.end();
            int calcType = automatic ? std::atoi(autoIt->second["calc_type"].c_str()) : 0;
            std::optional<double> previousP;
            bool conditionsRead = true;
            for (auto& r : rows) {
                const std::string& id = r["id"];
                const std::string& condition = r["condition"];
                std::string error;
                if (!conditionParses(condition, &error)) {
                    report("storm", id, "condition", "condition \"" + condition + "\" cannot be read: " + error);
                    conditionsRead = false;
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
            if (!automatic) checkListedSideBySide(city, rows);
            else if (calcType == 2 && conditionsRead) checkChoiceByCondition(city, rows);
            if (calcType == 2 && conditionsRead) noteBoundaryJumps(city, rows);
            noteNewestAgainstHandbook(city, rows, automatic);
        }
    }

    // Where the coefficients come from: a publication with a title and a year or number,
    // and a check that is not the transcription the row was read through.
    void checkProvenance(const Row& r) {
        const std::string& id = r.at("id");
        std::string source = trim(r.at("source"));
        if (source.empty()) {
            report("storm", id, "source", "no source named");
            return;
        }
        auto open = source.find("《");
        bool titled = open != std::string::npos && source.find("》", open) != std::string::npos;
        static const std::regex yearOrNumber("(19|20)[0-9]{2}|[0-9]+号");
        bool dated = std::regex_search(source, yearOrNumber);
        if (!titled || !dated)
            report("storm", id, "source-title",
                   std::string("source names ") + (titled ? "no year or document number" : "no title in 《》") + ": " +
                       head(source, 120));
        std::string via = trim(r.at("via"));
        std::string checked = trim(r.at("checked"));
        if (!via.empty() && !checked.empty()) {
            std::string viaKey = trim(via.substr(0, via.find("（")));
            if (!viaKey.empty() && checked.find(viaKey) != std::string::npos)
                report("storm", id, "check-independent", "checked names the transcription the row was read through: " + viaKey);
        }
    }

    // Without an automatic choice the user picks one formula of the list for every P and t:
    // two formulas of one publication side by side are pieces the program cannot tell apart.
    void checkListedSideBySide(const std::string& city, const std::vector<Row>& rows) {
        std::map<std::string, std::vector<std::string>> idsByPublication;
        for (const auto& r : rows) idsByPublication[publicationOf(r.at("source"))].push_back(r.at("id"));
        for (const auto& [publication, ids] : idsByPublication) {
            if (ids.size() < 2) continue;
            std::string list;
            for (const auto& id : ids) list += (list.empty() ? "" : ", ") + id;
            report("storm", city, "choice",
                   "formulas " + list + " come from one publication " + publication +
                       " and the city has no automatic choice between them");
        }
    }

    // A city choosing by condition takes the first formula whose condition holds. Between
    // the least and the greatest P and t any of its formulas takes, every point must be
    // taken (a gap leaves the engineer without a formula), and every conditioned formula
    // must be taken somewhere (one the choice never reaches is shadowed by an earlier one).
    void checkChoiceByCondition(const std::string& city, const std::vector<Row>& rows) {
        std::set<double> pLimits, tLimits;
        conditionLimits(rows, pLimits, tLimits);
        auto Ps = samplePoints(kChoiceP, std::size(kChoiceP), pLimits, 1, 100);
        auto ts = samplePoints(kChoiceT, std::size(kChoiceT), tLimits, 1, 1440);
        std::map<std::pair<double, double>, int> chosen;  // point -> index of the formula, -1 none
        std::vector<int> timesChosen(rows.size(), 0);
        double pLo = 1e300, pHi = -1e300, tLo = 1e300, tHi = -1e300;
        for (double P : Ps)
            for (double t : ts) {
                int pick = -1;
                for (std::size_t i = 0; i < rows.size() && pick < 0; ++i)
                    if (holds(rows[i].at("condition"), P, t)) pick = static_cast<int>(i);
                chosen[{P, t}] = pick;
                if (pick < 0) continue;
                ++timesChosen[pick];
                pLo = std::min(pLo, P), pHi = std::max(pHi, P), tLo = std::min(tLo, t), tHi = std::max(tHi, t);
            }
        for (const auto& [point, pick] : chosen) {
            auto [P, t] = point;
            if (pick < 0 && P >= pLo && P <= pHi && t >= tLo && t <= tHi) {
                report("storm", city, "choice-gap",
                       "no formula for P=" + num(P) + " t=" + num(t) + " although the city's formulas cover P " + num(pLo) +
                           "-" + num(pHi) + ", t " + num(tLo) + "-" + num(tHi));
                break;
            }
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (trim(rows[i].at("condition")).empty() || timesChosen[i] > 0) continue;
            report("storm", rows[i].at("id"), "choice-unreached",
                   "condition \"" + rows[i].at("condition") + "\" is never the first to hold; an earlier formula takes all its P and t");
        }
    }

    const Row* choose(const std::vector<Row>& rows, double P, double t) const {
        for (const auto& r : rows)
            if (holds(r.at("condition"), P, t)) return &r;
        return nullptr;
    }

    // The jump of q where the choice passes from one formula to another (separate fits in
    // the publications cause them; a large one is worth a look).
    void noteBoundaryJumps(const std::string& city, const std::vector<Row>& rows) {
        std::set<double> pLimits, tLimits;
        conditionLimits(rows, pLimits, tLimits);
        auto jumpAt = [&](double P1, double t1, double P2, double t2) -> std::optional<std::pair<double, std::string>> {
            const Row* a = choose(rows, P1, t1);
            const Row* b = choose(rows, P2, t2);
            if (!a || !b || a == b) return std::nullopt;
            auto qa = tryQ(*a, true, P1, t1);
            auto qb = tryQ(*b, true, P2, t2);
            if (!qa || !qb || *qa <= 0) return std::nullopt;
            return std::make_pair(*qb / *qa, a->at("id") + "→" + b->at("id") + " q " + text::FormatFixed(1, *qa) +
                                                 "→" + text::FormatFixed(1, *qb));
        };
        auto noteLargest = [&](const std::string& where, const std::vector<std::pair<double, std::string>>& jumps) {
            if (jumps.empty()) return;
            auto worst = std::max_element(jumps.begin(), jumps.end(), [](const auto& x, const auto& y) {
                return std::fabs(x.first - 1) < std::fabs(y.first - 1);
            });
            result_.notes.push_back({city, "boundary-jump", where + ": " + worst->second + " (" + percent(worst->first) + ")",
                                     false});
        };
        for (double limit : tLimits) {
            std::vector<std::pair<double, std::string>> jumps;
            for (double P : {2.0, 5.0, 10.0, 50.0, 100.0})
                if (auto j = jumpAt(P, justBelow(limit), P, justAbove(limit)))
                    jumps.push_back({j->first, j->second + " at P=" + num(P)});
            noteLargest("t=" + num(limit), jumps);
        }
        for (double limit : pLimits) {
            std::vector<std::pair<double, std::string>> jumps;
            for (double t : {5.0, 10.0, 30.0, 60.0, 120.0})
                if (auto j = jumpAt(justBelow(limit), t, justAbove(limit), t))
                    jumps.push_back({j->first, j->second + " at t=" + num(t)});
            noteLargest("P=" + num(limit), jumps);
        }
    }

    // The newest formula of a city (the first that is not the handbook's, as the city would
    // choose it) against the handbook formula kept after it.
    void noteNewestAgainstHandbook(const std::string& city, const std::vector<Row>& rows, bool automatic) {
        const Row* handbook = nullptr;
        std::vector<Row> newer;
        for (const auto& r : rows) {
            if (isHandbookFormula(r)) {
                if (!handbook) handbook = &r;
            } else {
                newer.push_back(r);
            }
        }
        if (!handbook || newer.empty()) return;
        std::string detail;
        bool flagged = false;
        for (double P : kCompareP)
            for (double t : kCompareT) {
                const Row* newest = automatic ? choose(newer, P, t) : &newer.front();
                if (!newest) continue;
                auto qNew = tryQ(*newest, automatic, P, t);
                auto qOld = tryQ(*handbook, automatic, P, t);
                if (!qNew || !qOld || *qOld <= 0) continue;
                double ratio = *qNew / *qOld;
                bool outside = ratio < kRatioLow || ratio > kRatioHigh;
                flagged = flagged || outside;
                detail += (detail.empty() ? "" : " ") + std::string("P=") + num(P) + "/t=" + num(t) + ":" +
                          text::FormatFixed(2, ratio) + (outside ? "!" : "");
            }
        if (detail.empty()) return;
        detail = newer.front().at("id") + "/" + handbook->at("id") + " " + detail;
        result_.notes.push_back({city, "newest-vs-handbook", detail, flagged});
        // A factor of two between two editions of one city is more often a misread figure or
        // unit than a changed climate: it needs a second look, recorded as an exemption.
        if (flagged)
            report("storm", city, "newest-vs-handbook",
                   "q of the newest formula over the handbook formula outside " + num(kRatioLow) + "-" + num(kRatioHigh) +
                       " (marked !): " + detail);
    }

    void checkFormulaNumbers(Row& r, bool automatic) {
        TFormulaObject f = formulaOf(r);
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
        for (auto& r : rowsOf(tables_, "substorm")) cityIds.insert(r["autocityid"]);
        std::set<std::string> citiesWithFormulas;
        for (auto& r : rowsOf(tables_, "storm"))
            if (trim(r["hide"]).empty()) citiesWithFormulas.insert(r["province"] + "/" + r["city"]);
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
        for (auto& r : rowsOf(tables_, "pipe")) {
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

    // A published rain-peak coefficient: r within 0–1, a duration range that is one, a city
    // that has formulas, and a source naming its publication.
    void checkStormPeaks() {
        std::set<std::string> cities;
        for (auto& r : rowsOf(tables_, "storm"))
            if (trim(r["hide"]).empty()) cities.insert(r["province"] + "/" + r["city"]);
        for (auto& r : rowsOf(tables_, "stormpeak")) {
            const std::string key = r["province"] + "/" + r["city"] + " T=" + r["tmin"] + "-" + r["tmax"];
            const auto peak = text::tryTextToFloat(trim(r["r"]));
            const auto tmin = text::tryTextToFloat(trim(r["tmin"]));
            const auto tmax = text::tryTextToFloat(trim(r["tmax"]));
            if (!peak || *peak < 0 || *peak > 1) report("stormpeak", key, "peak-range", "r \"" + r["r"] + "\" is not within 0-1");
            if (!tmin || !tmax || *tmin < 0 || *tmin > *tmax)
                report("stormpeak", key, "peak-durations", "durations \"" + r["tmin"] + "\" to \"" + r["tmax"] + "\" are no range");
            if (!cities.count(r["province"] + "/" + r["city"]))
                report("stormpeak", key, "peak-city", "no visible formula of this city");
            if (publicationOf(r["source"]).find("《") == std::string::npos)
                report("stormpeak", key, "source-title", "source names no title: \"" + r["source"] + "\"");
        }
    }

    void checkRisers() {
        for (auto& r : rowsOf(tables_, "Table_G"))
            if (trim(r["source"]).empty()) report("Table_G", r["pipename"] + " " + r["diameter"], "source", "no source named");
    }

    const std::vector<TsvTable>& tables_;
    const std::vector<DataCheckExemption>& exemptions_;
    DataCheckResult result_;
    std::map<std::string, Row> autoCities_;             // "province/city" -> row
    std::map<std::string, std::string> autoCityIds_;    // autocityid -> "province/city"
};

}  // namespace

DataCheckResult checkData(const std::vector<dbbuild::TsvTable>& tables, const std::vector<DataCheckExemption>& exemptions) {
    return Checker(tables, exemptions).run();
}

std::vector<DataProblem> checkFormulaData(const std::vector<dbbuild::TsvTable>& tables,
                                          const std::vector<DataCheckExemption>& exemptions) {
    return checkData(tables, exemptions).problems;
}

std::vector<DataCheckExemption> readExemptions(const dbbuild::TsvTable& table) {
    std::vector<DataCheckExemption> out;
    for (auto& r : rowsOf({table}, table.name)) out.push_back({r["id"], r["check"], r["reason"]});
    return out;
}

}  // namespace pluvora::data
