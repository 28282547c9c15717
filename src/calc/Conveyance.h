// Conveyance sizing and the flow report of the estimate modes 1 to 3.
//
// Mode 1 (屋面单斗重力流): riser from the riser table, discharge pipe full (fill 1.0).
// Mode 2 (屋面多斗重力流): hanging pipe at fill 0.8, riser, discharge pipe full.
// Mode 3 (室外估算): outdoor pipe full, or an open channel for "矩形明沟"/"梯形明沟".
// Every pipe takes the flow of one pipe and the selected material; the first catalogue
// diameter that carries the flow is the answer (no velocity limit).
// Slopes in ‰, diameters mm, flows L/s or m³/s, channel sizes m.
//
// sizeConveyance computes, applyConveyance writes the result into the calculation record,
// and appendConveyanceReport turns the record into the report's parameter, flow and
// sizing sections.
#pragma once

#include <optional>
#include <string>

#include "calc/ModeDefaults.h"
#include "calc/PipeCatalogue.h"
#include "calc/TAllData.h"
#include "calc/UnitCommon.h"
#include "text/Text.h"

namespace pluvora::calc {

// What the sizing reads.
struct ConveyanceInput {
    CalcMode mode = CalcMode::RoofSingle;
    std::string material;
    bool byInnerDiameter = true;
    double pipeFlow_ls = 0;    // the flow of one pipe or channel
    double pipeFlow_m3s = 0;
    double dischargeSlope_permille = 0;  // discharge or outdoor pipe, or the channel
    double hangingSlope_permille = 0;    // mode 2
    double channelWidth_m = 0;
    double channelRoughness = 0;
    double channelSideSlope = 0;
    // What a pipe search starts from: a failed search leaves the last diameter it tried,
    // one that could not read the material leaves these.
    PipeSearchResult dischargeStart;
    PipeSearchResult hangingStart;
};

// One pipe's sizing: the search's fields and whether it carried the flow.
struct PipeSizing {
    bool carried = false;
    PipeSearchResult found;
    double capacity_ls = 0;   // set when carried
    double capacity_m3h = 0;
};

struct ConveyanceSizing {
    bool channel = false;
    std::optional<RiserSize> riser;         // roof modes: the riser found, if any
    PipeSizing discharge;                   // discharge or outdoor pipe
    bool channelFound = false;              // the depth search's success
    ChannelDepth channelDepth;
    std::optional<PipeSizing> hanging;      // mode 2
};

// Sizes the riser, pipes or channel. Database errors of the riser look-up propagate; a
// material that cannot be read makes every pipe search fail.
ConveyanceSizing sizeConveyance(const ConveyanceInput& in, PipeCatalogue& catalogue);

// The sizing's input as the record holds it for a mode.
ConveyanceInput conveyanceInputOf(const TAllData& record, CalcMode mode);

// Writes the sizing into the record (the channel's success also into A_横管状态).
void applyConveyance(TAllData& record, const ConveyanceSizing& sizing, CalcMode mode);

// The parameter block, the flow section and the sizing sections of the record (CR LF).
void appendConveyanceReport(std::string& report, const TAllData& record, CalcMode mode,
                            const text::TextWidthFunction& measure);

}  // namespace pluvora::calc
