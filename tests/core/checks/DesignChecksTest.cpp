// The table of limits and the single checks: each limit at its boundary, the material
// classes, which checks each calculation mode gets, and the section's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/DesignChecks.h"

using namespace pluvora::calc;

namespace {

std::vector<DesignCheckKind> kindsOf(const DesignCheckResult& r) {
    std::vector<DesignCheckKind> kinds;
    for (const auto& f : r.findings) kinds.push_back(f.kind);
    return kinds;
}

}  // namespace

// The figures and clauses of the standard, one row each.
TEST(DesignLimits, EachKindHasItsFigureAndClause) {
    struct Row {
        DesignCheckKind kind;
        double limit;
        LimitSense sense;
        const char* clause;
    };
    const Row rows[] = {
        {DesignCheckKind::PipeFullFlow, 1.0, LimitSense::Equal, "第5.2.4条第2款"},
        {DesignCheckKind::PipeMinVelocity, 0.75, LimitSense::AtLeast, "第5.2.7条第2款"},
        {DesignCheckKind::ChannelMinVelocity, 0.4, LimitSense::AtLeast, "第5.2.7条第3款"},
        {DesignCheckKind::MetalPipeMaxVelocity, 10.0, LimitSense::AtMost, "第5.2.5条第1款"},
        {DesignCheckKind::NonMetalPipeMaxVelocity, 5.0, LimitSense::AtMost, "第5.2.5条第2款"},
        {DesignCheckKind::PipeCapacity, 1.0, LimitSense::AtLeast, "第5.2.4条第2款"},  // capacity / design flow
    };
    ASSERT_EQ(designLimits().size(), std::size(rows));
    for (const auto& row : rows) {
        const DesignLimit& l = designLimit(row.kind);
        SCOPED_TRACE(l.subject);
        EXPECT_EQ(l.limit, row.limit);
        EXPECT_EQ(l.sense, row.sense);
        EXPECT_STREQ(l.standard, "GB 50014-2021");
        EXPECT_STREQ(l.clause, row.clause);
        EXPECT_FALSE(std::string(l.words).empty());
    }
}

// 不小于 passes at the limit, 不大于 too; one step beyond fails.
TEST(DesignLimits, BoundaryIsInsideTheLimit) {
    struct Row {
        DesignCheckKind kind;
        double value;
        bool passed;
    };
    const Row rows[] = {
        {DesignCheckKind::PipeMinVelocity, 0.75, true},       {DesignCheckKind::PipeMinVelocity, 0.74, false},
        {DesignCheckKind::PipeMinVelocity, 0.76, true},       {DesignCheckKind::ChannelMinVelocity, 0.4, true},
        {DesignCheckKind::ChannelMinVelocity, 0.39, false},   {DesignCheckKind::MetalPipeMaxVelocity, 10.0, true},
        {DesignCheckKind::MetalPipeMaxVelocity, 10.01, false}, {DesignCheckKind::NonMetalPipeMaxVelocity, 5.0, true},
        {DesignCheckKind::NonMetalPipeMaxVelocity, 5.01, false}, {DesignCheckKind::NonMetalPipeMaxVelocity, 0.0, true},
        {DesignCheckKind::PipeFullFlow, 1.0, true},           {DesignCheckKind::PipeFullFlow, 0.8, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(designLimit(row.kind).subject) + " " + std::to_string(row.value));
        const DesignFinding f = checkLimit(row.kind, row.value);
        EXPECT_EQ(f.passed, row.passed);
        EXPECT_EQ(f.value, row.value);
        EXPECT_STREQ(f.verdict(), row.passed ? "满足" : "不满足");
    }
}

