// The model check as the window and the command line run it: the design storm of the city
// (calc/DesignStorm.h) from the texts the user typed, the model of the computed table under
// that storm, and the engine's run (SwmmCheck.h).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "network/SwmmCheck.h"

namespace pluvora::calc {
class CalcSession;
}

namespace pluvora::network {

struct SwmmStormCheckRequest {
    std::string province, city;
    std::string returnPeriodText = "3";  // P, years
    std::string durationText = "120";    // T, min
    std::string stepText = "5";          // Δt, min
    std::string peakText;                // r; empty: the city's published one
    std::string outfallLevelText;        // m; empty: free outfalls
    SwmmSurfaceSettings surface;
    std::filesystem::path modelFile;
    bool run = true;                     // false: write the model only
    std::string engine = kDefaultSwmmEngine;
    std::chrono::milliseconds timeLimit{std::chrono::minutes(5)};
    // Manning's n of a pipe material; empty: the session's pipe catalogue.
    std::function<std::optional<double>(const std::string&)> pipeRoughness;
};

struct SwmmStormCheckOutcome {
    // An input that cannot be used: the field ("重现期P", "降雨历时", "时间步长", "雨峰系数",
    // "出水口水位") and the message.
    std::optional<std::pair<std::string, std::string>> inputError;
    std::string stormFailure;   // the design storm could not be built
    std::string title;          // "北京 北京 P=3a T=120min Δt=5min r=0.4"
    SwmmRain rain;
    SwmmCheckOutcome check;     // the model, the run and the rows
    std::string failure() const {
        if (inputError) return inputError->second;
        if (!stormFailure.empty()) return stormFailure;
        return check.failure;
    }
    bool ok() const { return failure().empty(); }
};

// The table must be computed, with inverts. The session gives the formulas (its current
// state is left as it was by the storm) and, unless the request has one, the roughness.
SwmmStormCheckOutcome checkWithDesignStorm(calc::CalcSession& session, const SegmentTable& table,
                                           const SwmmStormCheckRequest& request);

}  // namespace pluvora::network
