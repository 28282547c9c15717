// The grade line held against the SWMM 5 engine (built from /work/shared/swmm by the test
// build, run here as a program): a chain with a constant inflow at its head and a FIXED
// outfall stage, routed by the dynamic wave to a steady state, must give node heads within
// 3 cm of ours. Losses: a node's K is the entry loss coefficient of the conduit leaving it,
// the loss our line adds at that node (K·v²/2g with that conduit's velocity).
//
// The cases are subcritical: pressure flow under a tailwater above the crowns, the same
// with node losses, and a backwater curve from a tailwater between invert and crown. A
// tailwater below normal depth is left out: the engine draws the surface down towards
// critical depth at the outlet, where our line holds it at normal depth.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "network/GradeLine.h"
#include "network/NetworkTree.h"
#include <unistd.h>
#include "text/Number.h"

using namespace pluvora::network;
using pluvora::text::FormatFixed;
namespace fs = std::filesystem;

namespace {

struct Pipe {
    double length_m, inner_m, invUp, invDown;
};

struct ChainCase {
    const char* name;
    std::vector<Pipe> pipes;  // J1→J2→…→O
    double flow_m3s;
    double stage;
    std::vector<double> k;    // by upstream node of each pipe
};

std::string nodeName(std::size_t i, std::size_t count) { return i == count ? "O" : "J" + std::to_string(i + 1); }

SegmentTable tableOf(const ChainCase& c) {
    SegmentTable t;
    t.setRowCount(static_cast<int>(c.pipes.size()) + 1);
    for (std::size_t i = 0; i < c.pipes.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const Pipe& p = c.pipes[i];
        t.setSegmentNodes(r, nodeName(i, c.pipes.size()), nodeName(i + 1, c.pipes.size()));
        t.setCell(kColLength, r, FormatFixed(2, p.length_m));
        t.setCell(kColDesignFlow, r, FormatFixed(2, c.flow_m3s * 1000));
        t.setCell(kColMaterial, r, "混凝土管");
        t.setCell(kColDiameter, r, "d" + FormatFixed(0, p.inner_m * 1000));
        t.setCell(kColInner, r, FormatFixed(0, p.inner_m * 1000));
        t.setCell(kColUpInvert, r, FormatFixed(3, p.invUp));
        t.setCell(kColDownInvert, r, FormatFixed(3, p.invDown));
    }
    return t;
}

constexpr double kRoughness = 0.013;

// The engine's model of the chain: SI units (CMS), dynamic wave without inertial damping,
// a fixed 0.5 s step, three hours; junctions 5 m deep so that nothing floods.
std::string modelOf(const ChainCase& c) {
    const std::size_t n = c.pipes.size();
    std::string s = "[TITLE]\nchain\n[OPTIONS]\nFLOW_UNITS CMS\nFLOW_ROUTING DYNWAVE\nSTART_DATE 01/01/2020\n"
                    "START_TIME 00:00:00\nREPORT_START_DATE 01/01/2020\nREPORT_START_TIME 00:00:00\n"
                    "END_DATE 01/01/2020\nEND_TIME 03:00:00\nREPORT_STEP 00:10:00\nROUTING_STEP 0.5\n"
                    "VARIABLE_STEP 0\nINERTIAL_DAMPING NONE\nNORMAL_FLOW_LIMITED SLOPE\n[JUNCTIONS]\n";
    for (std::size_t i = 0; i < n; ++i) s += nodeName(i, n) + " " + FormatFixed(3, c.pipes[i].invUp) + " 5 0 0 0\n";
    s += "[OUTFALLS]\nO " + FormatFixed(3, c.pipes.back().invDown) + " FIXED " + FormatFixed(3, c.stage) + " NO\n";
    s += "[CONDUITS]\n";
    // Offsets: a conduit's end above its node's invert (the node lies at the invert of the
    // conduit leaving it; the outfall at the last conduit's end).
    for (std::size_t i = 0; i < n; ++i) {
        const double downNode = i + 1 < n ? c.pipes[i + 1].invUp : c.pipes[i].invDown;
        s += "C" + std::to_string(i + 1) + " " + nodeName(i, n) + " " + nodeName(i + 1, n) + " " +
             FormatFixed(2, c.pipes[i].length_m) + " 0.013 0 " + FormatFixed(3, c.pipes[i].invDown - downNode) + " 0 0\n";
    }
    s += "[XSECTIONS]\n";
    for (std::size_t i = 0; i < n; ++i)
        s += "C" + std::to_string(i + 1) + " CIRCULAR " + FormatFixed(3, c.pipes[i].inner_m) + " 0 0 0 1\n";
    s += "[LOSSES]\n";
    for (std::size_t i = 0; i < n; ++i) s += "C" + std::to_string(i + 1) + " " + FormatFixed(3, c.k[i]) + " 0 0 NO\n";
    s += "[DWF]\nJ1 FLOW " + FormatFixed(4, c.flow_m3s) + "\n[REPORT]\nNODES ALL\n";
    return s;
}

// The node heads of the last reported period of a binary results file, in node order
// (junctions as listed, then the outfall). The file ends with six 4-byte records: the
// positions of the names, of the object properties and of the results, the period count,
// the error code and the file's mark; the header's records 3..6 count subcatchments, nodes,
// links and pollutants; after the properties come the counts of subcatchment, node, link
// and system variables, each followed by their codes; a period is its date (8 bytes) and
// 4-byte values, a node's head its second value.
std::vector<double> lastHeads(const fs::path& out) {
    std::ifstream in(out, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto i32 = [&](std::size_t at) {
        std::int32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return static_cast<std::int64_t>(v);
    };
    auto f32 = [&](std::size_t at) {
        float v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return static_cast<double>(v);
    };
    if (b.size() < 64) return {};
    const std::size_t end = b.size() - 24;
    const std::int64_t objects = i32(end + 4), results = i32(end + 8), periods = i32(end + 12);
    const std::int64_t subcatchments = i32(12), nodes = i32(16), links = i32(20);
    std::int64_t at = objects + (subcatchments + 2) * 4 + (3 * nodes + 4) * 4 + (5 * links + 6) * 4;
    const std::int64_t subVars = i32(static_cast<std::size_t>(at));
    at += 4 + subVars * 4;
    const std::int64_t nodeVars = i32(static_cast<std::size_t>(at));
    at += 4 + nodeVars * 4;
    const std::int64_t linkVars = i32(static_cast<std::size_t>(at));
    at += 4 + linkVars * 4;
    const std::int64_t sysVars = i32(static_cast<std::size_t>(at));
    const std::int64_t perPeriod = 8 + (subcatchments * subVars + nodes * nodeVars + links * linkVars + sysVars) * 4;
    const std::int64_t base = results + (periods - 1) * perPeriod + 8 + subcatchments * subVars * 4;
    std::vector<double> heads;
    for (std::int64_t k = 0; k < nodes; ++k) heads.push_back(f32(static_cast<std::size_t>(base + (k * nodeVars + 1) * 4)));
    return heads;
}

TEST(GradeLineEngine, SteadyChainHeadsWithin3cm) {
    const std::string engine = PLUVORA_RUNSWMM;
    if (engine.empty() || !fs::exists(engine)) GTEST_SKIP() << "no SWMM engine in this build";

    const ChainCase cases[] = {
        // Tailwater 10.5 above every crown (outlet crown 10.2): pure friction, pressure flow.
        {"pressure", {{100, 0.5, 10.6, 10.3}, {100, 0.5, 10.3, 10.0}, {100, 0.5, 10.0, 9.7}}, 0.2, 10.5, {0, 0, 0}},
        // The same with node losses K 0.5 at J2 and J3 and 1.0 at J1.
        {"pressure with node losses", {{100, 0.5, 10.6, 10.3}, {100, 0.5, 10.3, 10.0}, {100, 0.5, 10.0, 9.7}}, 0.2, 10.5,
         {1.0, 0.5, 0.5}},
        // Pipe sizes growing downstream under a high tailwater, with losses.
        {"pressure, two sizes", {{80, 0.4, 10.5, 10.26}, {120, 0.6, 10.06, 9.7}}, 0.15, 10.9, {0.0, 0.4}},
        // Tailwater 10.2 between the outlet invert 9.7 and its crown 10.3 on flat pipes: a
        // backwater curve reaching up the chain (normal depth 0.396 m at 1‰).
        {"backwater", {{100, 0.6, 10.0, 9.9}, {100, 0.6, 9.9, 9.8}, {100, 0.6, 9.8, 9.7}}, 0.15, 10.2, {0, 0, 0}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        GradeLineRequest q;
        q.outfallLevelText = FormatFixed(3, c.stage);
        q.pipeRoughness = [](const std::string&) { return std::optional<double>(kRoughness); };
        for (std::size_t i = 0; i < c.pipes.size(); ++i) q.nodeLossTexts[nodeName(i, c.pipes.size())] = FormatFixed(3, c.k[i]);
        const GradeLineOutcome ours = computeGradeLine(tableOf(c), q);
        ASSERT_FALSE(ours.inputError);

        const fs::path dir = fs::temp_directory_path() / ("pluvora-hgl-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const fs::path inp = dir / "chain.inp", rpt = dir / "chain.rpt", out = dir / "chain.out";
        std::ofstream(inp) << modelOf(c);
        const std::string command = "\"" + engine + "\" \"" + inp.string() + "\" \"" + rpt.string() + "\" \"" +
                                    out.string() + "\" > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<double> heads = lastHeads(out);
        if (heads.size() == c.pipes.size() + 1) fs::remove_all(dir);
        ASSERT_EQ(heads.size(), c.pipes.size() + 1);
        for (std::size_t i = 0; i <= c.pipes.size(); ++i) {
            const std::string node = nodeName(i, c.pipes.size());
            const GradeLineNode* n = ours.node(node);
            ASSERT_TRUE(n && n->level_m) << node;
            EXPECT_NEAR(*n->level_m, heads[i], 0.03) << node << ": ours " << *n->level_m << ", engine " << heads[i];
            std::printf("  %-26s %-3s ours %.4f  engine %.4f  diff %+.4f\n", c.name, node.c_str(), *n->level_m, heads[i],
                        *n->level_m - heads[i]);
        }
    }
}

}  // namespace