// The velocity is checked as shown, with two decimals: 0.7451 shows 0.75 and passes.
TEST(DesignLimits, VelocityIsCheckedAsShown) {
    struct Row {
        double velocity;
        double shown;
        bool minPassed;  // the pipe minimum, 0.75 m/s
    };
    const Row rows[] = {{0.7451, 0.75, true}, {0.7449, 0.74, false}, {0.399, 0.4, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.velocity);
        const auto pipe = checkPipeVelocity("塑料管", row.velocity);
        ASSERT_EQ(kindsOf(pipe), (std::vector{DesignCheckKind::PipeMinVelocity, DesignCheckKind::NonMetalPipeMaxVelocity}));
        EXPECT_EQ(pipe.findings[0].value, row.shown);
        EXPECT_EQ(pipe.findings[0].passed, row.minPassed);
        const auto channel = checkChannelVelocity(row.velocity);
        ASSERT_EQ(channel.findings.size(), 1u);
        EXPECT_EQ(channel.findings[0].passed, row.shown >= 0.4);
    }
    // The maximum likewise: 5.0049 shows 5 and passes, 5.0051 shows 5.01 and does not.
    EXPECT_TRUE(checkPipeVelocity("混凝土管", 5.0049).findings[1].passed);
    EXPECT_FALSE(checkPipeVelocity("混凝土管", 5.0051).findings[1].passed);
}

TEST(DesignLimits, MaterialClasses) {
    struct Row {
        const char* material;
        PipeMaterialClass cls;
    };
    const Row rows[] = {
        {"铸铁管", PipeMaterialClass::Metal},          {"钢管", PipeMaterialClass::Metal},
        {"球墨铸铁管", PipeMaterialClass::Metal},      {"不锈钢管", PipeMaterialClass::Metal},
        {"塑料管", PipeMaterialClass::NonMetal},       {"HDPE双壁波纹管", PipeMaterialClass::NonMetal},
        {"PVC-U管(室外)", PipeMaterialClass::NonMetal}, {"混凝土管", PipeMaterialClass::NonMetal},
        {"钢筋混凝土管", PipeMaterialClass::NonMetal},  {"玻璃钢夹砂管", PipeMaterialClass::NonMetal},
        // 玻璃钢管 holds the metal word 钢管 as well as 玻璃钢: glass-fibre pipe is non-metal.
        {"玻璃钢管", PipeMaterialClass::NonMetal},       {"钢筋混凝土排水管", PipeMaterialClass::NonMetal},
        {"钢塑复合管", PipeMaterialClass::Unknown},     {"陶土管", PipeMaterialClass::Unknown},
        {"", PipeMaterialClass::Unknown},
    };
    for (const auto& row : rows) EXPECT_EQ(pipeMaterialClass(row.material), row.cls) << row.material;

    // The maximum by class; a material of neither class gets a note instead.
    EXPECT_EQ(kindsOf(checkPipeVelocity("钢管", 2)),
              (std::vector{DesignCheckKind::PipeMinVelocity, DesignCheckKind::MetalPipeMaxVelocity}));
    const auto unknown = checkPipeVelocity("陶土管", 2);
    EXPECT_EQ(kindsOf(unknown), (std::vector{DesignCheckKind::PipeMinVelocity}));
    ASSERT_EQ(unknown.notes.size(), 1u);
    EXPECT_EQ(unknown.notes[0], "管材“陶土管”未归入金属或非金属管道，最大设计流速未校核");
}

