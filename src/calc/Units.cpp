#include "calc/Units.h"

#include "calc/HydraulicConstants.h"
#include "formula/TFormulaObject.h"

namespace pluvora::calc {

using namespace hydraulics;

void ConvertFlowUnits(double& flow_ls, double& flow_m3s, double& flow_m3h) {
    if (flow_ls != 0) {
        flow_m3h = flow_ls * kSecondsPerHour / kLitresPerCubicMetre;
        flow_m3s = flow_ls / kLitresPerCubicMetre;
    } else if (flow_m3h != 0) {
        flow_ls = flow_m3h * kLitresPerCubicMetre / kSecondsPerHour;
        flow_m3s = flow_m3h / kSecondsPerHour;
    } else if (flow_m3s != 0) {
        flow_ls = flow_m3s * kLitresPerCubicMetre;
        flow_m3h = flow_m3s * kSecondsPerHour;
    }
}

void ConvertIntensityUnits(double& q_lsha, double& i_mmMin, double& i_mmH) {
    if (q_lsha != 0) {
        // L/(s·ha) → mm/min: L per m² is mm of rain, per second → per minute.
        i_mmMin = q_lsha * kSecondsPerMinute / kSquareMetresPerHectare;
        i_mmH = i_mmMin * kMinutesPerHour;
    } else if (i_mmMin != 0) {
        q_lsha = i_mmMin / kSecondsPerMinute * kSquareMetresPerHectare;
        i_mmH = i_mmMin * kMinutesPerHour;
    } else if (i_mmH != 0) {
        i_mmMin = i_mmH / kMinutesPerHour;
        q_lsha = i_mmH / kMinutesPerHour / kSecondsPerMinute * kSquareMetresPerHectare;
    }
}

Intensity intensityOfUnitValue(double value, std::int32_t unitBits) {
    Intensity i;
    const std::int32_t unit = unitBits & FormulaBits::UnitMask;
    if (unit == FormulaBits::UnitMask)
        i.i_mmH = value;
    else if (unit & FormulaBits::UnitMmMin)
        i.i_mmMin = value;
    else
        i.q_lsha = value;
    ConvertIntensityUnits(i.q_lsha, i.i_mmMin, i.i_mmH);
    return i;
}

}  // namespace pluvora::calc
