// The calculation session: everything the main window holds for the rain-flow
// calculation, without any window. The desktop window sets inputs and selections on it and
// shows what it reads back; the command-line tool and the tests drive it directly; the
// detailed outdoor calculation runs its driver once per segment.
//
// What it holds (owned for its whole life): the formula database, the province and city
// lists with the current province and city, the user formula lines, the city formula list
// with the entries of the formula selector, the current formula and the working copy, the
// material list and its selection, the calculation mode, the texts of the eleven input
// edits, the check boxes "按内径计算" and "总公式优先，取消自动选择", the calculation
// record TAllData, the report text and the start-up flag.
//
// Typical use:
//   CalcSession s(std::move(db));          // an opened FormulaDatabase
//   s.setProgramFolder(folder);            // user formula file, custom pipe file
//   s.loadUserFormulas();                  // optional
//   s.loadMaterials();                     // the material list (pipe table + custom file)
//   s.setMode(CalcMode::OutdoorEstimate);  // mode defaults into the edits
//   s.selectCity("广东", "广州(中心城区)"); // rebuilds the formula list and entries
//   s.inputs()[InputField::FlowArea] = "5000";
//   s.setStartupFlag(false);
//   CalcResult r = s.MyCalcFuncMain();
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/ModeDefaults.h"
#include "calc/PipeCatalogue.h"
#include "calc/TAllData.h"
#include "formula/FormulaText.h"
#include "database/CityFormulaList.h"
#include "database/RegionLists.h"
#include "formula/TFormulaObject.h"
#include "text/Text.h"

namespace pluvora::database {
class FormulaDatabase;
}

namespace pluvora::calc {

// What the formula display shows besides the fraction labels.
struct FormulaDisplay {
    // LabelFormulaLeft, LabelFormulaRight and the middle panel are visible; the choice
    // outcomes "没有对应的公式" and "直接查表" hide them.
    bool partsVisible = true;
    // The formula panel's caption: empty normally, "没有对应的公式" or "q = %g (L/s.ha)".
    std::string caption;
    // The five label texts of the last formula text built.
    FormulaLabels labels;
};

// An input that fails its check: the edit and the balloon text
// "出错：" + name in square brackets + "数值有误，请检查！".
struct InputError {
    InputField field = InputField::RepeatYear;
    std::string message;
};

enum class CalcStatus {
    Idle,        // the start-up flag was set, or no formula was picked: nothing computed
    Done,        // the report is complete (it may be empty: "没有对应的公式")
    InputError,  // an input failed its check; nothing computed, the result area is empty
    Failed,      // an error during choice, evaluation or sizing; report holds what was done
};

struct CalcResult {
    CalcStatus status = CalcStatus::Idle;
    // What the result area shows afterwards (CR LF line ends). Mode 4 leaves it empty.
    std::string report;
    std::optional<InputError> inputError;
    // For Failed: "出错：" + the error's message (the message box's text, caption "错误").
    std::string errorMessage;
};

class CalcSession {
public:
    // The session takes the database object, which the caller has opened (or will open
    // through database().open()).
    explicit CalcSession(std::unique_ptr<database::FormulaDatabase> db);
    ~CalcSession();
    CalcSession(const CalcSession&) = delete;
    CalcSession& operator=(const CalcSession&) = delete;

    database::FormulaDatabase& database() { return *db_; }

    // ---- program folder, user formulas, region lists -------------------------------
    // The folder that holds the user formula file and the custom pipe file.
    void setProgramFolder(std::filesystem::path folder) { programFolder_ = std::move(folder); }
    const std::filesystem::path& programFolder() const { return programFolder_; }
    std::vector<std::string>& userFormulaLines() { return userFormulaLines_; }
    // Reads the user formula file of the program folder into the user formula lines.
    // Throws database::UserFormulaFileError.
    void loadUserFormulas();
    // Rebuilds the province list (database rows and user formula lines).
    void refreshProvinces();
    // Rebuilds the city list of a province.
    void refreshCities(const std::string& province);
    const database::RegionList& provinces() const { return provinces_; }
    const database::RegionList& cities() const { return cities_; }
    const std::string& province() const { return province_; }
    const std::string& city() const { return city_; }

