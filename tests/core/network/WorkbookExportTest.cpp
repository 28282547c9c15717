#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "network/WorkbookExport.h"
#include "platform/FileIo.h"

using namespace pluvora::network;
namespace fs = std::filesystem;

namespace {

// Runs the openpyxl check of the exported workbook; returns its output, "ok" when
// every check passed.
std::string checkWorkbook(const fs::path& file, const std::vector<std::string>& expectations) {
    auto quote = [](const std::string& s) {
        std::string q = "'";
        for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        return q + "'";
    };
    // The distribution's interpreter carries python3-openpyxl; a python3 earlier on PATH
    // (a virtual environment) may not.
    std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::string cmd = python + " " + quote(std::string(PLUVORA_SOURCE_DIR) + "/tests/core/network/check_workbook.py") +
                      " " + quote(file.string());
    for (const auto& e : expectations) cmd += " " + quote(e);
    cmd += " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "cannot run python3";
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    if (status != 0 && out == "ok") out = "exit status " + std::to_string(status);
    return out;
}

void fillRow(SegmentTable& t, int r, std::vector<std::string> cells) {
    for (int c = 0; c < kSegmentColumns && c < static_cast<int>(cells.size()); ++c) t.setCell(c, r, cells[c]);
}

SegmentTable threeSegments() {
    SegmentTable t;
    t.setRowCount(4);
    fillRow(t, 1, {"1-2", "100.00", "0.5000", "0.0000", "3.0", "10.000", "1.234", "250.55", "0.650", "0.650",
                   "162.86", "0.00", "81.43", "塑料管", "dn400", "400", "5.0", "1.35", "170.123", "0.500"});
    fillRow(t, 2, {"2-3", "50.00", "0.2000", "0.5000", "3.0", "11.234", "0.617", "240.10", "0.900", "0.729",
                   "175.03", "5.00", "127.52", "矩形明沟 n=0.013", "0.4", "0.4×0.21", "3.0", "1.35", "130.000", "0.150"});
    // A row no calculation has filled yet, and a material with XML's special characters.
    fillRow(t, 3, {"3-4", "20.00", "0.1000", "", "3.0", "", "", "", "0.650", "", "", "", "", "A&B <管>", "", "", "3.0"});
    return t;
}

class WorkbookExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = pluvora::platform::createUniqueTempFolder("wbexport");
        tmp_ = dir_ / "tmp";
        fs::create_directory(tmp_);
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
        setenv("TMPDIR", tmp_.c_str(), 1);  // so that a stray working folder shows
    }
    void TearDown() override {
        if (hadTmp_) setenv("TMPDIR", oldTmp_.c_str(), 1);
        else unsetenv("TMPDIR");
        fs::remove_all(dir_);
    }
    bool tempFolderClean() const { return fs::is_empty(tmp_); }
    fs::path dir_, tmp_;
    std::string oldTmp_;
    bool hadTmp_ = false;
    WorkbookInfo info_{"广东", "广州", "塑料管", 3, "q=2424.17(1+0.533lgP)/(t+11.0)^0.668"};
};

}  // namespace

TEST_F(WorkbookExportTest, ThreeSegmentsReadBackByARealReader) {
    SegmentTable t = threeSegments();
    fs::path out = exportDetailWorkbook(t, info_, dir_ / "广东-广州 室外详算结果.tmp");
    EXPECT_EQ(out, dir_ / "广东-广州 室外详算结果.xlsx");
    EXPECT_FALSE(fs::exists(dir_ / "广东-广州 室外详算结果.bin"));
    EXPECT_TRUE(tempFolderClean());

    EXPECT_EQ(checkWorkbook(out, {
        "rows=3",
        "A7=  地区: 广东-广州      默认管材: 塑料管",
        "L13=附加流量\n（升/秒）", "M13=设计流量Q\n（升/秒）", "K13=单位面积\n径流量q\n（升/秒·公顷）",
        "A5=  默认重现期P(年): P=3年  ",
        "A8=  暴雨强度公式: q=2424.17(1+0.533lgP)/(t+11.0)^0.668 ",
        "A14=1-2", "B14#100", "C14#0.5", "S14#170.123", "N14=塑料管", "O14=dn400", "P14#400",
        "B14@0.00_);[Red]\\(0.00\\)", "C14@0.0000_);[Red]\\(0.0000\\)", "D14@0.000_);[Red]\\(0.000\\)",
        "E14@0.0_);[Red]\\(0.0\\)", "A14@@",
        "A15=2-3", "N15=矩形明沟 n=0.013", "O15=0.4", "P15=0.4×0.21", "L15#5",
        "A16=3-4", "N16=A&B <管>", "F16=", "M16=", "Q16#3",
    }), "ok");
}

TEST_F(WorkbookExportTest, OneSegmentAndAWrongExpectationIsCaught) {
    SegmentTable t;
    fillRow(t, 1, {"1-2", "30.00", "0.1000", "0.0000", "3.0", "10.000"});
    fs::path out = exportDetailWorkbook(t, info_, dir_ / "one.xlsx");
    EXPECT_EQ(checkWorkbook(out, {"rows=1", "A14=1-2", "B14#30"}), "ok");
    // The checker itself fails on a wrong value, so "ok" above means something.
    EXPECT_NE(checkWorkbook(out, {"B14#31"}), "ok");
}

