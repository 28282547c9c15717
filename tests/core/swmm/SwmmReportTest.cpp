// Reading the engine's status report: two reports the SWMM 5.2.4 engine wrote (a two-pipe
// model whose lower pipe is too small, and a model with an invalid cross-section).
#include <gtest/gtest.h>

#include <string>

#include "network/SwmmReport.h"
#include "platform/FileIo.h"

using namespace pluvora::network;

namespace {
std::string fixture(const char* name) {
    return pluvora::platform::readFileBytes(std::string(PLUVORA_SOURCE_DIR) + "/tests/core/swmm/fixtures/" + name);
}
}  // namespace

TEST(SwmmReport, ReadsEveryTableOfASurchargedRun) {
    const SwmmReport r = parseSwmmReport(fixture("surcharged.rpt"));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.hasLinkTable);
    ASSERT_TRUE(r.runoffContinuityError_pct && r.routingContinuityError_pct);
    EXPECT_DOUBLE_EQ(*r.runoffContinuityError_pct, -0.146);
    EXPECT_DOUBLE_EQ(*r.routingContinuityError_pct, 0.613);
    // Link Flow Summary:  C2 CONDUIT 5.02 0 00:10 0.70 1.37 0.86
    // Conduit Surcharge:  C2 0.01 2.97 0.01 2.97 0.01
    ASSERT_EQ(r.links.size(), 2u);
    const SwmmLinkResult& c2 = r.links.at("C2");
    EXPECT_DOUBLE_EQ(c2.peakFlow_ls, 5.02);
    EXPECT_DOUBLE_EQ(*c2.peakOverFullFlow, 1.37);
    EXPECT_DOUBLE_EQ(*c2.peakOverFullDepth, 0.86);
    EXPECT_DOUBLE_EQ(c2.hoursFullBothEnds, 0.01);
    EXPECT_DOUBLE_EQ(c2.hoursFullUpstream, 2.97);
    EXPECT_DOUBLE_EQ(c2.hoursFullDownstream, 0.01);
    EXPECT_DOUBLE_EQ(c2.hoursAboveFullNormalFlow, 2.97);
    EXPECT_DOUBLE_EQ(c2.hoursCapacityLimited, 0.01);
    EXPECT_DOUBLE_EQ(r.links.at("C1").peakFlow_ls, 22.37);
    EXPECT_DOUBLE_EQ(r.links.at("C1").hoursFullDownstream, 2.86);
    // Node Surcharge: J2 JUNCTION 2.86 0.100 0.000; Node Flooding: J2 2.40 54.80 0 00:10 0.030 0.000.
    ASSERT_EQ(r.nodes.size(), 1u);
    const SwmmNodeResult& j2 = r.nodes.at("J2");
    EXPECT_DOUBLE_EQ(j2.hoursSurcharged, 2.86);
    EXPECT_DOUBLE_EQ(j2.maxHeightAboveCrown_m, 0.1);
    EXPECT_DOUBLE_EQ(j2.hoursFlooded, 2.4);
    EXPECT_DOUBLE_EQ(j2.maxFloodRate_ls, 54.8);
    EXPECT_DOUBLE_EQ(j2.floodVolume_1e6L, 0.03);
}

TEST(SwmmReport, AnInputErrorComesWithTheLineItNames) {
    const SwmmReport r = parseSwmmReport(fixture("input-error.rpt"));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "ERROR 211: invalid number  at line 56 of [XSECT] section:\nC2 CIRCULAR -1 0 0 0 1");
    EXPECT_FALSE(r.hasLinkTable);
    EXPECT_FALSE(r.runoffContinuityError_pct);
    EXPECT_TRUE(r.links.empty());
}

TEST(SwmmReport, CrLfLinesAndTablesTheRunLeftOutReadTheSame) {
    std::string crlf;
    for (char c : fixture("surcharged.rpt")) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const SwmmReport r = parseSwmmReport(crlf);
    EXPECT_DOUBLE_EQ(r.links.at("C2").peakFlow_ls, 5.02);
    EXPECT_DOUBLE_EQ(r.nodes.at("J2").floodVolume_1e6L, 0.03);
    EXPECT_DOUBLE_EQ(*r.routingContinuityError_pct, 0.613);
    // A run without surcharge says so in a sentence; nothing is read from it.
    const SwmmReport quiet = parseSwmmReport(
        "  **********************\n  Node Surcharge Summary\n  **********************\n  \n  No nodes were surcharged.\n");
    EXPECT_TRUE(quiet.nodes.empty());
}
