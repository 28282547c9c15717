#include <gtest/gtest.h>

#include "network/SegmentEditor.h"
#include "text/Number.h"

using namespace pluvora::network;
using F = SegmentField;

namespace {

const std::vector<std::string> kMaterials = {"塑料管", "钢管", "Hdpe管", "矩形明沟", "梯形明沟"};

std::vector<SegmentField> fieldsOf(const SegmentFieldLayout& layout) {
    std::vector<SegmentField> out;
    for (const auto& row : layout.rows) out.push_back(row.field);
    return out;
}

SegmentRequest request(SegmentEditMode mode, const std::string& material) {
    SegmentRequest r;
    r.mode = mode;
    r.form = newSegmentForm(kMaterials, 0, {"10", "3", "0.40", "0.013"});
    r.material = material;
    return r;
}

std::vector<std::string> column(const SegmentTable& t, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < t.rowCount(); ++r) out.push_back(t.cell(col, r));
    return out;
}

}  // namespace

TEST(SegmentEditor, FieldsShownPerModeAndKind) {
    struct Case {
        bool addMode;
        SegmentKind kind;
        std::vector<SegmentField> rows;
        const char* slopeLabel;
    };
    const Case cases[] = {
        {true, SegmentKind::Pipe, {F::Slope, F::ExtraFlow}, "管道坡度:"},
        {false, SegmentKind::Pipe, {F::Diameter, F::Slope, F::ExtraFlow}, "管道坡度:"},
        {true, SegmentKind::RectChannel, {F::Width, F::Roughness, F::Slope, F::ExtraFlow}, "明沟坡度"},
        {false, SegmentKind::RectChannel, {F::Depth, F::Width, F::Roughness, F::Slope, F::ExtraFlow}, "明沟坡度"},
        {true, SegmentKind::TrapChannel, {F::Width, F::SideSlope, F::Roughness, F::Slope, F::ExtraFlow}, "明沟坡度"},
        {false,
         SegmentKind::TrapChannel,
         {F::Depth, F::Width, F::SideSlope, F::Roughness, F::Slope, F::ExtraFlow},
         "明沟坡度"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.addMode);
        const SegmentGeometry g{12, 130, 22};
        const SegmentFieldLayout layout = ArrangeSegmentFields(c.addMode, c.kind, g);
        EXPECT_EQ(fieldsOf(layout), c.rows);
        EXPECT_STREQ(layout.slopeLabel, c.slopeLabel);
        // 31-pixel pitch from the material row; group 8 below the last field, buttons 6
        // below the group, client height group bottom + 41.
        for (std::size_t i = 0; i < layout.rows.size(); ++i)
            EXPECT_EQ(layout.rows[i].top, g.materialRowTop + 31 * static_cast<int>(i + 1));
        const int lastTop = g.materialRowTop + 31 * static_cast<int>(c.rows.size());
        EXPECT_EQ(layout.groupHeight, lastTop + g.fieldHeight + 8);
        EXPECT_EQ(layout.buttonTop, g.groupTop + layout.groupHeight + 6);
        EXPECT_EQ(layout.clientHeight, g.groupTop + layout.groupHeight + 41);
    }
}

TEST(SegmentEditor, KindOfMaterialNames) {
    EXPECT_EQ(segmentKindOf("矩形明沟"), SegmentKind::RectChannel);
    EXPECT_EQ(segmentKindOf("梯形明沟"), SegmentKind::TrapChannel);
    EXPECT_EQ(segmentKindOf("塑料管"), SegmentKind::Pipe);
    // The editor's list holds the bare names; a row's text with parameters is no list entry.
    EXPECT_EQ(segmentKindOf("梯形明沟 n=0.013 m=2"), SegmentKind::Pipe);
}