TEST_F(WorkbookExportTest, ControlCharactersFromAHandEditedFileKeepTheWorkbookReadable) {
    SegmentTable t;
    fillRow(t, 1, {"1-2", "30.00", "0.1000", "0.0000", "3.0", "10.000"});
    t.setCell(kColMaterial, 1, std::string("塑料\x01管\x1f"));
    fs::path out = exportDetailWorkbook(t, info_, dir_ / "ctrl.xlsx");
    EXPECT_EQ(checkWorkbook(out, {"rows=1", "A14=1-2", "N14=塑料管"}), "ok");
}

TEST_F(WorkbookExportTest, EmptyTableAndUnwritableTargetsSayWhatIsWrong) {
    SegmentTable empty;
    try {
        exportDetailWorkbook(empty, info_, dir_ / "e.xlsx");
        FAIL() << "exported an empty table";
    } catch (const WorkbookExportError& e) {
        EXPECT_STREQ(e.what(), "没有计算结果可以输出！");
        EXPECT_EQ(e.caption(), "提示");
    }

    SegmentTable t = threeSegments();
    const fs::path existing = dir_ / "old.xlsx";
    std::ofstream(existing) << "old";
    fs::create_directory(dir_ / "folder.xlsx");
    // A folder this process cannot write into (the administrator is not stopped by
    // permissions; no file is ever created in the kernel's /sys).
    fs::path readOnly = "/sys";
    if (::geteuid() != 0) {
        readOnly = dir_ / "read-only";
        fs::create_directory(readOnly);
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    }
    auto withReason = [](const std::string& problem, const fs::path& p, int code) {
        return "创建文件不成功，" + problem + "：" + p.string() + "（" + std::strerror(code) + "）";
    };
    struct Case {
        const char* what;
        fs::path target;
        RecycleFunction recycle;
        std::string message;
    };
    const Case cases[] = {
        {"missing folder", dir_ / "no" / "such" / "x.xlsx", {}, withReason("文件夹不存在", dir_ / "no" / "such", ENOENT)},
        {"folder not writable", readOnly / "x.xlsx", {}, withReason("文件夹不可写入", readOnly, EACCES)},
        {"a folder of the name", dir_ / "folder.xlsx", {}, withReason("这是文件夹，不是文件", dir_ / "folder.xlsx", EISDIR)},
        {"recycling refused", existing, [](const fs::path&) { return false; }, "创建文件不成功，请确定文件是否被占用！"},
        {"no file name", dir_.string() + "/", {}, "没有给出文件名：" + dir_.string() + "/"},
    };
    for (const Case& c : cases) {
        try {
            exportDetailWorkbook(t, info_, c.target, {{}, c.recycle});
            ADD_FAILURE() << c.what << ": no error";
        } catch (const WorkbookExportError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            EXPECT_EQ(e.caption(), "错误");
        }
        EXPECT_TRUE(tempFolderClean()) << c.what;
    }
    EXPECT_EQ(pluvora::platform::readFileBytes(existing), "old");
    EXPECT_FALSE(fs::exists(dir_ / ".xlsx"));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder.xlsx"));

    // Recycling that succeeds lets the new workbook replace the old file.
    bool asked = false;
    exportDetailWorkbook(t, info_, existing, {{}, [&](const fs::path& p) { asked = p == existing; return true; }});
    EXPECT_TRUE(asked);
    EXPECT_EQ(checkWorkbook(existing, {"rows=3"}), "ok");
    if (readOnly.parent_path() == dir_) fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(WorkbookExportTest, OnlyTheTargetIsWrittenBesideIt) {
    // A file of the user's that carries the target's name with another extension.
    const fs::path bin = dir_ / "报告.bin";
    std::ofstream(bin, std::ios::binary) << "the user's own data";
    const fs::path out = exportDetailWorkbook(threeSegments(), info_, dir_ / "报告.xlsx");
    EXPECT_EQ(out, dir_ / "报告.xlsx");
    EXPECT_EQ(pluvora::platform::readFileBytes(bin), "the user's own data");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"tmp", "报告.bin", "报告.xlsx"}));
    EXPECT_TRUE(tempFolderClean());
    EXPECT_EQ(checkWorkbook(out, {"rows=3"}), "ok");
}

TEST_F(WorkbookExportTest, ATargetThatIsASymbolicLinkIsWrittenThroughAndStays) {
    fs::create_directory(dir_ / "books");
    const fs::path real = dir_ / "books" / "book.xlsx";
    const fs::path link = dir_ / "link.xlsx";
    std::ofstream(real) << "old";
    fs::create_symlink("books/book.xlsx", link);
    fs::path recycled;
    const fs::path out = exportDetailWorkbook(threeSegments(), info_, link, {{}, [&](const fs::path& p) {
        recycled = p;
        fs::remove(p);  // into the bin
        return true;
    }});
    EXPECT_EQ(out, link);
    EXPECT_EQ(recycled, real);  // the old workbook goes to the bin, not the link
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("books/book.xlsx"));
    EXPECT_EQ(checkWorkbook(real, {"rows=3", "A16=3-4"}), "ok");
}

