// Design checks "规范校核" of the detailed calculation: each computed segment of the segment
// table held against the limits of calc/DesignChecks.h, read back from the texts of its
// cells (the velocity as the table shows it). The checks are warnings: the table is only
// read.
//
// Per segment:
//   - pipe (column 13 a pipe material): the full-pipe velocity (column 17) against the
//     minimum for rain-water pipes and the maximum for the material's class (metal /
//     non-metal; a material of neither class is not held against a maximum), and its
//     full-pipe capacity (column 18) against the design flow (column 12): a pipe designed
//     full that carries less than its flow (a 复算 at too small a slope or diameter) fails;
//   - open channel (column 13 "矩形明沟 …" / "梯形明沟 …"): the velocity against the minimum
//     for open channels.
// A segment without a velocity (not calculated yet, or its calculation stopped) is not
// checked. The minimum diameter and slope of GB 50014-2021 table 5.2.10 are not checked
// (calc/DesignChecks.cpp says why); checkNotes() says so for the section.
//
// Typical use (the grid and the workbook mark the rows whose list is not empty):
//   auto failed = network::checkSegments(table);
//   for (std::size_t i = 0; i < failed.size(); ++i)
//       if (!failed[i].empty()) markRow(int(i) + 1, network::findingsText(failed[i]));
#pragma once

#include <string>
#include <vector>

#include "calc/DesignChecks.h"
#include "network/SegmentTable.h"

namespace pluvora::network {

// Every check of data row `row` (1-based), passed or not; empty when the row has no
// velocity.
std::vector<calc::DesignFinding> checkSegment(const SegmentTable& table, int row);

// The failed checks of every data row: element i belongs to data row i + 1, and the list
// has one element per data row.
std::vector<std::vector<calc::DesignFinding>> checkSegments(const SegmentTable& table);

// What the checks of the table leave out, as notes for the check section: a pipe material of
// neither class (its maximum velocity is not checked), once per material in row order, and
// then, when at least one pipe segment is checked, that the minimum diameter and slope are
// not (calc::kMinDiameterSlopeNotChecked). Rows without a velocity and channels add none.
std::vector<std::string> checkNotes(const SegmentTable& table);

// The short texts of findings joined with "；", e.g.
// "雨水管道满流流速0.62m/s，应≥0.75m/s（GB 50014-2021 第5.2.7条第2款）".
std::string findingsText(const std::vector<calc::DesignFinding>& findings);

}  // namespace pluvora::network