TEST(SegmentEditor, NewFormTakesTheMainWindowsTexts) {
    const SegmentForm f = newSegmentForm(kMaterials, 1, {"5", "2", "0.8", "0.014"});
    EXPECT_EQ(f[F::Length], "30");
    EXPECT_EQ(f[F::Area], "1000");
    EXPECT_TRUE(f.areaInSquareMetres);
    EXPECT_FALSE(f.lengthInKm);
    EXPECT_EQ(f[F::Runoff], "0.65");
    EXPECT_EQ(f[F::Depth], "0.50");
    EXPECT_EQ(f[F::SideSlope], "2.00");
    EXPECT_EQ(f[F::Slope], "5");
    EXPECT_EQ(f[F::ReturnPeriod], "2");
    EXPECT_EQ(f[F::Width], "0.8");
    EXPECT_EQ(f[F::Roughness], "0.014");
    EXPECT_EQ(f[F::ExtraFlow], "0");
    EXPECT_EQ(f.materialIndex, 1);
    // A main-window selection beyond the list falls back to the first entry.
    EXPECT_EQ(newSegmentForm(kMaterials, 9, {}).materialIndex, 0);
    EXPECT_EQ(newSegmentForm({}, 0, {}).materialIndex, -1);
}

TEST(SegmentEditor, ModifyFormReadsTheRow) {
    SegmentTable t;
    t.setRowCount(4);
    auto row = [&](int r, std::vector<std::pair<int, std::string>> cells) {
        for (auto& [c, v] : cells) t.setCell(c, r, v);
    };
    row(1, {{kColNumber, "1-2"}, {kColLength, "45.50"}, {kColArea, "0.1000"}, {kColReturnPeriod, "5.0"},
            {kColRunoff, "0.700"}, {kColExtraFlow, "2.50"}, {kColMaterial, "梯形明沟 n=0.014 m=1.5"},
            {kColDiameter, "0.6"}, {kColInner, "0.6×0.321"}, {kColSlope, "3.0"}});
    row(2, {{kColNumber, "2-3"}, {kColArea, "0.0123"}, {kColMaterial, "HDPE管"}, {kColDiameter, " dn300 "}});
    row(3, {{kColNumber, "3-4"}, {kColArea, "0.2"}, {kColMaterial, "矩形明沟 n=0.02"}, {kColDiameter, "1"}});

    const SegmentForm trap = segmentFormFromRow(t, 1, kMaterials, 0);
    EXPECT_EQ(trap[F::Length], "45.50");
    EXPECT_EQ(trap[F::Area], "1000");  // 0.1000 ha in m²
    EXPECT_TRUE(trap.areaInSquareMetres);
    EXPECT_EQ(trap[F::ReturnPeriod], "5.0");
    EXPECT_EQ(trap[F::Runoff], "0.700");
    EXPECT_EQ(trap.materialIndex, 4);
    EXPECT_EQ(trap[F::Roughness], "0.014");
    EXPECT_EQ(trap[F::SideSlope], "1.5");
    EXPECT_EQ(trap[F::Width], "0.6");
    EXPECT_EQ(trap[F::Depth], "0.321");
    EXPECT_EQ(trap[F::Slope], "3.0");
    EXPECT_EQ(trap[F::ExtraFlow], "2.50");
    EXPECT_FALSE(trap.diameterEntry);

    const SegmentForm pipe = segmentFormFromRow(t, 2, kMaterials, 0);
    EXPECT_EQ(pipe.materialIndex, 2);  // "HDPE管" finds "Hdpe管"
    EXPECT_EQ(pipe[F::Area], "123");
    EXPECT_EQ(pipe.diameterEntry, "dn300");

    const SegmentForm rect = segmentFormFromRow(t, 3, kMaterials, 1);
    EXPECT_EQ(rect.materialIndex, 3);
    EXPECT_EQ(rect[F::Roughness], "0.02");
    EXPECT_EQ(rect[F::SideSlope], "2.00");  // a rectangular row has none: the designed default
    EXPECT_EQ(rect[F::Depth], "");          // never calculated: no depth

    // A material the list lacks selects the main window's.
    t.setCell(kColMaterial, 2, "铸铁管");
    EXPECT_EQ(segmentFormFromRow(t, 2, kMaterials, 1).materialIndex, 1);
}

