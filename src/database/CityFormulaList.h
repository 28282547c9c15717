// The city formula list: the storm-intensity formulas of the current city, from the
// database rows merged with the user formula file, plus what the main window shows of it
// (entries of the formula list box, enabled states, the notice bar, the return periods of
// a calc_type 4 city and the messages). The window only shows what this decides.
#pragma once

#include <string>
#include <vector>

#include "formula/TFormulaObject.h"

namespace pluvora::database {

class FormulaDatabase;

inline constexpr const char* kTemporaryEntry = "临时";
inline constexpr const char* kMainFormulaMark = "总公式";

// "一" .. "九十九" for positions 1 to 99; larger positions are written in digits.
std::string ChineseNumeral(int position);

struct FormulaEntry {
    std::string text;      // "公式一 title", or "临时"
    int formula = -1;      // index into CityFormulaList::formulas; -1 for "临时"
};

struct CityFormulaList {
    // The records in list order: database rows by prior, user formulas (replacing a
    // database formula of the same id, appended), then the first deletion line applied.
    std::vector<TFormulaObject> formulas;
    // The entries of ComboBoxFormulaInCity, in order; select the first when not empty.
    std::vector<FormulaEntry> entries;
    bool listEnabled = true;     // ComboBoxFormulaInCity
    bool modifyEnabled = true;   // ButtonModify, menu_Del, menu_modify
    // Label_Notice: "[province-city] 共包括N个公式", " [按P-t自动选择]" for a city of
    // automatic choice, then for each user formula line left out because a coefficient cannot
    // be computed "；<file>第L行第K栏(name)\"text\"不是数值或可计算的表达式，自定义公式ID未列出".
    std::string notice;
    bool automatic = false;      // the city has an autocity row in force
    int calc_type = 0;           // of that row, 0 when none
    int autocityid = 0;
    // calc_type 4: the return periods of the formulas (from "P=..." conditions), shown in
    // ComboBoxRepeatYear instead of EditRepeatYear; the first goes into EditRepeatYear.
    bool showReturnPeriods = false;
    std::vector<std::string> returnPeriods;
    // The "总公式" filter left no entry: show a message box with the notice text and do
    // not calculate.
    bool nothingLeft = false;
    // The "总公式优先" box was ticked for a city of calc_type 1 or 4, or for a city whose
    // formulas (after the filter) each hold for one return period only ("P=…"), which has
    // no total formula: untick it (this list was built as if unticked, so the automatic
    // choice by P and t stays) and then show this warning (title "注意").
    bool cancelMainOnly = false;
    std::string mainOnlyWarning;
    // True when there is nothing to show (no province or city): clear the result and the
    // notice and hide the formula panel.
    bool empty = false;
    // Whether the caller should calculate after showing the list.
    bool calculate() const { return !empty && !nothingLeft; }
};

// Builds the list of a city. showMainOnly is the state of "总公式优先，取消自动选择".
// Throws DatabaseError when a query fails, UserFormulaFileError when a matching user
// formula line has a type that is no whole number or makes no formula, and std::runtime_error when a
// calc_type 4 formula has a condition whose number part is no number.
CityFormulaList buildCityFormulaList(FormulaDatabase& db, const std::vector<std::string>& userLines,
                                     const std::string& province, const std::string& city,
                                     bool showMainOnly);

}  // namespace pluvora::database
