// The pass over the segment table: preliminary calculation (初算: slopes fixed, pipe
// diameters chosen, channel depths found) or re-calculation (复算: diameters or depths and
// slopes fixed, velocities and capacities checked), chosen by TAllData::A_是复算.
//
// For each segment from upstream to downstream: area passed on (ha), area-weighted runoff
// coefficient, concentration time t = t1 + the flow times of the segments above (each from
// its own velocity), storm intensity q and rain flow from the main calculation with the
// segment's own P, t, F and ψ, design flow Q = ψavg·q·(A + T) + Qa (L/s), then the pipe or
// channel hydraulics (Manning, full pipe). Every value is read back from the cell text as
// written, so later steps work with the rounded texts of earlier ones.
//
// Networks (a table whose nodes were edited, see SegmentTable): the same steps over the
// segments in the order of buildSegmentGraph (NetworkTree.h), upstream before downstream.
// A segment's passed area is the sum of own + passed area of every segment ending at its
// upstream node; its concentration time t1 for a head segment, otherwise the largest
// (concentration time + flow time) of those segments; its average runoff coefficient is
// weighted over all upstream area. Additional flow (附加流量) has one meaning in every
// table: the flow from outside that this segment carries, as the user worked it out, so a
// segment's design flow adds its own cell only and rows below repeat it where it goes on
// (naming a chain's manholes changes no result). The total area sums the
// outlets. A network that is no forest is refused with NetworkError before anything is
// written. Inverts: CalcInverts (NetworkTree.h) after the pass.
//
// Units: lengths m, areas ha in the table (m² in TAllData), times min, q L/(s·ha), flows
// L/s in the table, slopes ‰ (a ratio for channels), diameters mm, velocities m/s.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "calc/MaterialRecord.h"
#include "calc/TAllData.h"
#include "network/SegmentTable.h"

namespace pluvora::calc {
class CalcSession;
}

namespace pluvora::network {

// A pass that stopped at a segment; what() is the message (caption "错误"), naming the
// segment. The rows above keep their new results, the failing row what the pass had
// written into it, the rows below their former contents; the totals are written. Every row
// the pass did not finish (the failing one and those below) has its velocity and capacity
// emptied: an earlier pass's values there belong to other flows, and a row without a
// velocity is not checked (SegmentChecks.h).
class DetailPassError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the pass needs besides the table and the record.
struct DetailPassServices {
    // The main window's default slope field (EditHengGuanPoDu), for empty slope cells.
    std::string defaultSlopeText;
    // The main calculation for one segment: from A_重现期, A_降雨历时, A_汇水面积 and
    // A_综合径流系数 sets A_暴雨强度_LSha, A_总雨水流量_ls and A_总雨水流量_m3s. Throws
    // DetailPassError with the text to show when it cannot.
    std::function<void(TAllData&)> mainCalc;
    // The pipe catalogue's material record of a name.
    std::function<MaterialRecord(const std::string&)> readMaterial;
};

// The pass on explicit services. Stops without a message on the empty table.
void CalcDetailSegments(SegmentTable& table, TAllData& data, const DetailPassServices& services);

// The pass as the main window runs it: the session's record (A_是复算 set by the caller),
// its current request (useRequest, in the detailed mode) recalculated once per segment,
// its default slope field, t1 field and pipe catalogue.
void CalcDetailSegments(SegmentTable& table, calc::CalcSession& session);

}  // namespace pluvora::network
