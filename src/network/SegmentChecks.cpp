#include "network/SegmentChecks.h"

#include <algorithm>

#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {

std::vector<calc::DesignFinding> checkSegment(const SegmentTable& table, int row) {
    const auto velocity = text::tryTextToFloat(text::TrimView(table.cell(kColVelocity, row)));
    if (!velocity) return {};
    const std::string& material = table.cell(kColMaterial, row);
    const bool channel = isChannelText(material);
    calc::DesignCheckResult r =
        channel ? calc::checkChannelVelocity(*velocity) : calc::checkPipeVelocity(text::Trim(material), *velocity);
    if (!channel) {
        const auto capacity = text::tryTextToFloat(text::TrimView(table.cell(kColCapacity, row)));
        const auto flow = text::tryTextToFloat(text::TrimView(table.cell(kColDesignFlow, row)));
        if (capacity && flow) r.findings.push_back(calc::checkPipeCapacity(*capacity, *flow));
    }
    return r.findings;
}

std::vector<std::vector<calc::DesignFinding>> checkSegments(const SegmentTable& table) {
    std::vector<std::vector<calc::DesignFinding>> failed;
    failed.reserve(static_cast<std::size_t>(table.dataRowCount()));
    for (int row = 1; row < table.rowCount(); ++row) {
        std::vector<calc::DesignFinding> all = checkSegment(table, row);
        std::erase_if(all, [](const calc::DesignFinding& f) { return f.passed; });
        failed.push_back(std::move(all));
    }
    return failed;
}

std::vector<std::string> checkNotes(const SegmentTable& table) {
    std::vector<std::string> notes;
    bool pipeChecked = false;
    for (int row = 1; row < table.rowCount(); ++row) {
        const auto velocity = text::tryTextToFloat(text::TrimView(table.cell(kColVelocity, row)));
        const std::string& material = table.cell(kColMaterial, row);
        if (!velocity || isChannelText(material)) continue;
        pipeChecked = true;
        for (std::string& note : calc::checkPipeVelocity(text::Trim(material), *velocity).notes)
            if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(std::move(note));
    }
    if (pipeChecked) notes.emplace_back(calc::kMinDiameterSlopeNotChecked);
    return notes;
}

std::string findingsText(const std::vector<calc::DesignFinding>& findings) {
    std::string text;
    for (const auto& f : findings) {
        if (!text.empty()) text += "；";
        text += f.shortText();
    }
    return text;
}

}  // namespace pluvora::network
