// The pipe optimisation tool "雨水管优化计算": for one rain-water pipe running full, the
// smallest diameter of a material that carries a flow at a known slope, or the smallest
// slope at which a known diameter carries it. The window binds its controls to these
// functions; the command-line commands pipe-size and pipe-slope run the same computation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calc/PipeCatalogue.h"
#include "calc/UnitCommon.h"
#include "tools/ToolInput.h"

namespace pluvora::tools {

// ---- Opening: the values taken from the main calculation ------------------------------

struct PipeToolStart {
    std::vector<std::string> materials;  // the main window's material list
    int selected = -1;                   // its selected position (-1: none)
    std::string slopeText;               // the main window's slope edit
    double flowLs = 0;                   // the per-pipe flow of the last calculation, L/s
};

struct PipeToolSetup {
    std::vector<std::string> materials;  // without the two channel entries
    int selected = -1;                   // the first entry when the main selection is gone
    std::string slopeText;
    std::string flowText;                // the flow rounded half up to 2 decimals, general number text
};

// The material list loses its last two entries when the last one is "梯形明沟" (the
// channel entries of the outdoor modes); a selection that was one of them falls back to
// the first entry.
PipeToolSetup pipeToolSetup(const PipeToolStart& start);

// ---- The diameter list -----------------------------------------------------------------

// One entry per nominal diameter in list order: the prefix followed by the diameter's
// text as stored ("dn" + "110.0" gives "dn110.0").
std::vector<std::string> diameterEntries(const calc::MaterialTexts& material);

// ---- The computation -------------------------------------------------------------------

enum class PipeToolMode { SlopeKnown, DiameterKnown };
enum class PipeToolField { Flow, Slope };

inline constexpr const char* kFlowLabel = "[雨水流量]";
inline constexpr const char* kSlopeLabel = "[管道坡度]";
inline constexpr const char* kNoDiameterMessage = "坡度太小，没有相应的管径，请增大坡度或选择其它管道材质";
inline constexpr const char* kVelocityLimitMessage = "管径太小，超出流速限制：金属管10m/s;非金属管5m/s";

struct PipeToolRequest {
    std::string flowText = "10";
    FlowUnit flowUnit = FlowUnit::Ls;
    bool byInnerDiameter = true;  // "按内径计算"
    PipeToolMode mode = PipeToolMode::SlopeKnown;
    std::string slopeText = "10";               // ‰
    std::optional<std::string> diameterEntry;  // the selected diameter entry; none selected
};

enum class PipeToolStatus {
    Nothing,     // diameter known without a selected diameter: nothing happens
    InputError,  // balloon at errorField with balloonText; no answer changes
    Answer,      // answer (and the diameter entry or the slope text) to show
    NotFound,    // message box: caption "出错", error icon, text message
    Failed,      // an error (the diameter entry or the material cannot be read): message
};

struct PipeToolOutcome {
    PipeToolStatus status = PipeToolStatus::Nothing;
    std::optional<PipeToolField> errorField;
    std::string balloonText;
    std::string answer;         // the label text
    std::string diameterEntry;  // slope known: prefix + general number text of the diameter found
    std::string slopeText;      // diameter known: the slope found, 2 decimals
    std::string message;        // NotFound and Failed
    calc::PipeSearchResult search;
    FlowValues required;  // the flow asked for
    FlowValues capacity;  // what the pipe found carries
};

// Runs the search the request asks for over the material `read` returns (read once, as
// the searches read it: a material that cannot be read is a search that finds nothing).
PipeToolOutcome computePipeTool(const PipeToolRequest& request, const calc::MaterialReader& read);

}  // namespace pluvora::tools
