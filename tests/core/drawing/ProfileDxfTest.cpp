// The profile drawing, read back with ezdxf (check_profile_dxf.py): audit, layers, the
// table band's texts, the coordinates at the scales set, what is missing, the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "drawing/ProfileDxf.h"
#include "platform/FileIo.h"

using namespace pluvora::drawing;
using pluvora::network::Profile;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Runs the ezdxf check of a drawing; "ok" when every expectation holds.
std::string checkDrawing(const fs::path& dxf, const Json& expectations) {
    const fs::path json = fs::path(dxf).replace_extension(".json");
    std::ofstream(json) << expectations.dump();
    // The distribution's interpreter carries python3-ezdxf; one earlier on PATH may not.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string cmd = python + " " + quote(std::string(PLUVORA_SOURCE_DIR) + "/tests/core/drawing/check_profile_dxf.py") +
                            " " + quote(dxf.string()) + " " + quote(json.string()) + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "cannot run python3";
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    if (status != 0 && out == "ok") out = "exit status " + std::to_string(status);
    return out;
}

class ProfileDxf : public ::testing::Test {
protected:
    void SetUp() override { dir_ = pluvora::platform::createUniqueTempFolder("dxftest"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Three manholes A, B, C; two pipes, the second larger with a drop at B (crowns aligned).
//   A: chainage 0,   ground 20.500     A-B: 50 m, dn300 (0.300), 2.0‰: 19.500 → 19.400
//   B: chainage 50,  ground 20.300     B-C: 70 m, dn400 (0.400), 1.5‰: 19.300 → 19.195
//   C: chainage 120, ground 20.100     (19.300 + 0.400 = 19.400 + 0.300: crowns level; drop 0.100)
// Every elevation plus `shift` metres.
ProfileDrawingRequest threeManholes(double shift = 0) {
    ProfileDrawingRequest r;
    Profile& p = r.profile;
    p.nodes = {{"A", 0, 20.5 + shift}, {"B", 50, 20.3 + shift}, {"C", 120, 20.1 + shift}};
    p.segments.resize(2);
    p.segments[0] = {1, "A-B", 50, "dn300", 0.3, 2.0, 19.5 + shift, 19.4 + shift};
    p.segments[1] = {2, "B-C", 70, "dn400", 0.4, 1.5, 19.3 + shift, 19.195 + shift};
    r.materials = {"钢筋混凝土管", "塑料管"};
    r.waterLevels_m = {19.65 + shift, 19.56 + shift, 19.42 + shift};
    return r;
}

// The expectations of threeManholes, computed by hand above.
Json expectedThreeManholes(int h, int v, double shift, const Json& rowsOfElevations) {
    auto z = [&](double value) { return value + shift; };
    Json e;
    e["h"] = h;
    e["v"] = v;
    e["rows"] = rowsOfElevations;
    e["rows"]["管径(mm)/材质"] = {"dn300", "钢筋混凝土管", "dn400", "塑料管"};
    e["rows"]["坡度(‰)"] = {"2.0", "1.5"};
    e["rows"]["管长(m)"] = {"50.00", "70.00"};
    e["rows"]["检查井编号"] = {"A", "B", "C"};
    e["rows"]["桩号"] = {"0+000.000", "0+050.000", "0+120.000"};
    e["ground"] = {{0, z(20.5)}, {50, z(20.3)}, {120, z(20.1)}};
    // Inverts, then crowns (invert + diameter).
    e["pipes"] = {{{0, z(19.5)}, {50, z(19.4)}},
                  {{0, z(19.8)}, {50, z(19.7)}},
                  {{50, z(19.3)}, {120, z(19.195)}},
                  {{50, z(19.7)}, {120, z(19.595)}}};
    // From the lowest invert at the node to the ground.
    e["manholes"] = {{0, z(19.5), z(20.5)}, {50, z(19.3), z(20.3)}, {120, z(19.195), z(20.1)}};
    e["names"] = {"A", "B", "C"};
    e["grade"] = {{0, z(19.65)}, {50, z(19.56)}, {120, z(19.42)}};
    e["notes"] = {"排水管道纵断面图", "跌水0.100m",
                  "横向比例 1:" + std::to_string(h) + "    竖向比例 1:" + std::to_string(v)};
    return e;
}

TEST_F(ProfileDxf, ReadBackByEzdxfAtEveryScale) {
    // Elevation rows by hand: depth = ground − invert; at B two texts each (19.400 in, 19.300 out).
    const Json rows = {{"设计地面标高(m)", {"20.500", "20.300", "20.100"}},
                       {"管内底标高(m)", {"19.500", "19.400", "19.300", "19.195"}},
                       {"埋深(m)", {"1.000", "0.900", "1.000", "0.905"}}};
    // Every elevation 10 m higher: the elevation texts 10 higher, everything else alike.
    const Json rowsShifted = {{"设计地面标高(m)", {"30.500", "30.300", "30.100"}},
                              {"管内底标高(m)", {"29.500", "29.400", "29.300", "29.195"}},
                              {"埋深(m)", {"1.000", "0.900", "1.000", "0.905"}}};
    struct Case {
        int h, v;
        double shift;
        const Json& rows;
    };
    const Case cases[] = {
        {1000, 100, 0, rows},         // the defaults
        {500, 50, 0, rows},           // other scales: 100 m is 200 mm, 1 m is 20 mm
        {kMinScale, kMaxScale, 0, rows},  // both limits
        {1000, 100, 10, rowsShifted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v) + " shift " + std::to_string(c.shift));
        ProfileDrawingRequest r = threeManholes(c.shift);
        r.horizontalScale = c.h;
        r.verticalScale = c.v;
        const fs::path out = dir_ / "p.dxf";
        EXPECT_TRUE(writeProfileDxf(out, r).empty());
        EXPECT_EQ(checkDrawing(out, expectedThreeManholes(c.h, c.v, c.shift, c.rows)), "ok");
    }
}

TEST_F(ProfileDxf, ChineseInTheDrawingsCodePage) {
    ProfileDrawingRequest r = threeManholes();
    r.profile.nodes[2].name = "C한";  // Hangul, which GBK lacks
    const std::string dxf = drawProfile(r).dxf;
    EXPECT_NE(dxf.find("AC1015"), std::string::npos);
    EXPECT_NE(dxf.find("ANSI_936"), std::string::npos);
    // 地面线 in GBK: B5D8 C3E6 CFDF.
    EXPECT_NE(dxf.find("\xB5\xD8\xC3\xE6\xCF\xDF"), std::string::npos);
    EXPECT_EQ(dxf.find("地面线"), std::string::npos);  // no UTF-8
    // 한 is U+D55C.
    EXPECT_NE(dxf.find("C\\U+D55C"), std::string::npos);
}

TEST_F(ProfileDxf, WithoutElevationsDrawsWhatItHasAndSaysWhatIsMissing) {
    ProfileDrawingRequest r = threeManholes();
    for (auto& n : r.profile.nodes) n.ground_m.reset();
    r.profile.nodes[1].ground_m = 20.3;  // B alone has a ground elevation: no ground line
    r.profile.segments[1].upInvert_m.reset();
    r.profile.segments[1].downInvert_m.reset();
    r.waterLevels_m.clear();
    const fs::path out = dir_ / "missing.dxf";
    const std::vector<std::string> missing = writeProfileDxf(out, r);
    const std::vector<std::string> expected = {"节点\"A\"没有地面标高", "节点\"C\"没有地面标高", "管段B-C没有管内底标高"};
    EXPECT_EQ(missing, expected);
    Json e;
    e["rows"] = {{"设计地面标高(m)", {"20.300"}},
                 // A: 19.500 (A-B), B: 19.400 (the incoming A-B only), C: nothing
                 {"管内底标高(m)", {"19.500", "19.400"}},
                 {"埋深(m)", {"0.900"}},
                 {"检查井编号", {"A", "B", "C"}},
                 {"桩号", {"0+000.000", "0+050.000", "0+120.000"}}};
    e["ground"] = Json::array();
    e["pipes"] = {{{0, 19.5}, {50, 19.4}}, {{0, 19.8}, {50, 19.7}}};
    // A: ground unknown, up to the crown 19.800; B: 19.400 to the ground 20.300; C: none.
    e["manholes"] = {{0, 19.5, 19.8}, {50, 19.4, 20.3}};
    e["names"] = {"A", "B", "C"};
    e["grade"] = Json::array();
    e["notes"] = {"注：节点\"A\"没有地面标高", "注：管段B-C没有管内底标高"};
    EXPECT_EQ(checkDrawing(out, e), "ok");
}

TEST_F(ProfileDxf, AGradeLineWithAGapNamesTheNode) {
    ProfileDrawingRequest r = threeManholes();
    r.waterLevels_m = {19.65, std::nullopt, 19.42};
    EXPECT_EQ(drawProfile(r).missing, std::vector<std::string>{"节点\"B\"没有水位"});
    r.waterLevels_m = {19.65, 19.56};  // shorter than the path
    EXPECT_EQ(drawProfile(r).missing, std::vector<std::string>{"节点\"C\"没有水位"});
}

TEST(ProfileDxfText, WaterLevelsOfThePathFromTheGradeLine) {
    // The grade line lists every node of the table in its own order; the path takes its own
    // nodes, in path order; a node without a level, or unknown to the grade line, has none.
    pluvora::network::GradeLineOutcome g;
    g.nodes.resize(4);
    g.nodes[0].node = "C", g.nodes[0].level_m = 19.42;
    g.nodes[1].node = "X", g.nodes[1].level_m = 30.0;
    g.nodes[2].node = "A", g.nodes[2].level_m = 19.65;
    g.nodes[3].node = "B";
    const std::vector<std::optional<double>> expected = {19.65, std::nullopt, 19.42};
    EXPECT_EQ(nodeWaterLevels(g, threeManholes().profile), expected);
    g.nodes.pop_back();  // B unknown
    EXPECT_EQ(nodeWaterLevels(g, threeManholes().profile), expected);
}

TEST(ProfileDxfText, Chainage) {
    struct Case {
        double chainage_m;
        const char* text;
    };
    const Case cases[] = {
        {0, "0+000.000"},          {5.5, "0+005.500"},
        {999.999, "0+999.999"},    {999.9995, "1+000.000"},  // half a millimetre up
        {1000, "1+000.000"},       {1005.5, "1+005.500"},
        {12345.678, "12+345.678"},
    };
    for (const Case& c : cases) EXPECT_EQ(chainageText(c.chainage_m), c.text) << c.chainage_m;
}

TEST(ProfileDxfText, ScaleLimits) {
    struct Case {
        const char* text;
        std::optional<int> scale;
    };
    const Case cases[] = {{"1", 1},           {"100000", 100000}, {" 1000 ", 1000}, {"0", std::nullopt},
                          {"100001", std::nullopt}, {"-5", std::nullopt}, {"12.5", std::nullopt},
                          {"1e3", std::nullopt},    {"", std::nullopt},   {"1:1000", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parseScale(c.text), c.scale) << c.text;

    ProfileDrawingRequest r = threeManholes();
    for (int bad : {kMinScale - 1, kMaxScale + 1}) {
        r.horizontalScale = bad;
        EXPECT_THROW(drawProfile(r), std::invalid_argument) << bad;
        r.horizontalScale = kDefaultHorizontalScale;
        r.verticalScale = bad;
        EXPECT_THROW(drawProfile(r), std::invalid_argument) << bad;
        r.verticalScale = kDefaultVerticalScale;
    }
    r.profile = {};
    EXPECT_THROW(drawProfile(r), std::invalid_argument);
}

TEST_F(ProfileDxf, AnUnwritablePathGetsTheFileMessageAndNoFile) {
    const fs::path out = dir_ / "no" / "such" / "p.dxf";
    try {
        writeProfileDxf(out, threeManholes());
        FAIL() << "written";
    } catch (const pluvora::platform::FileError& e) {
        // The folder that is not there is named.
        EXPECT_EQ(std::string(e.what()).rfind("文件夹不存在：" + out.parent_path().string(), 0), 0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir_ / "no"));

    // A drawing refused (scale) leaves the file that was there as it was, and no other file.
    const fs::path old = dir_ / "old.dxf";
    std::ofstream(old) << "before";
    ProfileDrawingRequest r = threeManholes();
    r.verticalScale = 0;
    EXPECT_THROW(writeProfileDxf(old, r), std::invalid_argument);
    EXPECT_EQ(pluvora::platform::readFileBytes(old), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