// Which checks each mode gets from the record it left.
TEST(DesignChecksOfCalculation, ByModeAndMaterial) {
    TAllData pipe;
    pipe.A_管道材质 = "钢筋混凝土管";
    pipe.A_横管状态 = true;
    pipe.A_横管流速_ms = 0.6049;  // shows 0.60
    TAllData channel;
    channel.A_管道材质 = "梯形明沟";
    channel.A_横管状态 = true;
    channel.A_明沟流速_ms = 0.41;
    channel.A_横管流速_ms = 0.1;  // left from an earlier pipe calculation: not read

    for (CalcMode roof : {CalcMode::RoofSingle, CalcMode::RoofMulti}) {
        const auto r = checkCalculation(roof, pipe, true);
        EXPECT_TRUE(r.findings.empty());
        EXPECT_EQ(r.notes, (std::vector<std::string>{"屋面雨水排水（GB 50015-2019）的限值未收录，本模式不作校核"}));
    }

    const auto outdoor = checkCalculation(CalcMode::OutdoorEstimate, pipe, true);
    EXPECT_EQ(kindsOf(outdoor), (std::vector{DesignCheckKind::PipeFullFlow, DesignCheckKind::PipeMinVelocity,
                                             DesignCheckKind::NonMetalPipeMaxVelocity}));
    EXPECT_TRUE(outdoor.findings[0].passed);
    EXPECT_EQ(outdoor.findings[1].value, 0.6);
    EXPECT_FALSE(outdoor.findings[1].passed);
    EXPECT_TRUE(outdoor.findings[2].passed);
    EXPECT_FALSE(outdoor.allPassed());
    // A checked pipe: the section says that its minimum diameter and slope are not checked.
    EXPECT_EQ(outdoor.notes,
              (std::vector<std::string>{"最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核"}));

    const auto ditch = checkCalculation(CalcMode::OutdoorEstimate, channel, true);
    ASSERT_EQ(kindsOf(ditch), (std::vector{DesignCheckKind::ChannelMinVelocity}));
    EXPECT_EQ(ditch.findings[0].value, 0.41);
    EXPECT_TRUE(ditch.allPassed());
    EXPECT_TRUE(ditch.notes.empty());  // a channel has no minimum diameter

    const auto notSized = checkCalculation(CalcMode::OutdoorEstimate, pipe, false);
    EXPECT_TRUE(notSized.findings.empty());
    EXPECT_EQ(notSized.notes, (std::vector<std::string>{"本次计算未进行管渠计算，不作校核"}));

    TAllData tooMuch = pipe;
    tooMuch.A_横管状态 = false;  // no diameter carries the flow: the velocity is of the last one tried
    const auto failed = checkCalculation(CalcMode::OutdoorEstimate, tooMuch, true);
    EXPECT_TRUE(failed.findings.empty());
    EXPECT_EQ(failed.notes, (std::vector<std::string>{"未求得管渠尺寸，流速不作校核"}));

    // The detailed mode checks its segments (network/SegmentChecks.h), not the record.
    const auto detailed = checkCalculation(CalcMode::OutdoorDetailed, pipe, true);
    EXPECT_TRUE(detailed.findings.empty());
    EXPECT_TRUE(detailed.notes.empty());
}

TEST(DesignCheckSection, LinesSayWhatValueLimitVerdictAndClause) {
    DesignCheckResult r;
    r.findings.push_back(checkLimit(DesignCheckKind::PipeMinVelocity, 0.62));
    r.findings.push_back(checkLimit(DesignCheckKind::PipeFullFlow, 1.0));
    r.notes.push_back("一条说明");
    std::string report = "计算过程：\r\n";
    appendDesignCheckSection(report, r);

    std::vector<std::string> lines;
    for (std::size_t at = 0; at < report.size();) {
        const auto end = report.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(report.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "计算过程：");  // what was there stays
    EXPECT_EQ(lines[1], "[规范校核]");
    // what, value, limit, verdict, clause, in this order
    const std::vector<std::vector<std::string>> parts = {
        {"  雨水管道满流流速 0.62m/s", "规定≥0.75m/s", "不满足", "GB 50014-2021 第5.2.7条第2款"},
        {"  雨水管道计算充满度 1.0", "规定=1.0（满流）", "满足", "GB 50014-2021 第5.2.4条第2款"},
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& line = lines[2 + i];
        std::size_t at = 0;
        for (const auto& part : parts[i]) {
            const auto found = line.find(part, at);
            ASSERT_NE(found, std::string::npos) << line << " lacks " << part;
            at = found + part.size();
        }
        EXPECT_EQ(at, line.size()) << "the clause ends the line";
        EXPECT_EQ(line.rfind("  ", 0), 0u);
    }
    EXPECT_EQ(lines[4], "  注：一条说明");
    EXPECT_EQ(lines[5], "");

    EXPECT_EQ(r.findings[0].shortText(), "雨水管道满流流速0.62m/s，应≥0.75m/s（GB 50014-2021 第5.2.7条第2款）");
}
