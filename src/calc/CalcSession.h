// The calculation session: what the rain-flow calculation keeps between two calculations,
// without any window. It is the cache behind calculate(): the opened formula database, the
// province and city lists, the user formula lines, the city formula list (rebuilt only when
// province, city or the "总公式优先" box change), the material list, and the state of the
// last calculation that other windows read (record, current formula, selections).
//
// A calculation is one call: a CalcRequest (what the user typed and picked) in, a
// CalcOutcome (everything the window shows afterwards) out. The desktop window builds the
// request from its controls on every event, the command-line tool from its options, the
// tests from their table rows; given the same text-width function, the same request gives
// the same report.
//
// Typical use:
//   CalcSession s(std::move(db));                     // an opened FormulaDatabase
//   s.useProgramFolder(folder);                       // user formulas, region and material lists
//   CalcRequest r = s.defaultRequest(CalcMode::OutdoorEstimate);
//   r.province = "广东"; r.city = "广州(中心城区)";
//   r.inputs[InputField::FlowArea] = "5000";
//   CalcOutcome o = s.calculate(r);
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/DesignChecks.h"
#include "calc/FormulaChoice.h"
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
    Idle,        // no formula was picked, or the city has no list to calculate with
    Done,        // the report is complete
    NoFormula,   // no formula applies: the report is the one line "没有对应的公式"
    InputError,  // an input failed its check; nothing computed, the result area is empty
    Failed,      // an error during choice, evaluation or sizing; report holds what was done
};

// What the user typed and picked: everything a calculation depends on.
struct CalcRequest {
    std::string province;
    std::string city;
    // The selected entry of the city's formula list (0-based; -1 or beyond the list: none).
    // Cities with automatic choice ignore it unless mainFormulaOnly is set.
    int formulaEntry = 0;
    CalcMode mode = CalcMode::RoofSingle;
    InputTexts inputs = defaultInputTexts(CalcMode::RoofSingle);
    std::string material;     // the material's name as listed
    bool calcByInner = true;  // "按内径计算"
    bool mainFormulaOnly = false;  // "总公式优先，取消自动选择"
    // "规范校核": after the report of modes 1 to 3, the section of design checks (off: the
    // report is exactly the one without checks).
    bool designChecks = false;
    // Width of a text in the report's font, for the column padding.
    text::TextWidthFunction textWidth = text::defaultTextWidth;
};

// Everything the window shows after a calculation.
struct CalcOutcome {
    CalcStatus status = CalcStatus::Idle;
    // What the result area shows (CR LF line ends). Mode 4 leaves it empty.
    std::string report;
    std::optional<InputError> inputError;
    // For Failed: "出错：" + the error's message (the message box's text, caption "错误").
    std::string errorMessage;
    // The calculation record as the calculation left it.
    TAllData record;
    // The formula panel, and the current formula's display text when the panel shows it.
    FormulaDisplay display;
    std::string displayFormula;
    // The formula selector's entries with the texts the choice wrote (the last entry
    // "直接查表", "没有对应的公式" or the interpolation label) and the entry to select:
    // the picked one, the one the automatic choice took, or that last entry.
    std::vector<database::FormulaEntry> entries;
    int selectedEntry = -1;
    // The "总公式优先" box as it must be shown: unticked (with this warning) when the city
    // does not allow it.
    bool mainFormulaOnly = false;
    std::string mainFormulaOnlyWarning;
    // The design checks when the request asked for them and the report was completed
    // (their section ends the report); none otherwise.
    std::optional<DesignCheckResult> designChecks;
    // The selected entry's text, or empty.
    std::string selectedEntryText() const {
        return selectedEntry >= 0 && selectedEntry < static_cast<int>(entries.size())
                   ? entries[static_cast<std::size_t>(selectedEntry)].text
                   : std::string();
    }
};

// What loading the program folder met (each text empty when the file was read or absent).
struct ProgramFolderLoad {
    std::string userFormulaError;  // the user formula file was skipped
    std::string customPipeError;   // the custom pipe file was skipped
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
    // Sets the program folder and loads from it what the calculation needs: the user
    // formula lines, the province list and the material list. A file that cannot be read
    // is skipped and named in the result.
    ProgramFolderLoad useProgramFolder(std::filesystem::path folder);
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
    // The selected material's name (the request's, even when not listed), or empty.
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
    bool designChecks = false;         // "规范校核"

    // The caption of an input's button in the current mode and material.
    std::string fieldCaption(InputField field) const;

    // ---- the calculation ------------------------------------------------------------
    // A request with the mode's texts, the mode's material and "按内径计算" ticked (what a
    // fresh window shows in that mode); province and city empty.
    CalcRequest defaultRequest(CalcMode mode) const;
    // The material list as the mode shows it (with or without the channel entries).
    std::vector<std::string> materialsForMode(CalcMode mode) const;

    // The calculation: makes the request current (useRequest) and runs the driver.
    CalcOutcome calculate(const CalcRequest& request);
    // Makes the request current without calculating: the city's formula list (rebuilt only
    // when province, city or the "总公式优先" box differ from the list's), mode, material,
    // inputs, check boxes and the selected entry. The detailed pass and the other windows
    // read the session afterwards. Throws the database's errors of the list.
    void useRequest(const CalcRequest& request);
    // The driver on the current request and record: reads and checks the edits into
    // TAllData, chooses the formula, evaluates it and sizes the conveyance, building the
    // report. In the detailed mode it computes the intensity and flows of the P, t, F and
    // ψ that the detailed pass wrote into the record.
    CalcOutcome recalculate();

    const text::TextWidthFunction& textWidthFunction() const { return textWidth_; }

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
    // The formula choice, evaluation and sizing after the inputs were read; true when the
    // conveyance was sized.
    bool runFormulaPath(CalcOutcome& out);
    // Modes 1 to 3, after the flows (and the flow of one pipe) are in the record: the
    // sizing and the report's parameter, flow and sizing sections.
    void sizeAndReport();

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
    std::string materialName_;  // the selected material (a request may name one not listed)
    std::string lastWarning_;
    CalcMode mode_ = CalcMode::RoofSingle;
    InputTexts inputs_ = initialInputTexts();
    // The key the formula list was built for: province, city and the box as requested.
    bool listCurrent_ = false;
    bool listRequestedMainOnly_ = false;
    text::TextWidthFunction textWidth_ = text::defaultTextWidth;
    TAllData data_;
    std::string report_;
};

}  // namespace pluvora::calc
