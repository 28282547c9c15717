#include "network/SwmmReport.h"

#include <functional>

#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {
namespace {

enum class Table { None, RunoffContinuity, RoutingContinuity, LinkFlow, ConduitSurcharge, NodeSurcharge, NodeFlooding };

Table tableOfHeading(std::string_view heading) {
    auto starts = [&](std::string_view s) { return heading.substr(0, s.size()) == s; };
    if (starts("Runoff Quantity Continuity")) return Table::RunoffContinuity;
    if (starts("Flow Routing Continuity")) return Table::RoutingContinuity;
    if (starts("Link Flow Summary")) return Table::LinkFlow;
    if (starts("Conduit Surcharge Summary")) return Table::ConduitSurcharge;
    if (starts("Node Surcharge Summary")) return Table::NodeSurcharge;
    if (starts("Node Flooding Summary")) return Table::NodeFlooding;
    return Table::None;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && text::IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !text::IsBlank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<double> wordNumber(const std::vector<std::string_view>& w, std::size_t i) {
    if (i >= w.size()) return std::nullopt;
    return text::tryTextToFloat(w[i]);
}

// The lines of stars above and below a heading (the continuity tables write their column
// captions on the same lines).
bool starLine(std::string_view trimmed) { return trimmed.substr(0, 3) == "***"; }

}  // namespace

SwmmReport parseSwmmReport(std::string_view textView) {
    SwmmReport report;
    Table table = Table::None;
    bool afterStars = false;   // the next text line is a heading
    bool inHeading = false;    // the next star line closes the heading
    bool errorOpen = false;  // the line after an ERROR line belongs to it
    std::size_t pos = 0;
    while (pos <= textView.size()) {
        std::size_t end = textView.find('\n', pos);
        if (end == std::string_view::npos) end = textView.size();
        std::string_view line = textView.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view trimmed = text::TrimView(line);

        if (errorOpen) {
            errorOpen = false;
            if (!trimmed.empty() && trimmed.substr(0, 5) != "ERROR") {
                report.errors.back() += "\n" + std::string(trimmed);
                continue;
            }
        }
        if (trimmed.substr(0, 5) == "ERROR") {
            report.errors.emplace_back(trimmed);
            errorOpen = true;
            continue;
        }
        if (trimmed.substr(0, 7) == "WARNING") {
            report.warnings.emplace_back(trimmed);
            continue;
        }
        if (starLine(trimmed)) {
            afterStars = !inHeading;
            inHeading = false;
            continue;
        }
        if (afterStars && !trimmed.empty()) {
            afterStars = false;
            inHeading = true;
            table = tableOfHeading(trimmed);
            if (table == Table::LinkFlow) report.hasLinkTable = true;
            continue;
        }
        if (table == Table::None || trimmed.empty()) continue;

        if (table == Table::RunoffContinuity || table == Table::RoutingContinuity) {
            if (trimmed.substr(0, 16) != "Continuity Error") continue;
            const auto w = words(trimmed);
            if (auto v = wordNumber(w, w.size() - 1)) {
                (table == Table::RunoffContinuity ? report.runoffContinuityError_pct
                                                  : report.routingContinuityError_pct) = *v;
            }
            table = Table::None;
            continue;
        }
        const auto w = words(trimmed);
        if (w.size() < 2) continue;
        const std::string name(w[0]);
        switch (table) {
        case Table::LinkFlow: {
            // name type flow day hh:mm [velocity full-flow full-depth]
            const auto flow = wordNumber(w, 2);
            if (!flow || !wordNumber(w, 3)) break;
            SwmmLinkResult& link = report.links[name];
            link.peakFlow_ls = *flow;
            if (w.size() >= 8) {
                link.peakOverFullFlow = wordNumber(w, 6);
                link.peakOverFullDepth = wordNumber(w, 7);
            } else if (w.size() == 7) {
                link.peakOverFullDepth = wordNumber(w, 6);
            }
            break;
        }
        case Table::ConduitSurcharge: {
            double v[5];
            bool ok = w.size() >= 6;
            for (std::size_t i = 0; ok && i < 5; ++i) {
                const auto x = wordNumber(w, i + 1);
                ok = x.has_value();
                if (ok) v[i] = *x;
            }
            if (!ok) break;
            SwmmLinkResult& link = report.links[name];
            link.hoursFullBothEnds = v[0];
            link.hoursFullUpstream = v[1];
            link.hoursFullDownstream = v[2];
            link.hoursAboveFullNormalFlow = v[3];
            link.hoursCapacityLimited = v[4];
            break;
        }
        case Table::NodeSurcharge: {
            // name type hours height depth
            const auto hours = wordNumber(w, 2);
            const auto height = wordNumber(w, 3);
            if (!hours || !height) break;
            SwmmNodeResult& node = report.nodes[name];
            node.hoursSurcharged = *hours;
            node.maxHeightAboveCrown_m = *height;
            break;
        }
        case Table::NodeFlooding: {
            // name hours rate day hh:mm volume [ponded]
            const auto hours = wordNumber(w, 1);
            const auto rate = wordNumber(w, 2);
            const auto volume = wordNumber(w, 5);
            if (!hours || !rate || !volume) break;
            SwmmNodeResult& node = report.nodes[name];
            node.hoursFlooded = *hours;
            node.maxFloodRate_ls = *rate;
            node.floodVolume_1e6L = *volume;
            break;
        }
        default: break;
        }
    }
    return report;
}

}  // namespace pluvora::network
