// The whole network pass on any data file: the reader, the graph of the segments, the
// detailed pass (a fixed storm formula and pipe catalogue of this target, no database),
// the inverts and the profile from every head node. Refusals are the product's own
// exceptions; anything else, a crash or undefined behaviour is a finding. A computed
// profile must hold one node more than segments, each segment's ends the table's nodes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>

#include "FuzzInput.h"
#include "calc/TAllData.h"
#include "network/DetailFile.h"
#include "network/NetworkPass.h"
#include "network/NetworkTree.h"

namespace net = pluvora::network;

namespace {

// A storm formula of this target only (its coefficients are the fixture's of the tests,
// not data): q = 2011·(1 + 0.811·lg P) / (t + 8)^0.711 L/(s·ha).
void mainCalc(TAllData& d) {
    d.A_暴雨强度_LSha = 0;
    d.A_总雨水流量_ls = 0;
    d.A_总雨水流量_m3s = 0;
    if (!(d.A_重现期 > 0) || !(d.A_降雨历时 >= 0)) throw net::DetailPassError("重现期或降雨历时无效");
    const double q = 2011 * (1 + 0.811 * std::log10(d.A_重现期)) / std::pow(d.A_降雨历时 + 8, 0.711);
    if (!(q > 0) || !std::isfinite(q)) throw net::DetailPassError("没有暴雨强度");
    d.A_暴雨强度_LSha = q;
    d.A_总雨水流量_ls = q * d.A_综合径流系数 * d.A_汇水面积 / 10000;
    d.A_总雨水流量_m3s = d.A_总雨水流量_ls / 1000;
}

// The pipe catalogue of the tests' fixture (test sizes, not data).
MaterialRecord material(const std::string& name) {
    MaterialRecord r;
    r.name = name;
    if (name == "塑料管") {
        r.nominalDiameters = {200, 300, 400, 500};
        r.innerDiameters = {190, 285, 380, 475};
        r.prefix = "dn";
        r.roughness = 0.009;
        r.pipeType = "塑料管";
    } else if (name == "钢管") {
        r.nominalDiameters = {108, 159, 219};
        r.innerDiameters = {100, 150, 207};
        r.prefix = "D";
        r.roughness = 0.012;
        r.pipeType = "钢管";
    }
    return r;  // any other name: a material without sizes
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    net::SegmentTable table;
    try {
        net::loadDetailBytes(fuzz::bytes(data, size), table);
    } catch (const net::DetailFileError&) {
        return 0;
    }
    if (table.isEmpty()) return 0;

    TAllData record;
    record.A_地面集水时间t1 = 10;
    net::DetailPassServices services;
    services.defaultSlopeText = "3.0";
    services.mainCalc = mainCalc;
    services.readMaterial = material;
    try {
        net::CalcDetailSegments(table, record, services);
    } catch (const net::DetailPassError&) {  // a network that is no forest too (NetworkError)
        return 0;
    }
    try {
        net::CalcInverts(table, net::InvertSettings{});
    } catch (const net::NetworkError&) {
        return 0;
    }
    // The profile from every node that starts a segment and ends none.
    std::set<std::string> starts, ends;
    for (int r = 1; r < table.rowCount(); ++r) {
        const auto nodes = table.segmentNodes(r);
        starts.insert(nodes.upstream);
        ends.insert(nodes.downstream);
    }
    for (const std::string& head : starts) {
        if (ends.count(head)) continue;
        net::Profile p;
        try {
            p = net::profileFrom(table, head);
        } catch (const net::NetworkError&) {
            return 0;
        } catch (const std::invalid_argument&) {
            continue;  // a name that trims to another node's, or to nothing
        }
        if (p.nodes.size() != p.segments.size() + 1) std::abort();
        for (const auto& s : p.segments)
            if (s.row < 1 || s.row >= table.rowCount()) std::abort();
    }
    return 0;
}