TEST(SegmentEditor, DiameterChoicesAlignInnerDiameters) {
    MaterialRecord m;
    m.prefix = "dn";
    m.nominalDiameters = {200, 300, 400.5};
    m.innerDiameters = {190, 285, 380};
    const DiameterChoices c = diameterChoices(m);
    EXPECT_EQ(c.entries, (std::vector<std::string>{"dn200", "dn300", "dn400.5"}));
    EXPECT_EQ(c.innerDiameters, (std::vector<double>{190, 285, 380}));
    EXPECT_EQ(findDiameterEntry(c, " DN300"), 1);
    EXPECT_EQ(findDiameterEntry(c, "dn250"), -1);
    EXPECT_TRUE(diameterChoices(MaterialRecord{}).entries.empty());
}

TEST(SegmentEditor, ChecksInOrderWithTheirBalloonTexts) {
    struct Case {
        const char* material;
        SegmentEditMode mode;
        SegmentField bad;
        const char* message;
        std::size_t rewritesBefore;  // fields checked (and rewritten) before the failing one
    };
    const Case cases[] = {
        {"塑料管", SegmentEditMode::Add, F::Length, "出错：[管段长度]数值有误，请检查！", 0},
        {"塑料管", SegmentEditMode::Add, F::Area, "出错：[汇水面积]数值有误，请检查！", 1},
        {"塑料管", SegmentEditMode::Add, F::Runoff, "出错：[径流系数]数值有误，请检查！", 2},
        {"塑料管", SegmentEditMode::Add, F::Slope, "出错：[管段坡度]数值有误，请检查！", 3},
        {"塑料管", SegmentEditMode::Add, F::ExtraFlow, "出错：[附加流量]数值有误，请检查！", 4},
        {"矩形明沟", SegmentEditMode::Add, F::Width, "出错：[明沟底宽]数值有误，请检查！", 5},
        {"矩形明沟", SegmentEditMode::Add, F::Roughness, "出错：[粗糙系数]数值有误，请检查！", 6},
        {"梯形明沟", SegmentEditMode::Add, F::SideSlope, "出错：[边坡系数]数值有误，请检查！", 7},
        {"塑料管", SegmentEditMode::Add, F::ReturnPeriod, "出错：[重现期]数值有误，请检查！", 5},
        {"梯形明沟", SegmentEditMode::Modify, F::ReturnPeriod, "出错：[重现期]数值有误，请检查！", 8},
        {"梯形明沟", SegmentEditMode::Modify, F::Depth, "出错：[有效水深]数值有误，请检查！", 9},
        {"矩形明沟", SegmentEditMode::Insert, F::Depth, "出错：[有效水深]数值有误，请检查！", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const char* bad : {"", "1a", "."}) {
            // An empty depth is the depth of a row never computed: allowed (below).
            if (c.bad == F::Depth && *bad == '\0') continue;
            SegmentRequest r = request(c.mode, c.material);
            r.form[c.bad] = bad;
            const SegmentOutcome o = confirmSegment(r);
            ASSERT_TRUE(o.error);
            EXPECT_EQ(o.error->field, c.bad);
            EXPECT_EQ(o.error->message, c.message);
            EXPECT_EQ(o.rewrites.size(), c.rewritesBefore);
            EXPECT_FALSE(o.input);
        }
    }
    // Fields that a kind does not use are not checked.
    SegmentRequest pipe = request(SegmentEditMode::Modify, "塑料管");
    pipe.form[F::Width] = pipe.form[F::Roughness] = pipe.form[F::SideSlope] = pipe.form[F::Depth] = "x";
    EXPECT_FALSE(confirmSegment(pipe).error);
    SegmentRequest added = request(SegmentEditMode::Add, "矩形明沟");
    added.form[F::Depth] = added.form[F::SideSlope] = "x";
    EXPECT_FALSE(confirmSegment(added).error);
}

