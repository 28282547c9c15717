// Tables for the model tests: the pass's fixture formula (测试市, made-up coefficients) on a
// catalogue of plastic pipes large enough for the generated trees. Test fixture only.
#pragma once

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calc/CalcSession.h"
#include "core/network/PassFixture.h"
#include "network/NetworkTree.h"
#include "network/SwmmModel.h"

namespace swmmfixture {

inline const char* kPipe =
    "PipeName\tPipeType\tDiamter\tInnerDiamter\tPrefix\tCrudeRadio:REAL\n"
    "塑料管\t塑料管\t300|400|500|600|800|1000|1200|1500\t300|400|500|600|800|1000|1200|1500\tdn\t0.011\n";

inline std::string databaseBytes() {
    using namespace passfixture;
    static const std::string bytes = [] {
        using pluvora::dbbuild::parseTsv;
        auto path = pluvora::platform::createUniqueTempFile("swmm-fixture");
        pluvora::dbbuild::buildDatabase({parseTsv("storm", kStorm), parseTsv("autocity", kAutocity),
                                         parseTsv("substorm", kSubstorm), parseTsv("pipe", kPipe),
                                         parseTsv("Table_G", kTableG), parseTsv("options", kOptions)},
                                        path.string(), kPassword);
        std::string b = pluvora::platform::readFileBytes(path);
        std::filesystem::remove(path);
        return b;
    }();
    return bytes;
}

// A session in the detailed mode on 测试市 with the catalogue above; t1 10 min.
struct Session {
    std::filesystem::path folder = pluvora::platform::createUniqueTempFolder("swmm-fixture-program");
    pluvora::calc::CalcSession s{[] {
        auto db = std::make_unique<pluvora::database::FormulaDatabase>(databaseBytes(), passfixture::kPassword);
        db->open();
        return db;
    }()};
    Session() {
        s.setProgramFolder(folder);
        s.loadMaterials();
        s.setMode(pluvora::calc::CalcMode::OutdoorDetailed);
        s.selectCity("测试省", "测试市");
    }
    ~Session() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    double roughness(const std::string& material) { return s.catalogue().ReadMaterialRecord(material).roughness; }
};

struct Seg {
    std::string up, down;
    double length, areaHa, psi, slope, extraFlow = 0;
};

// A table of the segments (nodes set) with the ground elevations given by node.
inline pluvora::network::SegmentTable table(const std::vector<Seg>& segs,
                                            const std::vector<std::pair<std::string, double>>& ground, double P = 3) {
    using namespace pluvora::network;
    SegmentTable t;
    for (const Seg& s : segs) {
        SegmentInput in;
        in.length = s.length;
        in.area = s.areaHa;
        in.returnPeriod = P;
        in.runoffCoefficient = s.psi;
        in.material = "塑料管";
        in.slope = s.slope;
        in.additionalFlow = s.extraFlow;
        in.nodes = SegmentNodesInput{s.up, s.down, "", ""};
        t.writeSegmentRow(SegmentEditMode::Add, in);
    }
    for (const auto& [node, z] : ground) t.setGroundElevation(node, pluvora::text::FormatFixed(2, z));
    return t;
}

// A random tree of n segments draining to node "O": each new segment joins an existing node
// as its upstream branch; ground falls 0.3 m per segment toward the outlet from 30 m.
inline std::pair<std::vector<Seg>, std::vector<std::pair<std::string, double>>> randomTree(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> len(40, 150), area(0.05, 0.4), psi(0.4, 0.9);
    std::vector<Seg> segs;
    std::vector<std::string> nodes = {"O"};
    std::vector<int> depth = {0};
    std::vector<int> incoming = {0};
    for (int k = 1; k <= n; ++k) {
        // Join below a node that has fewer than three branches (the outlet takes one).
        int at;
        do {
            at = std::uniform_int_distribution<int>(0, static_cast<int>(nodes.size()) - 1)(rng);
        } while ((at == 0 && incoming[0] >= 1) || incoming[static_cast<std::size_t>(at)] >= 3);
        ++incoming[static_cast<std::size_t>(at)];
        const std::string name = "N" + std::to_string(k);
        segs.push_back({name, nodes[static_cast<std::size_t>(at)], len(rng), area(rng), psi(rng), 3.0});
        nodes.push_back(name);
        depth.push_back(depth[static_cast<std::size_t>(at)] + 1);
        incoming.push_back(0);
    }
    std::vector<std::pair<std::string, double>> ground;
    for (std::size_t i = 0; i < nodes.size(); ++i) ground.emplace_back(nodes[i], 30 + 0.3 * depth[i]);
    // Upstream segments first, as a designer enters them.
    std::reverse(segs.begin(), segs.end());
    return {segs, ground};
}

}  // namespace swmmfixture
