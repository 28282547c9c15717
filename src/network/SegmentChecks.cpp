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

std::string findingsText(const std::vector<calc::DesignFinding>& findings) {
    std::string text;
    for (const auto& f : findings) {
        if (!text.empty()) text += "；";
        text += f.shortText();
    }
    return text;
}

}  // namespace pluvora::network