TEST(SegmentEditor, ConfirmedTextsAreRewrittenAndHandedOn) {
    SegmentRequest r = request(SegmentEditMode::Modify, "梯形明沟");
    r.form[F::Length] = "1.250";
    r.form.lengthInKm = true;
    r.form[F::Area] = "0.5000";
    r.form.areaInSquareMetres = false;
    r.form[F::SideSlope] = "2.00";
    r.form[F::Roughness] = "0.0130";
    r.form[F::Width] = "0.40";
    r.form[F::Depth] = "0.250";
    r.form[F::ExtraFlow] = "1.50";
    const SegmentOutcome o = confirmSegment(r);
    ASSERT_TRUE(o.input);
    auto rewriteOf = [&](SegmentField f) {
        for (auto& [field, t] : o.rewrites)
            if (field == f) return t;
        return std::string("(none)");
    };
    EXPECT_EQ(rewriteOf(F::Length), "1.25");
    EXPECT_EQ(rewriteOf(F::Area), "0.5");
    EXPECT_EQ(rewriteOf(F::SideSlope), "2");
    EXPECT_EQ(rewriteOf(F::Roughness), "0.013");
    EXPECT_EQ(rewriteOf(F::Depth), "0.25");
    EXPECT_EQ(o.input->sideSlopeText, "2");
    EXPECT_EQ(o.input->roughnessText, "0.013");
    EXPECT_DOUBLE_EQ(o.input->length, 1.25);
    EXPECT_TRUE(o.input->lengthInKm);
    EXPECT_FALSE(o.input->areaInSquareMetres);
    EXPECT_DOUBLE_EQ(o.input->effectiveDepth, 0.25);
    EXPECT_DOUBLE_EQ(o.input->additionalFlow, 1.5);

    // The written row: the editor's numbers in the table's forms.
    SegmentTable t;
    writeConfirmedSegment(t, SegmentEditMode::Add, *o.input, 0);
    writeConfirmedSegment(t, SegmentEditMode::Modify, *o.input, 1);
    EXPECT_EQ(t.cell(kColLength, 1), "1250.00");
    EXPECT_EQ(t.cell(kColArea, 1), "0.5000");
    EXPECT_EQ(t.cell(kColMaterial, 1), "梯形明沟 n=0.013 m=2");
    EXPECT_EQ(t.cell(kColInner, 1), "0.4×0.25");
}

