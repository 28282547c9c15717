// Manning capacities of pipes and channels, the pipe searches and the channel depth search.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "calc/UnitCommon.h"

using namespace pluvora::calc;

namespace {

// Two materials of the shipped catalogue (resources/data/pipe.tsv): PVC-U drainage pipe to
// GB/T 5836.1-2006 with n = 0.009, and seamless steel pipe to GB/T 8163 with n = 0.012.
MaterialRecord plasticPipe() {
    return {"塑料管",
            {50, 75, 90, 110, 125, 160, 200, 250, 315},
            {46, 70.4, 83.6, 103.6, 118.6, 152, 190.2, 237.6, 299.6},
            "dn",
            0.009,
            "塑料管"};
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- PipeFlowCapacity --------------------------------------------------------------------

TEST(PipeFlowCapacity, WorkedExamplesFullAndPartFull) {
    struct Case {
        double fill, velocity, flow_ls;
    };
    // 110 mm, n = 0.009, S = 10 ‰.
    const Case cases[] = {{1.0, 1.0123, 9.6203}, {0.8, 1.1538, 9.4035}};
    for (const auto& c : cases) {
        FlowSection s;
        ASSERT_TRUE(PipeFlowCapacity(110, c.fill, 10, 0.009, s)) << c.fill;
        EXPECT_NEAR(s.velocity_ms, c.velocity, 0.00005) << c.fill;
        EXPECT_NEAR(s.flow_m3s * 1000, c.flow_ls, 0.00005) << c.fill;
        EXPECT_DOUBLE_EQ(s.flow_m3s, s.area_m2 * s.velocity_ms);
    }
}

TEST(PipeFlowCapacity, CircleGeometryAtEightTenthsAndFull) {
    const double d = 0.5;  // 500 mm
    FlowSection part, full;
    ASSERT_TRUE(PipeFlowCapacity(500, 0.8, 5, 0.013, part));
    EXPECT_NEAR(part.area_m2 / (d * d), 0.6735744, 5e-8);
    EXPECT_NEAR(part.perimeter_m / d, 2.2142974, 5e-8);
    EXPECT_NEAR(part.radius_m / d, 0.3041933, 5e-8);
    ASSERT_TRUE(PipeFlowCapacity(500, 1.0, 5, 0.013, full));
    EXPECT_NEAR(full.area_m2 / (d * d), 0.7853982, 5e-8);
    EXPECT_DOUBLE_EQ(full.radius_m, d / 4);
    // Half full has the full pipe's hydraulic radius, so the same velocity.
    FlowSection half;
    ASSERT_TRUE(PipeFlowCapacity(500, 0.5, 5, 0.013, half));
    EXPECT_NEAR(half.velocity_ms, full.velocity_ms, 1e-12);
    EXPECT_NEAR(half.flow_m3s, full.flow_m3s / 2, 1e-12);
}

TEST(PipeFlowCapacity, ArithmeticFailureReportsFailureAndLeavesTheOutputs) {
    struct Case {
        const char* name;
        double diameter, fill, slope, roughness;
    };
    const Case cases[] = {
        {"roughness 0", 110, 1.0, 10, 0},
        {"roughness 0 part full", 110, 0.8, 10, 0},
        {"diameter 0", 0, 1.0, 10, 0.009},
        {"diameter 0 part full", 0, 0.8, 10, 0.009},
        {"fill 0", 110, 0.0, 10, 0.009},
        {"fill above 1", 110, 1.2, 10, 0.009},
        {"fill below 0", 110, -0.1, 10, 0.009},
        {"negative slope", 110, 1.0, -10, 0.009},
        {"negative diameter", -110, 1.0, 10, 0.009},
        {"no number", kNaN, 1.0, 10, 0.009},
    };
    for (const auto& c : cases) {
        FlowSection s{1, 2, 3, 4, 5};
        EXPECT_FALSE(PipeFlowCapacity(c.diameter, c.fill, c.slope, c.roughness, s)) << c.name;
        EXPECT_EQ(s.area_m2, 1) << c.name;
        EXPECT_EQ(s.perimeter_m, 2) << c.name;
        EXPECT_EQ(s.radius_m, 3) << c.name;
        EXPECT_EQ(s.velocity_ms, 4) << c.name;
        EXPECT_EQ(s.flow_m3s, 5) << c.name;
    }
}

// ---- ChannelFlowCapacity -----------------------------------------------------------------

TEST(ChannelFlowCapacity, RectangleAndTrapezoidWorkedExamples) {
    // B 0.40 m, h 0.20 m, n 0.013, i 0.005.
    FlowSection rect;
    ASSERT_TRUE(ChannelFlowCapacity(0, 0.005, 0.013, 0.20, 0.40, rect));
    EXPECT_NEAR(rect.area_m2, 0.08, 1e-12);
    EXPECT_NEAR(rect.perimeter_m, 0.8, 1e-12);
    EXPECT_NEAR(rect.radius_m, 0.1, 1e-12);
    EXPECT_NEAR(rect.velocity_ms, 1.1719, 0.00005);
    EXPECT_NEAR(rect.flow_m3s, 0.093749, 0.0000005);
    EXPECT_NEAR(rect.flow_m3s * 3600, 337.50, 0.005);

    FlowSection trap;
    ASSERT_TRUE(ChannelFlowCapacity(2.0, 0.005, 0.013, 0.20, 0.40, trap));
    EXPECT_NEAR(trap.area_m2, 0.16, 1e-12);
    EXPECT_NEAR(trap.perimeter_m, 1.2944, 0.00005);
    EXPECT_NEAR(trap.velocity_ms, 1.3497, 0.00005);
    EXPECT_NEAR(trap.flow_m3s * 1000, 215.95, 0.005);
    EXPECT_NEAR(trap.flow_m3s * 3600, 777.43, 0.005);
}

TEST(ChannelFlowCapacity, ArithmeticFailureReportsFailureAndLeavesTheOutputs) {
    struct Case {
        const char* name;
        double m, i, n, h, b;
    };
    const Case cases[] = {
        {"roughness 0", 0, 0.005, 0, 0.2, 0.4},
        {"zero width and zero depth", 0, 0.005, 0.013, 0, 0},
        {"negative gradient", 0, -0.005, 0.013, 0.2, 0.4},
        {"no number", 0, 0.005, 0.013, kNaN, 0.4},
    };
    for (const auto& c : cases) {
        FlowSection s{1, 2, 3, 4, 5};
        EXPECT_FALSE(ChannelFlowCapacity(c.m, c.i, c.n, c.h, c.b, s)) << c.name;
        EXPECT_EQ(s.flow_m3s, 5) << c.name;
        EXPECT_EQ(s.velocity_ms, 4) << c.name;
    }
}

// ---- FindChannelDepth --------------------------------------------------------------------

TEST(FindChannelDepth, WorkedExamples) {
    struct Case {
        const char* name;
        double m, flow_ls;
        std::int64_t steps;
    };
    const Case cases[] = {
        {"rectangle 10 L/s", 0, 10, 43},
        {"trapezoid m 2 10 L/s", 2, 10, 39},
        {"first step carries", 0, 0.01, 1},
    };
    for (const auto& c : cases) {
        ChannelDepth r;
        ASSERT_TRUE(FindChannelDepth(c.m, 0.005, 0.013, 0.40, c.flow_ls, r)) << c.name;
        EXPECT_EQ(r.steps, c.steps) << c.name;
        EXPECT_DOUBLE_EQ(r.depth_m, c.steps / 1000.0) << c.name;
        EXPECT_GE(r.capacity_ls, c.flow_ls) << c.name;
        // One millimetre less does not carry the flow.
        FlowSection below;
        if (c.steps > 1) {
            ASSERT_TRUE(ChannelFlowCapacity(c.m, 0.005, 0.013, (c.steps - 1) / 1000.0, 0.40, below));
            EXPECT_LT(below.flow_m3s * 1000, c.flow_ls) << c.name;
        }
    }
    ChannelDepth r;
    ASSERT_TRUE(FindChannelDepth(0, 0.005, 0.013, 0.40, 10, r));
    EXPECT_NEAR(r.velocity_ms, 0.586, 0.0005);
    EXPECT_NEAR(r.capacity_ls, 10.08, 0.005);
}

TEST(FindChannelDepth, ZeroFlowIsMetBeforeTheFirstStep) {
    ChannelDepth r{9, 9, 9, 9};
    ASSERT_TRUE(FindChannelDepth(0, 0.005, 0.013, 0.40, 0, r));
    EXPECT_EQ(r.depth_m, 0);
    EXPECT_EQ(r.capacity_ls, 0);
    EXPECT_EQ(r.velocity_ms, 0);
    EXPECT_EQ(r.steps, 0);
}

TEST(FindChannelDepth, RunningOutOfStepsFailsWithZeros) {
    struct Case {
        const char* name;
        double m, i, n, b, flow_ls;
    };
    const Case cases[] = {
        {"roughness 0: every step fails", 0, 0.005, 0.013 * 0, 0.40, 10},
        {"flow beyond 1000 m of depth", 0, 0.005, 0.013, 0.40, 1e9},
        {"no width and no side slope carries nothing", 0, 0.005, 0.013, 0, 10},
        {"zero gradient carries nothing", 0, 0, 0.013, 0.40, 10},
    };
    for (const auto& c : cases) {
        ChannelDepth r{9, 9, 9, 9};
        EXPECT_FALSE(FindChannelDepth(c.m, c.i, c.n, c.b, c.flow_ls, r)) << c.name;
        EXPECT_EQ(r.depth_m, 0) << c.name;
        EXPECT_EQ(r.velocity_ms, 0) << c.name;
        EXPECT_EQ(r.capacity_ls, 0) << c.name;
    }
}

void expectSameAnswer(double m, double i, double n, double b, double flow) {
    ChannelDepth fast{-1, -1, -1, -1}, scan{-2, -2, -2, -2};
    const bool fastOk = FindChannelDepth(m, i, n, b, flow, fast);
    const bool scanOk = detail::FindChannelDepthByScan(m, i, n, b, flow, scan);
    const auto where = testing::Message() << "m=" << m << " i=" << i << " n=" << n << " B=" << b << " Q=" << flow;
    ASSERT_EQ(fastOk, scanOk) << where;
    EXPECT_EQ(fast.steps, scan.steps) << where;
    // The scan adds 0.001 m a million times; its depth drifts by a few nanometres.
    EXPECT_NEAR(fast.depth_m, scan.depth_m, 1e-7) << where;
    EXPECT_NEAR(fast.velocity_ms, scan.velocity_ms, 1e-9 * (1 + scan.velocity_ms)) << where;
    EXPECT_NEAR(fast.capacity_ls, scan.capacity_ls, 1e-9 * (1 + scan.capacity_ls)) << where;
}

TEST(FindChannelDepth, TheLastStepCountedIsBelowOneThousandMetres) {
    // The scan stops after 1,000,000 steps: a flow first carried at 999.999 m is found, one
    // first carried at 1000.000 m is not, in both searches.
    const double m = 0, i = 0.005, n = 0.013, b = 0.40;
    auto capacityLs = [&](std::int64_t step) {
        FlowSection s;
        EXPECT_TRUE(ChannelFlowCapacity(m, i, n, static_cast<double>(step) / 1000, b, s));
        return s.flow_m3s * 1000;
    };
    const double at999998 = capacityLs(kMaxChannelDepthSteps - 2);
    const double at999999 = capacityLs(kMaxChannelDepthSteps - 1);
    const double at1000000 = capacityLs(kMaxChannelDepthSteps);
    ASSERT_LT(at999998, at999999);
    ASSERT_LT(at999999, at1000000);

    ChannelDepth r;
    ASSERT_TRUE(FindChannelDepth(m, i, n, b, (at999998 + at999999) / 2, r));
    EXPECT_EQ(r.steps, kMaxChannelDepthSteps - 1);
    EXPECT_DOUBLE_EQ(r.depth_m, 999.999);
    EXPECT_GE(r.capacity_ls, (at999998 + at999999) / 2);

    r = ChannelDepth{9, 9, 9, 9};
    EXPECT_FALSE(FindChannelDepth(m, i, n, b, (at999999 + at1000000) / 2, r));
    EXPECT_EQ(r.steps, 0);
    EXPECT_EQ(r.depth_m, 0);
    EXPECT_EQ(r.capacity_ls, 0);

    expectSameAnswer(m, i, n, b, (at999998 + at999999) / 2);
    expectSameAnswer(m, i, n, b, (at999999 + at1000000) / 2);
}

TEST(FindChannelDepth, BisectionGivesTheStepOfTheUpwardScan) {
    const double widths[] = {0, 0.1, 0.4, 3};
    const double sideSlopes[] = {0, 0.5, 2};
    const double gradients[] = {0.0005, 0.005, 0.05};
    const double flows[] = {0.001, 0.5, 10, 93.75, 2000, 150000};
    for (double b : widths)
        for (double m : sideSlopes)
            for (double i : gradients)
                for (double q : flows) {
                    if (b == 0 && m == 0) continue;  // carries nothing: covered below, costs a full scan
                    expectSameAnswer(m, i, 0.013, b, q);
                }
}

TEST(FindChannelDepth, BisectionAgreesWhereTheFlowIsNeverReached) {
    expectSameAnswer(0, 0.005, 0.013, 0.40, 1e9);  // beyond 1000 m
    expectSameAnswer(0, 0.005, 0.0, 0.40, 10);     // every step fails
    expectSameAnswer(0, 0.005, 0.013, 0.0, 10);    // no section at all
    expectSameAnswer(0, 0.005, -0.013, 0.40, 10);  // negative roughness: negative capacity
}

TEST(FindChannelDepth, WallsLeaningInwardAreScannedNotBisected) {
    // With a negative side slope the section narrows upward: the capacity rises to a peak
    // and falls again, so only the upward scan finds the first step.
    expectSameAnswer(-0.5, 0.005, 0.013, 2.0, 500);
    expectSameAnswer(-0.5, 0.005, 0.013, 2.0, 1e6);  // above the peak: never reached
    ChannelDepth r;
    ASSERT_TRUE(FindChannelDepth(-0.5, 0.005, 0.013, 2.0, 500, r));
    EXPECT_LT(r.depth_m, 4.0);  // found on the rising side, below the apex at B / |m|
}

// ---- FindPipeDiameter --------------------------------------------------------------------

TEST(FindPipeDiameter, SmallestDiameterInListOrderThatCarriesTheFlow) {
    struct Case {
        const char* name;
        bool byInner;
        double flow_m3s;
        double nominal, calc;
    };
    // Full at 10 ‰: dn90 carries 5.63 L/s, dn110 9.62 L/s, dn125 13.53 L/s; by inner
    // diameter dn110 (103.6) carries 8.20 L/s and dn125 (118.6) 11.76 L/s.
    const Case cases[] = {
        {"first carries", false, 0.0001, 50, 50},
        {"by nominal", false, 0.009, 110, 110},
        {"just below the capacity of dn110", false, 0.0096, 110, 110},
        {"just above dn110", false, 0.0097, 125, 125},
        {"by inner diameter", true, 0.009, 125, 118.6},
    };
    for (const auto& c : cases) {
        PipeSearchResult r;
        ASSERT_TRUE(FindPipeDiameter(plasticPipe(), c.byInner, c.flow_m3s, 1.0, 10, r)) << c.name;
        EXPECT_EQ(r.nominalDiameter_mm, c.nominal) << c.name;
        EXPECT_EQ(r.calcDiameter_mm, c.calc) << c.name;
        EXPECT_EQ(r.prefix, "dn") << c.name;
        EXPECT_GE(r.flow_m3s, c.flow_m3s) << c.name;
        FlowSection s;
        ASSERT_TRUE(PipeFlowCapacity(c.calc, 1.0, 10, 0.009, s));
        EXPECT_EQ(r.flow_m3s, s.flow_m3s) << c.name;
        EXPECT_EQ(r.velocity_ms, s.velocity_ms) << c.name;
    }
    PipeSearchResult r;
    ASSERT_TRUE(FindPipeDiameter(plasticPipe(), false, 0.0096203 * 0.99, 1.0, 10, r));
    EXPECT_EQ(r.nominalDiameter_mm, 110);
    EXPECT_NEAR(r.flow_m3s, 0.0096203, 5e-8);
}

TEST(FindPipeDiameter, ACapacityEqualToTheFlowCarriesIt) {
    // The flow of each diameter exactly: that diameter is the answer, not the next one.
    const MaterialRecord pipe = plasticPipe();
    for (std::size_t i = 0; i + 1 < pipe.nominalDiameters.size(); ++i) {
        for (bool byInner : {false, true}) {
            const double calc = byInner ? pipe.innerDiameters[i] : pipe.nominalDiameters[i];
            FlowSection exact;
            ASSERT_TRUE(PipeFlowCapacity(calc, 0.8, 10, pipe.roughness, exact));
            PipeSearchResult r;
            ASSERT_TRUE(FindPipeDiameter(pipe, byInner, exact.flow_m3s, 0.8, 10, r)) << calc;
            EXPECT_EQ(r.nominalDiameter_mm, pipe.nominalDiameters[i]) << calc;
            EXPECT_EQ(r.flow_m3s, exact.flow_m3s) << calc;
            // The next representable flow above it needs the next diameter.
            ASSERT_TRUE(FindPipeDiameter(pipe, byInner, std::nextafter(exact.flow_m3s, 1.0), 0.8, 10, r)) << calc;
            EXPECT_EQ(r.nominalDiameter_mm, pipe.nominalDiameters[i + 1]) << calc;
        }
    }
}

TEST(FindPipeDiameter, NeverSortsTheList) {
    MaterialRecord unsorted = plasticPipe();
    unsorted.nominalDiameters = {160, 110, 200};
    unsorted.innerDiameters = {152, 103.6, 190.2};
    PipeSearchResult r;
    ASSERT_TRUE(FindPipeDiameter(unsorted, false, 0.009, 1.0, 10, r));
    EXPECT_EQ(r.nominalDiameter_mm, 160);
}

TEST(FindPipeDiameter, FlowBeyondTheLastDiameterFailsWithTheLastDiameterTried) {
    PipeSearchResult r;
    EXPECT_FALSE(FindPipeDiameter(plasticPipe(), true, 10.0, 1.0, 10, r));
    EXPECT_EQ(r.nominalDiameter_mm, 315);
    EXPECT_EQ(r.calcDiameter_mm, 299.6);
    FlowSection last;
    ASSERT_TRUE(PipeFlowCapacity(299.6, 1.0, 10, 0.009, last));
    EXPECT_EQ(r.flow_m3s, last.flow_m3s);
}

TEST(FindPipeDiameter, EmptyListFailsWithTheOutputsUntouched) {
    MaterialRecord empty;  // a material in neither source
    PipeSearchResult r{1, 2, "x", 3, 4, 5};
    EXPECT_FALSE(FindPipeDiameter(empty, false, 0.001, 1.0, 10, r));
    EXPECT_EQ(r.nominalDiameter_mm, 1);
    EXPECT_EQ(r.calcDiameter_mm, 2);
    EXPECT_EQ(r.prefix, "x");
    EXPECT_EQ(r.flow_m3s, 3);
}

TEST(FindPipeDiameter, ShortInnerListEndsTheSearchWhereItIsReached) {
    MaterialRecord shortInner = plasticPipe();
    shortInner.innerDiameters.resize(4);  // inner diameters only up to dn110
    PipeSearchResult r;
    // Carried before the gap: found, whichever diameter is used.
    EXPECT_TRUE(FindPipeDiameter(shortInner, false, 0.009, 1.0, 10, r));
    EXPECT_EQ(r.nominalDiameter_mm, 110);
    // Not carried before the gap: failure, also when sizing by the nominal diameter.
    EXPECT_FALSE(FindPipeDiameter(shortInner, false, 0.0097, 1.0, 10, r));
    EXPECT_FALSE(FindPipeDiameter(shortInner, true, 0.0097, 1.0, 10, r));
}

// ---- FindPipeSlope -----------------------------------------------------------------------

TEST(FindPipeSlope, SmallestWholeSlopeFromTwoPerMille) {
    // dn110 full: Q = 9.6203 L/s · √(S / 10), v = 1.0123 m/s · √(S / 10).
    struct Case {
        const char* name;
        const char* pipeType;
        double flow_m3s;
        bool ok;
        double slope;
    };
    const Case cases[] = {
        {"carried at 2 per mille", "塑料管", 0.001, true, 2},
        {"just above 10 per mille", "塑料管", 0.00963, true, 11},
        // 50 L/s needs S ≥ 270.1 ‰, but plastic passes 5 m/s at S = 244 ‰: failure.
        {"plastic over 5 m/s first", "塑料管", 0.05, false, 244},
        {"steel continues to 10 m/s", "钢管", 0.05, true, 271},
        {"cast iron continues to 10 m/s", "铸铁管", 0.05, true, 271},
        {"any other type is metal", "", 0.05, true, 271},
    };
    for (const auto& c : cases) {
        MaterialRecord material = plasticPipe();
        material.pipeType = c.pipeType;
        PipeSearchResult r;
        EXPECT_EQ(FindPipeSlope(material, false, 110, c.flow_m3s, 1.0, r), c.ok) << c.name;
        EXPECT_EQ(r.slope_permille, c.slope) << c.name;
        EXPECT_EQ(r.nominalDiameter_mm, 110) << c.name;
        if (c.ok) {
            EXPECT_GE(r.flow_m3s, c.flow_m3s) << c.name;
        }
    }
}

// A roughness at which the pipe's velocity at the slope is exactly the limit (found by
// stepping the roughness one representable value at a time from the quotient).
double roughnessForVelocity(double diameter_mm, double slope_permille, double velocity_ms) {
    FlowSection unit;
    EXPECT_TRUE(PipeFlowCapacity(diameter_mm, 1.0, slope_permille, 1.0, unit));
    double n = unit.velocity_ms / velocity_ms;
    for (int i = 0; i < 64; ++i) {
        FlowSection s;
        EXPECT_TRUE(PipeFlowCapacity(diameter_mm, 1.0, slope_permille, n, s));
        if (s.velocity_ms == velocity_ms) return n;
        n = std::nextafter(n, s.velocity_ms > velocity_ms ? 1.0 : 0.0);
    }
    ADD_FAILURE() << "no roughness gives exactly " << velocity_ms << " m/s";
    return n;
}

TEST(FindPipeSlope, AVelocityExactlyAtTheLimitPasses) {
    struct Case {
        const char* pipeType;
        double limit_ms;
        double slope;  // the slope at which the velocity is exactly the limit
    };
    const Case cases[] = {{"塑料管", 5.0, 40}, {"钢管", 10.0, 40}, {"铸铁管", 10.0, 2}, {"塑料管", 5.0, 2}};
    for (const auto& c : cases) {
        MaterialRecord material = plasticPipe();
        material.pipeType = c.pipeType;
        material.roughness = roughnessForVelocity(110, c.slope, c.limit_ms);
        FlowSection atLimit;
        ASSERT_TRUE(PipeFlowCapacity(110, 1.0, c.slope, material.roughness, atLimit));
        ASSERT_EQ(atLimit.velocity_ms, c.limit_ms);
        // The flow is reached exactly at that slope: success there.
        PipeSearchResult r;
        EXPECT_TRUE(FindPipeSlope(material, false, 110, atLimit.flow_m3s, 1.0, r)) << c.pipeType << " " << c.slope;
        EXPECT_EQ(r.slope_permille, c.slope) << c.pipeType;
        EXPECT_EQ(r.velocity_ms, c.limit_ms) << c.pipeType;
        // A flow just above needs the next slope, which is over the limit: failure there.
        EXPECT_FALSE(FindPipeSlope(material, false, 110, std::nextafter(atLimit.flow_m3s, 1.0), 1.0, r)) << c.pipeType;
        EXPECT_EQ(r.slope_permille, c.slope + 1) << c.pipeType;
        EXPECT_GT(r.velocity_ms, c.limit_ms) << c.pipeType;
    }
}

TEST(FindPipeSlope, TriesAtMostTenThousandSlopes) {
    // A 20 mm steel pipe with n = 0.013 stays below 10 m/s up to 10,002 ‰.
    MaterialRecord steel{"钢管", {20}, {20}, "D", 0.013, "钢管"};
    FlowSection at10001;
    ASSERT_TRUE(PipeFlowCapacity(20, 1.0, 10001, 0.013, at10001));
    PipeSearchResult r;
    ASSERT_TRUE(FindPipeSlope(steel, false, 20, at10001.flow_m3s, 1.0, r));
    EXPECT_EQ(r.slope_permille, 10001);
    EXPECT_FALSE(FindPipeSlope(steel, false, 20, at10001.flow_m3s * 1.00001, 1.0, r));
}

TEST(FindPipeSlope, DiameterNotInTheListOrNoRoughnessFails) {
    PipeSearchResult r;
    EXPECT_FALSE(FindPipeSlope(plasticPipe(), false, 100, 0.001, 1.0, r));
    MaterialRecord noRoughness = plasticPipe();
    noRoughness.roughness = 0;
    EXPECT_FALSE(FindPipeSlope(noRoughness, false, 110, 0.001, 1.0, r));
    EXPECT_FALSE(FindPipeDiameter(noRoughness, false, 0.001, 1.0, 10, r));
    EXPECT_FALSE(PipeCapacityAtDiameter(noRoughness, false, 110, 1.0, 10, r));
}

TEST(FindPipeSlope, UsesTheInnerDiameterWhenAsked) {
    PipeSearchResult byNominal, byInner;
    ASSERT_TRUE(FindPipeSlope(plasticPipe(), false, 110, 0.009, 1.0, byNominal));
    ASSERT_TRUE(FindPipeSlope(plasticPipe(), true, 110, 0.009, 1.0, byInner));
    EXPECT_EQ(byInner.calcDiameter_mm, 103.6);
    EXPECT_EQ(byNominal.slope_permille, 9);   // 10 · (9 / 9.6203)² = 8.75
    EXPECT_EQ(byInner.slope_permille, 13);    // 10 · (9 / 8.1991)² = 12.05
}

// ---- PipeCapacityAtDiameter --------------------------------------------------------------

TEST(PipeCapacityAtDiameter, WhatOneCatalogueDiameterCarries) {
    PipeSearchResult r;
    ASSERT_TRUE(PipeCapacityAtDiameter(plasticPipe(), false, 110, 1.0, 10, r));
    EXPECT_NEAR(r.flow_m3s, 0.0096203, 5e-8);
    EXPECT_NEAR(r.velocity_ms, 1.0123, 5e-5);
    EXPECT_EQ(r.calcDiameter_mm, 110);
    EXPECT_EQ(r.prefix, "dn");
    ASSERT_TRUE(PipeCapacityAtDiameter(plasticPipe(), false, 110, 0.8, 10, r));
    EXPECT_NEAR(r.flow_m3s, 0.0094035, 5e-8);
    ASSERT_TRUE(PipeCapacityAtDiameter(plasticPipe(), true, 110, 1.0, 10, r));
    EXPECT_EQ(r.calcDiameter_mm, 103.6);
    EXPECT_LT(r.flow_m3s, 0.0096203);
    EXPECT_FALSE(PipeCapacityAtDiameter(plasticPipe(), false, 111, 1.0, 10, r));
}

// ---- reading the material ----------------------------------------------------------------

TEST(PipeSearches, AnErrorWhileReadingTheMaterialIsAFailure) {
    MaterialReader broken = []() -> MaterialRecord { throw std::runtime_error("entry 11O is no number"); };
    PipeSearchResult r{1, 2, "x", 3, 4, 5};
    EXPECT_FALSE(FindPipeDiameter(broken, false, 0.001, 1.0, 10, r));
    EXPECT_FALSE(FindPipeSlope(broken, false, 110, 0.001, 1.0, r));
    EXPECT_FALSE(PipeCapacityAtDiameter(broken, false, 110, 1.0, 10, r));
    EXPECT_EQ(r.nominalDiameter_mm, 1);
    EXPECT_EQ(r.prefix, "x");

    MaterialReader good = [] { return plasticPipe(); };
    ASSERT_TRUE(FindPipeDiameter(good, false, 0.009, 1.0, 10, r));
    EXPECT_EQ(r.nominalDiameter_mm, 110);
}

}  // namespace
