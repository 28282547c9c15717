#include "calc/CalcDriver.h"

#include <cmath>

#include "calc/CalcSession.h"
#include "calc/FormulaChoice.h"
#include "calc/StormIntensity.h"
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
}

void CalcSession::refreshProvinces() { provinces_ = database::buildProvinceList(*db_, userFormulaLines_); }

void CalcSession::refreshCities(const std::string& province) {
    cities_ = database::buildCityList(*db_, userFormulaLines_, province);
}

std::string CalcSession::selectCity(const std::string& province, const std::string& city) {
    current_ = nullptr;
    list_ = {};
    selectedEntry_ = -1;
    province_ = province;
    city_ = city;
    auto list = database::buildCityFormulaList(*db_, userFormulaLines_, province, city, showMainFormulaOnly);
    std::string warning;
    if (list.cancelMainOnly) {
        showMainFormulaOnly = false;
        warning = list.mainOnlyWarning;
        list = database::buildCityFormulaList(*db_, userFormulaLines_, province, city, false);
    }
    setCityFormulaList(province, city, std::move(list));
    return warning;
}

void CalcSession::setCityFormulaList(std::string province, std::string city, database::CityFormulaList list) {
    province_ = std::move(province);
    city_ = std::move(city);
    current_ = nullptr;
    list_ = std::move(list);
    selectedEntry_ = list_.entries.empty() ? -1 : 0;
    display_ = {};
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
}

std::string CalcSession::selectedMaterial() const {
    return material_ >= 0 ? materials_[static_cast<std::size_t>(material_)] : std::string();
}

void CalcSession::setMode(CalcMode mode) {
    mode_ = mode;
    applyModeDefaults(mode, inputs_);
    // The material is selected before the channel entries are added or removed.
    auto index = modeMaterialIndex(mode, materials_.size());
    selectMaterial(index ? static_cast<int>(*index) : -1);
    adjustChannelEntries(mode, materials_);
    if (material_ >= static_cast<int>(materials_.size())) material_ = -1;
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

CalcResult CalcSession::MyCalcFuncMain() {
    CalcResult result;
    display_.partsVisible = true;
    display_.caption.clear();
    if (startup_) return result;

    TAllData& d = data_;
    d.A_管道数量 = 1;
    d.A_流量校正系数 = 1;

    const std::string material = selectedMaterial();
    // The name of a field is made only when its check fails (every key release runs this).
    auto read = [&](InputField field, double& target) {
        if (result.inputError) return;
        if (!checkValue(field, target, true, field == InputField::RepeatYear)) {
            result.inputError = InputError{
                field, std::string(kErrorPrefix) + fieldCheckName(mode_, material, field) + kInputErrorSuffix};
        }
    };

    read(InputField::StormTime, d.A_地面集水时间t1);
    read(InputField::HengGuanPoDu, d.A_横管坡度);
    if (mode_ != CalcMode::OutdoorDetailed) {
        read(InputField::RepeatYear, d.A_重现期);
        read(InputField::FlowArea, d.A_汇水面积);
        read(InputField::StormTime, d.A_降雨历时);
        read(InputField::RunoffCoefficient, d.A_综合径流系数);
        read(InputField::PipeNum, d.A_管道数量);
        if (mode_ == CalcMode::RoofMulti)
            read(InputField::XuanDiaoGuanPoDu, d.A_悬吊管坡度);
        if (mode_ == CalcMode::RoofSingle || mode_ == CalcMode::RoofMulti)
            read(InputField::FlowK, d.A_流量校正系数);
        if (!result.inputError) {
            d.A_管道材质 = material;
            if (isChannelMaterial(material)) {
                read(InputField::GouKuan, d.A_明沟宽_m);
                read(InputField::GouCuCaoXiShu, d.A_明沟粗糙系数);
                read(InputField::BianPoXiShu, d.A_明沟边坡系数);
                if (!result.inputError) {
                    if (material == kRectChannel) d.A_明沟边坡系数 = 0;
                    d.A_明沟水深_m = 0;
                }
            }
        }
    }
    if (result.inputError) {
        result.status = CalcStatus::InputError;
        return result;
    }

    d.A_按内径计算 = calcByInner;
    d.Province = province_;
    d.City = city_;
    report_ = kReportStart;

    try {
        // The city's autocity row was read when its formula list was built; the database
        // never changes while the program runs, so the list's copy is the row in force.
        if (!list_.automatic || showMainFormulaOnly) {
            const int record =
                selectedEntry_ >= 0 ? list_.entries[static_cast<std::size_t>(selectedEntry_)].formula : -1;
            if (record < 0 || record >= static_cast<int>(list_.formulas.size())) {
                current_ = nullptr;
                return result;  // no formula picked: the result area stays empty
            }
            current_ = &list_.formulas[static_cast<std::size_t>(record)];
            display_.labels = BuildFormulaText(*current_);
            CalcStormIntensity(*this);
        } else {
            switch (list_.calc_type) {
            case 1: ChooseFormulaOrInterpolate(*this); break;
            case 2:
            case 4: ChooseFormulaOrNone(*this); break;
            case 3: LookupStormTable(*this); break;
            default: break;  // no formula is evaluated
            }
        }
    } catch (const std::exception& e) {
        result.status = CalcStatus::Failed;
        result.report = report_;
        result.errorMessage = std::string(kErrorPrefix) + e.what();
        return result;
    }
    result.status = CalcStatus::Done;
    if (mode_ != CalcMode::OutdoorDetailed) result.report = report_;
    return result;
}

}  // namespace pluvora::calc