TEST(SegmentEditor, DiameterWrittenInModifyAndInsertButNotInAdd) {
    DiameterChoices d{{"dn200", "dn300"}, {190, 285}};
    struct Case {
        SegmentEditMode mode;
        bool calcByInner;
        const char* col14;
        const char* col15;
    };
    const Case cases[] = {
        {SegmentEditMode::Add, true, "", ""},
        {SegmentEditMode::Insert, true, "dn300", "285"},
        {SegmentEditMode::Modify, true, "dn300", "285"},
        {SegmentEditMode::Modify, false, "dn300", "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.calcByInner);
        SegmentTable t;
        for (const char* len : {"10", "20", "30"}) {
            SegmentRequest first = request(SegmentEditMode::Add, "塑料管");
            first.form[F::Length] = len;
            writeConfirmedSegment(t, SegmentEditMode::Add, *confirmSegment(first).input, 0);
        }
        SegmentRequest r = request(c.mode, "塑料管");
        r.form[F::Length] = "99";
        r.diameters = d;
        r.diameterIndex = 1;
        r.calcByInner = c.calcByInner;
        const SegmentOutcome o = confirmSegment(r);
        ASSERT_TRUE(o.input);
        const int row = writeConfirmedSegment(t, c.mode, *o.input, 2);
        EXPECT_EQ(t.cell(kColLength, row), "99.00");
        EXPECT_EQ(t.cell(kColDiameter, row), c.col14);
        EXPECT_EQ(t.cell(kColInner, row), c.col15);
        if (c.mode == SegmentEditMode::Insert) {
            // Inserted before row 2 of three: the former rows 2 and 3 follow intact.
            EXPECT_EQ(column(t, kColLength), (std::vector<std::string>{"10.00", "99.00", "20.00", "30.00"}));
            EXPECT_EQ(column(t, kColNumber), (std::vector<std::string>{"1-2", "2-3", "3-4", "4-5"}));
        }
    }
    // No diameter chosen (a row whose diameter is not listed): columns 14 and 15 stay empty.
    SegmentRequest none = request(SegmentEditMode::Modify, "塑料管");
    none.diameters = d;
    none.diameterIndex = -1;
    EXPECT_FALSE(confirmSegment(none).input->diameterEntry);
}

// A slope must be above zero: −2‰ (a typed minus) and 0 are refused at the slope field,
// after length, area and runoff; the smallest positive value passes.
TEST(SegmentEditor, ASlopeOfZeroOrBelowIsRefusedAtItsField) {
    const struct {
        const char* text;
        bool refused;
    } cases[] = {{"-2", true}, {"-0.1", true}, {"0", true}, {"-0", true}, {"0.1", false}, {"2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const char* material : {"塑料管", "矩形明沟"}) {
            SegmentRequest r = request(SegmentEditMode::Add, material);
            r.form[F::Slope] = c.text;
            const SegmentOutcome o = confirmSegment(r);
            EXPECT_EQ(o.error.has_value(), c.refused);
            if (!c.refused) continue;
            EXPECT_EQ(o.error->field, F::Slope);
            EXPECT_EQ(o.error->message, "出错：[管段坡度]应大于0，请检查！");
            EXPECT_EQ(o.rewrites.size(), 3u);
        }
    }
}

// A channel row no pass computed has no depth: the editor opens with an empty depth and
// modifies the row without one; the row still has none (初算 finds it).
TEST(SegmentEditor, AChannelRowNeverComputedIsModifiedWithoutADepth) {
    SegmentTable t;
    SegmentRequest add = request(SegmentEditMode::Add, "矩形明沟");
    add.form[F::Width] = "1.2";
    writeConfirmedSegment(t, SegmentEditMode::Add, *confirmSegment(add).input, 0);
    ASSERT_EQ(t.cell(kColInner, 1), "");
    SegmentRequest modify = request(SegmentEditMode::Modify, "矩形明沟");
    modify.form[F::Width] = "1.5";
    modify.form[F::Depth] = "";
    const SegmentOutcome o = confirmSegment(modify);
    ASSERT_FALSE(o.error) << o.error->message;
    writeConfirmedSegment(t, SegmentEditMode::Modify, *o.input, 1);
    EXPECT_EQ(t.cell(kColDiameter, 1), "1.5");
    EXPECT_EQ(t.cell(kColInner, 1), "");
    // With a depth typed, the row keeps it.
    modify.form[F::Depth] = "0.3";
    writeConfirmedSegment(t, SegmentEditMode::Modify, *confirmSegment(modify).input, 1);
    EXPECT_EQ(t.cell(kColInner, 1), "1.5×0.3");
}

// The additional-flow field says the one rule of every table.
TEST(SegmentEditor, TheAdditionalFlowTooltipSaysItStaysOnItsSegment) {
    const std::string tip = segmentField(F::ExtraFlow).tooltip;
    EXPECT_NE(tip.find("只计入本管段"), std::string::npos) << tip;
    EXPECT_NE(tip.find("不自动传到下游"), std::string::npos) << tip;
}

TEST(SegmentEditor, InsertedChannelKeepsItsDepth) {
    SegmentTable t;
    writeConfirmedSegment(t, SegmentEditMode::Add, *confirmSegment(request(SegmentEditMode::Add, "塑料管")).input, 0);
    SegmentRequest r = request(SegmentEditMode::Insert, "矩形明沟");
    r.form[F::Width] = "1.2";
    r.form[F::Depth] = "0.35";
    writeConfirmedSegment(t, SegmentEditMode::Insert, *confirmSegment(r).input, 1);
    EXPECT_EQ(t.cell(kColMaterial, 1), "矩形明沟 n=0.013");
    EXPECT_EQ(t.cell(kColDiameter, 1), "1.2");
    EXPECT_EQ(t.cell(kColInner, 1), "1.2×0.35");
    EXPECT_EQ(t.cell(kColMaterial, 2), "塑料管");
}

TEST(SegmentEditor, ModeTexts) {
    EXPECT_STREQ(segmentModeTexts(SegmentEditMode::Add).caption, "添加数据");
    EXPECT_STREQ(segmentModeTexts(SegmentEditMode::Add).confirm, "添加");
    EXPECT_STREQ(segmentModeTexts(SegmentEditMode::Insert).caption, "插入数据");
    EXPECT_STREQ(segmentModeTexts(SegmentEditMode::Insert).confirm, "插入");
    EXPECT_STREQ(segmentModeTexts(SegmentEditMode::Modify).caption, "修改数据");
    EXPECT_STREQ(segmentModeTexts(SegmentEditMode::Modify).confirm, "修改");
}