    // ---- city formula list and formula selector ------------------------------------
    // The city change: makes province and city current, rebuilds the city formula list and
    // the selector's entries (database formulas merged with the user formula lines) and
    // selects the first entry. When "总公式优先" was ticked for a city of calc_type 1 or 4
    // the box is unticked, the list rebuilt, and the warning is returned. Throws the
    // database's errors. Does not calculate.
    std::string selectCity(const std::string& province, const std::string& city);
    // Sets a formula list made elsewhere (province and city become current). The list's
    // autocity fields (automatic, calc_type, autocityid) decide the automatic choice.
    void setCityFormulaList(std::string province, std::string city, database::CityFormulaList list);
    const database::CityFormulaList& cityFormulaList() const { return list_; }
    std::vector<database::FormulaEntry>& formulaEntries() { return list_.entries; }
    const std::vector<database::FormulaEntry>& formulaEntries() const { return list_.entries; }
    std::vector<TFormulaObject>& cityFormulas() { return list_.formulas; }
    const std::vector<TFormulaObject>& cityFormulas() const { return list_.formulas; }
    int selectedFormulaEntry() const { return selectedEntry_; }
    // Selects an entry (-1 or beyond the list: none). Does not calculate.
    void selectFormulaEntry(int index);
    // The selected entry's text, or empty.
    std::string selectedFormulaEntryText() const;

    // The formula being calculated: a record of the list, the working copy, or none.
    TFormulaObject* currentFormula() { return current_; }
    void setCurrentFormula(TFormulaObject* formula) { current_ = formula; }
    TFormulaObject& workingCopy() { return working_; }
    const FormulaDisplay& display() const { return display_; }
    FormulaDisplay& display() { return display_; }

    // ---- materials --------------------------------------------------------------------
    // The pipe catalogue over this session's database and program folder.
    PipeCatalogue catalogue() { return PipeCatalogue(*db_, programFolder_); }
    // Fills the material list from the catalogue (table pipe, then the custom pipe file)
    // and selects its first entry; returns the custom file's error text, if any.
    std::string loadMaterials();
    std::vector<std::string>& materials() { return materials_; }
    const std::vector<std::string>& materials() const { return materials_; }
    // Selects a material by index (-1 or an index beyond the list: none).
    void selectMaterial(int index);
    int selectedMaterialIndex() const { return material_; }
    // The selected material's name, or empty.
    std::string selectedMaterial() const;

    // ---- mode, inputs and check boxes -------------------------------------------------
    // The mode change: writes the mode's defaults into the edits, selects the mode's
    // material (index 3 or 7) and then adds or removes the channel entries. Does not
    // calculate.
    void setMode(CalcMode mode);
    CalcMode mode() const { return mode_; }
    InputTexts& inputs() { return inputs_; }
    const InputTexts& inputs() const { return inputs_; }
    bool calcByInner = true;        // chk_CalcByInner "按内径计算"
    bool showMainFormulaOnly = false;  // chk_ShowMainFOnly "总公式优先，取消自动选择"

    // The caption of an input's button in the current mode and material.
    std::string fieldCaption(InputField field) const;

    // ---- the calculation ------------------------------------------------------------
    // While set, MyCalcFuncMain computes nothing (the window is being built).
    void setStartupFlag(bool on) { startup_ = on; }
    bool startupFlag() const { return startup_; }

    // Width function of the report's column padding (the window passes its font's).
    void setTextWidthFunction(text::TextWidthFunction f) { textWidth_ = std::move(f); }
    const text::TextWidthFunction& textWidthFunction() const { return textWidth_; }

    // The calculation driver: reads and checks the edits into TAllData, chooses the
    // formula, evaluates it and sizes the conveyance, building the report.
    CalcResult MyCalcFuncMain();

    TAllData& data() { return data_; }
    const TAllData& data() const { return data_; }
    // The report text (CR LF lines) as the last run left it.
    std::string& report() { return report_; }
    const std::string& report() const { return report_; }

    // Reads and checks one edit's text (the P rules included); on failure returns the
    // input error, the value is left as it was.
    std::optional<InputError> CheckEditValue(InputField field, double& value, bool nonZero,
                                             const std::string& name) const;

private:
    bool checkValue(InputField field, double& value, bool nonZero, bool isReturnPeriod) const;

    std::unique_ptr<database::FormulaDatabase> db_;
    std::filesystem::path programFolder_;
    std::vector<std::string> userFormulaLines_;
    database::RegionList provinces_;
    database::RegionList cities_;
    std::string province_;
    std::string city_;
    database::CityFormulaList list_;
    int selectedEntry_ = -1;
    TFormulaObject* current_ = nullptr;
    TFormulaObject working_;
    FormulaDisplay display_;
    std::vector<std::string> materials_;
    int material_ = -1;
    CalcMode mode_ = CalcMode::RoofSingle;
    InputTexts inputs_ = initialInputTexts();
    bool startup_ = true;
    text::TextWidthFunction textWidth_ = text::defaultTextWidth;
    TAllData data_;
    std::string report_;
};

}  // namespace pluvora::calc
