#include "tools/PipeTool.h"

#include "calc/MaterialRecord.h"
#include "text/Number.h"

namespace pluvora::tools {

PipeToolSetup pipeToolSetup(const PipeToolStart& start) {
    PipeToolSetup s;
    s.materials = start.materials;
    const int count = static_cast<int>(s.materials.size());
    s.selected = start.selected >= 0 && start.selected < count ? start.selected : -1;
    if (!s.materials.empty() && s.materials.back() == kTrapChannel) {
        s.materials.resize(s.materials.size() >= 2 ? s.materials.size() - 2 : 0);
        if (s.selected >= static_cast<int>(s.materials.size())) s.selected = -1;
    }
    if (s.selected < 0 && !s.materials.empty()) s.selected = 0;
    s.slopeText = start.slopeText;
    s.flowText = text::FormatGeneral(text::RoundHalfUp(2, start.flowLs));
    return s;
}

std::vector<std::string> diameterEntries(const calc::MaterialTexts& material) {
    std::vector<std::string> out;
    for (const std::string& d : calc::splitList(material.diamter)) out.push_back(material.prefix + d);
    return out;
}

namespace {

PipeToolOutcome inputError(PipeToolField field, const char* label) {
    PipeToolOutcome o;
    o.status = PipeToolStatus::InputError;
    o.errorField = field;
    o.balloonText = invalidInputText(label);
    return o;
}

FlowValues capacityOf(const calc::PipeSearchResult& r) { return flowIn(FlowUnit::M3s, r.flow_m3s); }

}  // namespace

PipeToolOutcome computePipeTool(const PipeToolRequest& request, const calc::MaterialReader& read) {
    const auto flow = ValidatePositive(request.flowText);
    if (!flow) return inputError(PipeToolField::Flow, kFlowLabel);

    PipeToolOutcome o;
    o.required = flowIn(request.flowUnit, *flow);

    if (request.mode == PipeToolMode::SlopeKnown) {
        const auto slope = ValidatePositive(request.slopeText);
        if (!slope) return inputError(PipeToolField::Slope, kSlopeLabel);
        if (!calc::FindPipeDiameter(read, request.byInnerDiameter, o.required.m3s, 1.0, *slope, o.search)) {
            o.status = PipeToolStatus::NotFound;
            o.message = kNoDiameterMessage;
            return o;
        }
        o.capacity = capacityOf(o.search);
        o.diameterEntry = o.search.prefix + text::FormatGeneral(o.search.nominalDiameter_mm);
        o.answer = "管径：" + o.diameterEntry + "；排水能力：" + text::FormatFixed(2, o.capacity.ls) + "L/s(" +
                   text::FormatFixed(2, o.capacity.m3h) + "m3/h)";
        o.status = PipeToolStatus::Answer;
        return o;
    }

    if (!request.diameterEntry) return o;  // Nothing
    double nominal = 0;
    try {
        nominal = NumberInText(*request.diameterEntry);
    } catch (const std::exception& e) {
        o.status = PipeToolStatus::Failed;
        o.message = std::string("出错：") + e.what();
        return o;
    }
    if (!calc::FindPipeSlope(read, request.byInnerDiameter, nominal, o.required.m3s, 1.0, o.search)) {
        o.status = PipeToolStatus::NotFound;
        o.message = kVelocityLimitMessage;
        return o;
    }
    o.capacity = capacityOf(o.search);
    o.slopeText = text::FormatFixed(2, o.search.slope_permille);
    o.answer = "坡度：" + o.slopeText + "‰；排水能力：" + text::FormatFixed(2, o.capacity.ls) + "L/s(" +
               text::FormatFixed(2, o.capacity.m3h) + "m3/h)";
    o.status = PipeToolStatus::Answer;
    return o;
}

}  // namespace pluvora::tools
