#include "network/SwmmStormCheck.h"

#include "calc/CalcSession.h"
#include "calc/DesignStorm.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {

SwmmStormCheckOutcome checkWithDesignStorm(calc::CalcSession& session, const SegmentTable& table,
                                           const SwmmStormCheckRequest& request) {
    SwmmStormCheckOutcome out;
    std::optional<double> outfallLevel;
    if (!text::TrimView(request.outfallLevelText).empty()) {
        outfallLevel = text::tryTextToFloat(request.outfallLevelText);
        if (!outfallLevel) {
            out.inputError = {{"出水口水位", "出错：[出水口水位]不是数字：" + request.outfallLevelText}};
            return out;
        }
    }
    calc::DesignStormRequest storm;
    storm.province = request.province;
    storm.city = request.city;
    storm.returnPeriodText = request.returnPeriodText;
    storm.durationText = request.durationText;
    storm.stepText = request.stepText;
    storm.peakText = request.peakText;
    const calc::DesignStormOutcome built = calc::computeDesignStorm(session, storm);
    if (built.inputError) {
        using F = calc::DesignStormInputError::Field;
        const F f = built.inputError->field;
        const char* field = f == F::ReturnPeriod ? "重现期P" : f == F::Duration ? "降雨历时" : f == F::Step ? "时间步长" : "雨峰系数";
        out.inputError = {{field, built.inputError->message}};
        return out;
    }
    if (!built.failure.empty() || !built.notice.empty()) {
        out.stormFailure = built.failure.empty() ? built.notice : built.failure;
        return out;
    }
    out.rain.step_min = built.step_min;
    for (const calc::DesignStormStep& s : built.steps) out.rain.intensity_mm_h.push_back(s.intensity_mm_h);
    out.title = request.province + " " + request.city + " P=" + text::FormatGeneral(built.P_years) +
                "a T=" + text::FormatGeneral(built.duration_min) + "min Δt=" + text::FormatGeneral(built.step_min) +
                "min r=" + text::FormatGeneral(built.r);

    SwmmCheckRequest check;
    check.model.table = &table;
    check.model.rain = out.rain;
    check.model.outfallLevel_m = outfallLevel;
    check.model.surface = request.surface;
    check.model.title = "Pluvora " + out.title;
    if (request.pipeRoughness) {
        check.model.pipeRoughness = request.pipeRoughness;
    } else {
        check.model.pipeRoughness = [&session](const std::string& material) -> std::optional<double> {
            return session.catalogue().ReadMaterialRecord(material).roughness;
        };
    }
    check.modelFile = request.modelFile;
    check.engine = request.engine;
    check.timeLimit = request.timeLimit;
    if (request.run) {
        out.check = runSwmmCheck(check);
        return out;
    }
    out.check.model = buildSwmmModel(check.model);
    if (!out.check.model.ok()) {
        out.check.failure = out.check.model.failure;
        out.check.failedRow = out.check.model.failedRow;
        return out;
    }
    try {
        writeSwmmModel(out.check.model, request.modelFile);
    } catch (const std::exception& e) {
        out.check.failure = e.what();
    }
    return out;
}

}  // namespace pluvora::network