TEST(WorkbookNames, DefaultNameAndEscaping) {
    EXPECT_EQ(defaultWorkbookName("广东", "广州"), "广东-广州 室外详算结果.xlsx");
    EXPECT_EQ(workbookTarget("a/b.txt"), fs::path("a/b.xlsx"));
    EXPECT_EQ(xmlEscape("a&b<c>d\"e"), "a&amp;b&lt;c&gt;d\"e");
    EXPECT_EQ(xmlEscape("a\tb\x02" "c\x7f"), "a\tbc\x7f");  // XML has no form for most control characters
}

// A network gets its nodes, their ground elevations and the inverts in U..Z; a chain keeps
// the described layout (the tests above: print area to T, nothing after T).
TEST_F(WorkbookExportTest, NetworkNodeAndInvertColumnsAfterTheDescribedOnes) {
    SegmentTable t = threeSegments();
    t.setSegmentNodes(2, "2", "J1");
    t.setGroundElevation("1", "20.5");
    t.setGroundElevation("J1", "19.25");
    t.setCell(kColUpInvert, 1, "19.100");
    t.setCell(kColDownInvert, 1, "18.600");
    fs::path out = exportDetailWorkbook(t, info_, dir_ / "net.xlsx");
    EXPECT_EQ(checkWorkbook(out, {"rows=3", "lastcol=Z", "U13=起点", "V13=终点", "W13=起点地面\n标高（m）",
                                  "Z13=终点管内底\n标高（m）", "A15=2-J1", "U14=1", "V14=2", "W14#20.5", "X14=",
                                  "Y14#19.1", "Z14#18.6", "Y14@0.000_);[Red]\\(0.000\\)", "U15=2", "V15=J1",
                                  "X15#19.25", "Y15=", "T14#0.5"}),
              "ok");
    // The chain has nothing after T.
    fs::path chain = exportDetailWorkbook(threeSegments(), info_, dir_ / "chain.xlsx");
    EXPECT_EQ(checkWorkbook(chain, {"rows=3", "U13=", "U14="}), "ok");
}

// The design checks add the column 规范校核 after the last one: U for a chain, AA after the
// node columns of a network. A pipe row at 0.62 m/s is below the 0.75 m/s minimum of
// rain-water pipes, a plastic pipe at 5.01 m/s above the 5 m/s of non-metal pipes; the
// boundary rows (0.75 and 5.00) and the channel at 0.40 m/s (minimum 0.4) keep them, and the
// row no calculation filled is not checked. The other cells are those without the checks.
TEST_F(WorkbookExportTest, DesignCheckColumnAfterTheLastOne) {
    SegmentTable t;
    t.setRowCount(7);
    const char* rows[][3] = {{"1-2", "塑料管", "0.62"}, {"2-3", "塑料管", "5.01"},      {"3-4", "塑料管", "0.75"},
                             {"4-5", "塑料管", "5.00"}, {"5-6", "矩形明沟 n=0.013", "0.40"}, {"6-7", "塑料管", ""}};
    for (int r = 1; r <= 6; ++r) {
        fillRow(t, r, {rows[r - 1][0], "30.00", "0.1000"});
        t.setCell(kColMaterial, r, rows[r - 1][1]);
        t.setCell(kColVelocity, r, rows[r - 1][2]);
    }
    const std::string slow = "雨水管道满流流速0.62m/s，应≥0.75m/s（GB 50014-2021 第5.2.7条第2款）";
    const std::string fast = "非金属管道流速5.01m/s，应≤5m/s（GB 50014-2021 第5.2.5条第2款）";
    WorkbookInfo on = info_;
    on.designChecks = true;
    fs::path out = exportDetailWorkbook(t, on, dir_ / "checks.xlsx");
    EXPECT_EQ(checkWorkbook(out, {"rows=6", "lastcol=U", "U13=规范校核", "U14=" + slow, "U15=" + fast, "U16=", "U17=",
                                  "U18=", "U19=", "R14#0.62", "R15#5.01", "V13=", "V14=", "width:U=60",
                                  "spans=1:21"}),
              "ok");
    // Off: the described layout, nothing after T.
    fs::path off = exportDetailWorkbook(t, info_, dir_ / "nochecks.xlsx");
    EXPECT_EQ(checkWorkbook(off, {"rows=6", "U13=", "U14=", "R14#0.62"}), "ok");

    // A network: the node columns first, the checks in AA.
    t.setSegmentNodes(2, "2", "J1");
    fs::path net = exportDetailWorkbook(t, on, dir_ / "net-checks.xlsx");
    EXPECT_EQ(checkWorkbook(net, {"rows=6", "lastcol=AA", "U13=起点", "Z13=终点管内底\n标高（m）", "AA13=规范校核",
                                  "AA14=" + slow, "AA15=" + fast, "AA16=", "V15=J1",
                                  // The wide column and the header's cells are those of AA (27), not Z (26).
                                  "width:AA=60", "spans=1:27"}),
              "ok");
}
