#include "calc/Units.h"

namespace pluvora::calc {

void ConvertFlowUnits(double& flow_ls, double& flow_m3s, double& flow_m3h) {
    if (flow_ls != 0) {
        flow_m3h = flow_ls * 3600 / 1000;
        flow_m3s = flow_ls / 1000;
    } else if (flow_m3h != 0) {
        flow_ls = flow_m3h * 1000 / 3600;
        flow_m3s = flow_m3h / 3600;
    } else if (flow_m3s != 0) {
        flow_ls = flow_m3s * 1000;
        flow_m3h = flow_m3s * 3600;
    }
}

void ConvertIntensityUnits(double& q_lsha, double& i_mmMin, double& i_mmH) {
    if (q_lsha != 0) {
        i_mmMin = q_lsha * 60 / 10000;
        i_mmH = i_mmMin * 60;
    } else if (i_mmMin != 0) {
        q_lsha = i_mmMin / 60 * 10000;
        i_mmH = i_mmMin * 60;
    } else if (i_mmH != 0) {
        i_mmMin = i_mmH / 60;
        q_lsha = i_mmH / 60 / 60 * 10000;
    }
}

}  // namespace pluvora::calc
