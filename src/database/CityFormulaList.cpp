#include "database/CityFormulaList.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "database/FormulaDatabase.h"
#include "database/UserFormulaFile.h"
#include "formula/FormulaCondition.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::database {
namespace {

const char* const kDigits[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// "P=2" -> "2", "P=0.50" -> "0.5": the condition's return period as a general number text.
std::string returnPeriodOf(const std::string& condition) {
    try {
        return text::FormatGeneral(conditionReturnPeriod(condition));
    } catch (const text::ConversionError& e) {
        throw std::runtime_error(std::string(e.what()) + "（公式条件\"" + condition + "\"）");
    }
}

// Whether a formula holds for one return period only (a condition piece "P=…"): such a
// formula is one of a series by return period, never a total formula. A condition that
// cannot be read pins nothing here (its error shows when the choice reads it).
bool pinsOneReturnPeriod(const std::string& condition) {
    try {
        const auto pieces = parseCondition(condition);
        return std::any_of(pieces.begin(), pieces.end(), [](const ConditionPiece& p) { return p.pOp == CompareOp::Equal; });
    } catch (const text::ConversionError&) {
        return false;
    }
}

}  // namespace

std::string ChineseNumeral(int k) {
    if (k >= 1 && k <= 10) return kDigits[k - 1];
    if (k >= 11 && k <= 19) return std::string("十") + kDigits[k - 11];
    if (k >= 20 && k <= 99) {
        std::string s = std::string(kDigits[k / 10 - 1]) + "十";
        if (k % 10) s += kDigits[k % 10 - 1];
        return s;
    }
    return std::to_string(k);
}

CityFormulaList buildCityFormulaList(FormulaDatabase& db, const std::vector<std::string>& userLines,
                                     const std::string& province, const std::string& city, bool showMainOnly) {
    CityFormulaList out;
    if (province.empty() || city.empty()) {
        out.empty = true;
        return out;
    }
    auto& list = out.formulas;
    list = db.formulasOfCity(province, city);

    // User formulas of this city replace a record of the same id and go to the end (a later
    // one of the same id replaces an earlier one, and takes its place at the end); deleted ids
    // go. One pass over each list with hashed ids: linear in the number of user lines.
    // A line with a coefficient the engine cannot compute is left out and named in the notice.
    std::vector<TFormulaObject> users;
    std::unordered_map<std::string, std::size_t> lastOfId;
    std::string leftOut;
    for (std::size_t i = 0; i < userLines.size(); ++i) {
        auto f = parseFormulaLine(userLines[i]);
        if (!f || f->province != province || f->city != city) continue;
        TFormulaObject rec = toFormulaObject(*f, static_cast<int>(i) + 1);
        if (const auto bad = uncomputableField(*f)) {
            leftOut += std::string("；") + kUserFormulaFileName + "第" + std::to_string(i + 1) + "行" + *bad + "，自定义公式" +
                       text::Excerpt(f->id) + "未列出";
            continue;
        }
        lastOfId[rec.id] = users.size();
        users.push_back(std::move(rec));
    }
    const std::vector<std::string> deletedList = deletedIds(userLines);
    const std::unordered_set<std::string> deleted(deletedList.begin(), deletedList.end());
    std::vector<TFormulaObject> merged;
    merged.reserve(list.size() + lastOfId.size());
    for (auto& r : list)
        if (!lastOfId.count(r.id) && !deleted.count(r.id)) merged.push_back(std::move(r));
    for (std::size_t k = 0; k < users.size(); ++k)
        if (lastOfId[users[k].id] == k && !deleted.count(users[k].id)) merged.push_back(std::move(users[k]));
    list = std::move(merged);

    for (std::size_t i = 0; i < list.size(); ++i)
        out.entries.push_back({"公式" + ChineseNumeral(static_cast<int>(i) + 1) + " " + list[i].A_title, static_cast<int>(i)});

    out.notice = "[" + province + "-" + city + "] 共包括" + std::to_string(list.size()) + "个公式" + leftOut;

    bool noTotalFormula = false;
    if (auto autoRow = db.automaticCity(province, city)) {
        out.automatic = true;
        out.calc_type = autoRow->calc_type;
        out.autocityid = autoRow->autocityid;
        out.notice.insert(out.notice.size() - leftOut.size(), " [按P-t自动选择]");
        out.entries.push_back({kTemporaryEntry, -1});
        out.listEnabled = false;
        if (showMainOnly) {
            auto& e = out.entries;
            std::erase_if(e, [&](const FormulaEntry& x) {
                return contains(text::Trim(x.text), kTemporaryEntry) || (x.formula >= 0 && contains(list[x.formula].n, "P"));
            });
            bool anyMain = std::any_of(e.begin(), e.end(), [](const FormulaEntry& x) { return contains(text::Trim(x.text), kMainFormulaMark); });
            if (anyMain)
                std::erase_if(e, [](const FormulaEntry& x) { return !contains(text::Trim(x.text), kMainFormulaMark); });
            out.listEnabled = true;
            // What is left holds each for one return period only: the city has no total
            // formula, and the box gives way to the automatic choice (below).
            noTotalFormula = !e.empty() && std::all_of(e.begin(), e.end(), [&](const FormulaEntry& x) {
                return x.formula >= 0 && pinsOneReturnPeriod(list[static_cast<std::size_t>(x.formula)].A_condition);
            });
            if (e.empty()) {
                out.nothingLeft = true;
                out.modifyEnabled = false;
                return out;
            }
        }
        out.modifyEnabled = false;
    }

    if (out.calc_type == 4) {
        for (const auto& r : list) out.returnPeriods.push_back(returnPeriodOf(r.A_condition));
        out.showReturnPeriods = true;
    }

    if (showMainOnly && (out.calc_type == 4 || out.calc_type == 1 || noTotalFormula)) {
        // The box unticks itself: the list is the one of the unticked box.
        CityFormulaList plain = buildCityFormulaList(db, userLines, province, city, false);
        plain.cancelMainOnly = true;
        plain.mainOnlyWarning = province + "-" + city + " 不包含总公式!\n总公式优先选项已取消！";
        return plain;
    }
    return out;
}

}  // namespace pluvora::database
