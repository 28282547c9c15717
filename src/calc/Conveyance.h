// Conveyance sizing and the flow report of the estimate modes 1 to 3.
//
// Mode 1 (屋面单斗重力流): riser from the riser table, discharge pipe full (fill 1.0).
// Mode 2 (屋面多斗重力流): hanging pipe at fill 0.8, riser, discharge pipe full.
// Mode 3 (室外估算): outdoor pipe full, or an open channel for "矩形明沟"/"梯形明沟".
// Every pipe takes the flow of one pipe (A_雨水流量_*) and the selected material; the
// first catalogue diameter that carries the flow is the answer (no velocity limit).
// Slopes in ‰, diameters mm, flows L/s or m³/s, channel sizes m.
#pragma once

namespace pluvora::calc {

class CalcSession;

// Sizes the riser, pipes or channel into TAllData and appends the parameter block, the
// flow section and the sizing sections to the report (CR LF lines). The channel section
// follows the depth search's own success flag, which is also stored in A_横管状态.
// Database errors of the riser look-up propagate.
void SizeConveyance(CalcSession& s);

}  // namespace pluvora::calc
