#include "calc/CalcDriver.h"

#include "calc/FormulaErrorText.h"

#include <cmath>

#include <algorithm>

#include "calc/CalcSession.h"
#include "calc/Conveyance.h"
#include "calc/DesignChecks.h"
#include "calc/FormulaChoice.h"
#include "calc/StormIntensity.h"
#include "formula/FormulaText.h"
#include "database/CityFormulaList.h"
#include "database/FormulaDatabase.h"
#include "database/UserFormulaFile.h"
#include "text/Number.h"

namespace pluvora::calc {

CalcSession::CalcSession(std::unique_ptr<database::FormulaDatabase> db) : db_(std::move(db)) {}
CalcSession::~CalcSession() = default;

void CalcSession::loadUserFormulas() {
    database::UserFormulaFile file(programFolder_);
    try {
        file.load();
    } catch (...) {
        userFormulaLines_.clear();
        throw;
    }
    userFormulaLines_ = file.lines();
    listCurrent_ = false;
}

ProgramFolderLoad CalcSession::useProgramFolder(std::filesystem::path folder) {
    ProgramFolderLoad load;
    programFolder_ = std::move(folder);
    try {
        loadUserFormulas();
    } catch (const std::exception& e) {
        load.userFormulaError = e.what();
    }
    refreshProvinces();
    load.customPipeError = loadMaterials();
    return load;
}

void CalcSession::refreshProvinces() { provinces_ = database::buildProvinceList(*db_, userFormulaLines_); }

void CalcSession::refreshCities(const std::string& province) {
    cities_ = database::buildCityList(*db_, userFormulaLines_, province);
}

std::string CalcSession::selectCity(const std::string& province, const std::string& city) {
    listCurrent_ = false;
    listRequestedMainOnly_ = showMainFormulaOnly;
    current_ = nullptr;
    list_ = {};
    selectedEntry_ = -1;
    province_ = province;
    city_ = city;
    auto list = database::buildCityFormulaList(*db_, userFormulaLines_, province, city, showMainFormulaOnly);
    std::string warning;
    if (list.cancelMainOnly) {  // the list is already the one of the unticked box
        showMainFormulaOnly = false;
        warning = list.mainOnlyWarning;
    }
    setCityFormulaList(province, city, std::move(list));
    listCurrent_ = true;
    return warning;
}

void CalcSession::setCityFormulaList(std::string province, std::string city, database::CityFormulaList list) {
    province_ = std::move(province);
    city_ = std::move(city);
    current_ = nullptr;
    list_ = std::move(list);
    selectedEntry_ = list_.entries.empty() ? -1 : 0;
    display_ = {};
    listCurrent_ = true;
    listRequestedMainOnly_ = showMainFormulaOnly;
}

void CalcSession::selectFormulaEntry(int index) {
    selectedEntry_ = (index >= 0 && index < static_cast<int>(list_.entries.size())) ? index : -1;
}

std::string CalcSession::selectedFormulaEntryText() const {
    return selectedEntry_ >= 0 ? list_.entries[static_cast<std::size_t>(selectedEntry_)].text : std::string();
}

std::string CalcSession::loadMaterials() {
    auto list = catalogue().LoadPipeMaterials();
    materials_ = std::move(list.names);
    material_ = materials_.empty() ? -1 : 0;
    return list.customFileError;
}

void CalcSession::selectMaterial(int index) {
    material_ = (index >= 0 && index < static_cast<int>(materials_.size())) ? index : -1;
    materialName_ = material_ >= 0 ? materials_[static_cast<std::size_t>(material_)] : std::string();
}

std::string CalcSession::selectedMaterial() const { return materialName_; }

void CalcSession::setMode(CalcMode mode) {
    mode_ = mode;
    applyModeDefaults(mode, inputs_);
    // The material is selected before the channel entries are added or removed.
    auto index = modeMaterialIndex(mode, materials_.size());
    selectMaterial(index ? static_cast<int>(*index) : -1);
    adjustChannelEntries(mode, materials_);
    if (material_ >= static_cast<int>(materials_.size())) selectMaterial(-1);
}

std::string CalcSession::fieldCaption(InputField field) const {
    return calc::fieldCaption(mode_, selectedMaterial(), field);
}

bool CalcSession::checkValue(InputField field, double& value, bool nonZero, bool isReturnPeriod) const {
    auto v = text::tryTextToFloat(inputs_[field]);
    if (!v) return false;
    if (nonZero && *v == 0) return false;
    if (isReturnPeriod) {
        // lg P and ln P must be computable; the formulas of 成都 and 广汉 also take
        // (lg P)^-0.017, which needs P > 1.
        if (!(*v > 0)) return false;
        if ((city_ == "成都" || city_ == "广汉") && !(*v > 1)) return false;
    }
    value = *v;
    return true;
}

std::optional<InputError> CalcSession::CheckEditValue(InputField field, double& value, bool nonZero,
                                                      const std::string& name) const {
    if (checkValue(field, value, nonZero, name == "[重现期P]")) return std::nullopt;
    return InputError{field, std::string(kErrorPrefix) + name + kInputErrorSuffix};
}

CalcRequest CalcSession::defaultRequest(CalcMode mode) const {
    CalcRequest r;
    r.mode = mode;
    r.inputs = defaultInputTexts(mode);
    const auto names = materialsForMode(mode);
    if (auto index = modeMaterialIndex(mode, materials_.size())) {
        if (*index < names.size()) r.material = names[*index];
    }
    return r;
}

std::vector<std::string> CalcSession::materialsForMode(CalcMode mode) const {
    std::vector<std::string> names = materials_;
    adjustChannelEntries(mode, names);
    return names;
}

void CalcSession::useRequest(const CalcRequest& request) {
    lastWarning_.clear();
    textWidth_ = request.textWidth;
    const bool sameList = listCurrent_ && province_ == request.province && city_ == request.city &&
                          (request.mainFormulaOnly == listRequestedMainOnly_ ||
                           request.mainFormulaOnly == showMainFormulaOnly);
    if (!sameList) {
        showMainFormulaOnly = request.mainFormulaOnly;
        lastWarning_ = selectCity(request.province, request.city);
    } else if (request.mainFormulaOnly == listRequestedMainOnly_ && showMainFormulaOnly != request.mainFormulaOnly) {
        // The list was built with the box unticked although it was asked for: it stays so.
    } else {
        showMainFormulaOnly = request.mainFormulaOnly;
    }
    if (mode_ != request.mode) {
        mode_ = request.mode;
        adjustChannelEntries(mode_, materials_);
    }
    const auto it = std::find(materials_.begin(), materials_.end(), request.material);
    material_ = it == materials_.end() ? -1 : static_cast<int>(it - materials_.begin());
    materialName_ = request.material;
    inputs_ = request.inputs;
    calcByInner = request.calcByInner;
    designChecks = request.designChecks;
    selectFormulaEntry(request.formulaEntry);
}

CalcOutcome CalcSession::calculate(const CalcRequest& request) {
    useRequest(request);
    CalcOutcome out = recalculate();
    out.mainFormulaOnlyWarning = std::move(lastWarning_);
    lastWarning_.clear();
    return out;
}

CalcOutcome CalcSession::recalculate() {
    CalcOutcome out;
    display_.partsVisible = true;
    display_.caption.clear();
    out.entries = list_.entries;
    out.selectedEntry = selectedEntry_;
    out.mainFormulaOnly = showMainFormulaOnly;
    auto finish = [&](CalcStatus status) {
        out.status = status;
        out.record = data_;
        out.display = display_;
        if (current_ && display_.partsVisible && status != CalcStatus::InputError) out.displayFormula = current_->A_显示公式;
        return out;
    };
    TAllData& d = data_;
    d.A_管道数量 = 1;
    d.A_流量校正系数 = 1;

    const std::string& material = materialName_;
    // The name of a field is made only when its check fails (every key release runs this).
    auto read = [&](InputField field, double& target) {
        if (out.inputError) return;
        if (!checkValue(field, target, true, field == InputField::RepeatYear)) {
            out.inputError = InputError{
                field, std::string(kErrorPrefix) + fieldCheckName(mode_, material, field) + kInputErrorSuffix};
        }
    };

    // A runoff coefficient is the share of the rain that runs off: above 0, at most 1.
    auto readShare = [&](InputField field, double& target) {
        if (out.inputError) return;
        double value = target;
        read(field, value);
        if (out.inputError) return;
        if (value > 0 && value <= 1) {
            target = value;
            return;
        }
        out.inputError = InputError{field, std::string(kErrorPrefix) + fieldCheckName(mode_, material, field) +
                                               kRunoffCoefficientRangeSuffix};
    };

    read(InputField::StormTime, d.A_地面集水时间t1);
    read(InputField::HengGuanPoDu, d.A_横管坡度);
    if (mode_ != CalcMode::OutdoorDetailed) {
        read(InputField::RepeatYear, d.A_重现期);
        read(InputField::FlowArea, d.A_汇水面积);
        read(InputField::StormTime, d.A_降雨历时);
        readShare(InputField::RunoffCoefficient, d.A_综合径流系数);
        read(InputField::PipeNum, d.A_管道数量);
        if (mode_ == CalcMode::RoofMulti)
            read(InputField::XuanDiaoGuanPoDu, d.A_悬吊管坡度);
        if (mode_ == CalcMode::RoofSingle || mode_ == CalcMode::RoofMulti)
            read(InputField::FlowK, d.A_流量校正系数);
        if (!out.inputError) {
            d.A_管道材质 = material;
            if (isChannelMaterial(material)) {
                read(InputField::GouKuan, d.A_明沟宽_m);
                read(InputField::GouCuCaoXiShu, d.A_明沟粗糙系数);
                read(InputField::BianPoXiShu, d.A_明沟边坡系数);
                if (!out.inputError) {
                    if (material == kRectChannel) d.A_明沟边坡系数 = 0;
                    d.A_明沟水深_m = 0;
                }
            }
        }
    }
    if (out.inputError) return finish(CalcStatus::InputError);

    d.A_按内径计算 = calcByInner;
    d.Province = province_;
    d.City = city_;
    report_ = kReportStart;

    bool sized = false;
    try {
        sized = runFormulaPath(out);
    } catch (const std::exception& e) {
        out.report = report_;
        out.errorMessage = std::string(kErrorPrefix) + formulaErrorText(e.what());
        return finish(CalcStatus::Failed);
    }
    if (out.status == CalcStatus::Idle) return finish(CalcStatus::Idle);
    // The checks only read the record; their section follows the complete report.
    if (designChecks && out.status == CalcStatus::Done && mode_ != CalcMode::OutdoorDetailed) {
        out.designChecks = checkCalculation(mode_, d, sized);
        appendDesignCheckSection(report_, *out.designChecks, textWidth_);
    }
    if (mode_ != CalcMode::OutdoorDetailed) out.report = report_;
    return finish(out.status);
}

bool CalcSession::runFormulaPath(CalcOutcome& out) {
    TAllData& d = data_;
    // The city's autocity row was read when its formula list was built; the database never
    // changes while the program runs, so the list's copy is the row in force.
    ChoiceInput in;
    in.list = &list_;
    in.selectedEntry = selectedEntry_;
    in.mainFormulaOnly = showMainFormulaOnly;
    in.P_years = d.A_重现期;
    in.t_min = d.A_降雨历时;
    in.lookup = [this](int id, int P, int t) { return db_->directIntensity(id, P, t); };
    FormulaChoice choice;
    current_ = nullptr;
    try {
        chooseFormula(in, list_, working_, choice);
    } catch (...) {
        appendChoiceReport(report_, choice, d.A_重现期, d.A_降雨历时, d.Province, d.City);
        throw;
    }
    appendChoiceReport(report_, choice, d.A_重现期, d.A_降雨历时, d.Province, d.City);
    current_ = choice.formula;
    if (choice.entry >= 0) {
        // The last entry keeps the text until a later choice rewrites it.
        if (choice.lastEntryText) {
            list_.entries.back().text = *choice.lastEntryText;
            out.entries.back().text = *choice.lastEntryText;
        }
        out.selectedEntry = choice.entry;
        selectedEntry_ = choice.entry;
    }

    switch (choice.outcome) {
    case FormulaChoice::Outcome::NotPicked:
        out.status = CalcStatus::Idle;  // no formula picked: the result area stays empty
        return false;
    case FormulaChoice::Outcome::NothingEvaluated:
        out.status = CalcStatus::Done;
        return false;
    case FormulaChoice::Outcome::NoFormula:
        display_.partsVisible = false;
        display_.caption = kNoFormulaText;
        report_ = std::string(kNoFormulaText) + "\r\n";
        out.status = CalcStatus::NoFormula;
        return false;
    case FormulaChoice::Outcome::DirectLookup: {
        // The intensity of the city's table stands for the formula's: the flows, and in
        // modes 1 to 3 the sizing, follow from it as from an evaluated formula.
        const double q = *choice.lookupIntensity_lsha;
        display_.partsVisible = false;
        display_.caption = text::FormatText("q = %g (L/s.ha)", {q});
        applyRainFlow(d, rainFlowOf(intensityOfUnitValue(q, FormulaBits::UnitLsha), d.A_流量校正系数,
                                    d.A_综合径流系数, d.A_汇水面积));
        out.status = CalcStatus::Done;
        if (mode_ == CalcMode::OutdoorDetailed) return false;
        applyPipeFlow(d, d.A_总雨水流量_ls, d.A_管道数量);
        sizeAndReport();
        return true;
    }
    case FormulaChoice::Outcome::Formula: break;
    }

    TFormulaObject& f = *current_;
    display_.labels = BuildFormulaText(f);
    const RainFlow flow =
        rainFlowOf(evaluateFormulaIntensity(f, d.A_重现期, d.A_降雨历时), d.A_流量校正系数, d.A_综合径流系数, d.A_汇水面积);
    applyRainFlow(d, flow);
    out.status = CalcStatus::Done;
    if (mode_ == CalcMode::OutdoorDetailed) return false;

    applyPipeFlow(d, d.A_总雨水流量_ls, d.A_管道数量);
    appendFormulaSection(report_, f);
    sizeAndReport();
    return true;
}

void CalcSession::sizeAndReport() {
    TAllData& d = data_;
    PipeCatalogue catalogue = this->catalogue();
    applyConveyance(d, sizeConveyance(conveyanceInputOf(d, mode_), catalogue), mode_);
    appendConveyanceReport(report_, d, mode_, textWidth_);
}

}  // namespace pluvora::calc
