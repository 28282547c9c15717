// 模型校核: the designed network run through the SWMM 5 engine the user has, and what the
// engine says about each segment beside the rational design flow.
//
// The model is written (SwmmModel.h) to the chosen .inp file; the engine is started as
// "ENGINE MODEL.inp MODEL.rpt MODEL.out" with a time limit; its report is read
// (SwmmReport.h). The engine is the program of the settings (the key of the detailed mode),
// by default "runswmm" looked up on the search path.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "network/SwmmModel.h"
#include "network/SwmmReport.h"

namespace pluvora::network {

inline constexpr const char* kDefaultSwmmEngine = "runswmm";
inline constexpr const char* kSwmmCheckCaption = "模型校核";

struct SwmmCheckRequest {
    SwmmModelRequest model;
    std::filesystem::path modelFile;   // the .inp written; the .rpt and .out go beside it
    std::string engine = kDefaultSwmmEngine;  // empty: no engine configured
    std::chrono::milliseconds timeLimit{std::chrono::minutes(5)};
};

// One segment's line of the check.
struct SwmmCheckRow {
    int row = 0;
    std::string number;
    std::string upNode;
    double designFlow_ls = 0;       // rational, from the table
    double capacity_ls = 0;         // full-pipe capacity, from the table
    bool inReport = false;          // the engine reported the conduit
    double peakFlow_ls = 0;         // dynamic peak
    std::optional<double> peakOverFull;  // peak / the engine's full-flow capacity
    double hoursSurcharged = 0;     // conduit full at both ends
    double nodeHoursSurcharged = 0; // at the segment's upstream node
    double nodeFloodVolume_m3 = 0;  // at the segment's upstream node
};

struct SwmmCheckOutcome {
    std::string failure;            // non-empty: the check could not be made; the text says why
    int failedRow = 0;              // the data row a refused model names
    SwmmModelOutcome model;
    SwmmReport report;
    std::string engineOutput;       // what the engine printed
    std::filesystem::path reportFile;
    std::vector<SwmmCheckRow> rows; // in the network's order
    bool ok() const { return failure.empty(); }
};

// Writes the model, runs the engine and reads its report. Nothing is written for a model
// that is refused. Failures (no engine configured, the engine not found, timed out, its
// ERROR lines, no report) come back in `failure` with the engine's own words.
SwmmCheckOutcome runSwmmCheck(const SwmmCheckRequest& request);

// The per-segment rows from a model and its report (no engine involved).
std::vector<SwmmCheckRow> swmmCheckRows(const SwmmModelOutcome& model, const SwmmReport& report);

// The check as text, tab-separated: a heading line, the column line, one line per segment,
// then the continuity errors, the notes and the engine's warnings.
std::string swmmCheckText(const SwmmCheckOutcome& outcome);

// The column captions of the per-segment lines.
const std::vector<std::string>& swmmCheckColumns();

}  // namespace pluvora::network
