#include "network/SegmentEditor.h"

#include <algorithm>
#include <stdexcept>

#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {
namespace {

using F = SegmentField;

std::size_t at(SegmentField f) { return static_cast<std::size_t>(f); }

std::string inputErrorText(const char* checkName) {
    return std::string("出错：") + checkName + "数值有误，请检查！";
}

int indexOfIgnoringCase(const std::vector<std::string>& list, std::string_view text) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (text::EqualsIgnoreAsciiCase(list[i], text)) return static_cast<int>(i);
    return -1;
}

}  // namespace

SegmentKind segmentKindOf(std::string_view material) {
    if (material == kRectChannel) return SegmentKind::RectChannel;
    if (material == kTrapChannel) return SegmentKind::TrapChannel;
    return SegmentKind::Pipe;
}

const std::array<SegmentFieldSpec, kSegmentFieldCount>& segmentFields() {
    static const std::array<SegmentFieldSpec, kSegmentFieldCount> fields = {{
        {F::Length, "edt_PipeLength", "管段长度：", "30", "请输入管道长度", "", "", "[管段长度]", true, false},
        {F::Area, "edt_WaterArea", "汇水面积：", "1000", "请输入汇水面积", "", "", "[汇水面积]", true, false},
        {F::ReturnPeriod, "edt_RepeatYear", "   重现期：", "3", "请输入重现期", "年", "", "[重现期]", true, false},
        {F::Runoff, "edt_JingLiuXiShu", "径流系数：", "0.65", "请输入径流系数", "", "", "[径流系数]", true, false},
        {F::Material, "cbb_Pipe", "管道材质：", "", "", "", "", "", false, false},
        {F::Diameter, "cbb_Diameter", "管径：", "", "", "", "", "", false, false},
        {F::Depth, "EditGouShen", "有效水深：", "0.50", "请输入明沟深度", "m", "有效水深，导出excel后可以加上超高作为沟深",
         "[有效水深]", false, true},
        {F::Width, "EditGouKuan", "明沟底宽：", "0.40", "明沟底部的宽度", "m", "", "[明沟底宽]", false, true},
        {F::SideSlope, "EditBianPoXiShu", "边坡系数：", "2.00", "边坡系数m=B/H", "", "", "[边坡系数]", false, true},
        {F::Roughness, "EditGouCuCaoXiShu", "粗糙系数：", "0.013", "请输入粗糙系数", "", "", "[粗糙系数]", false, true},
        {F::Slope, "edt_HengGuanPoDu", kSlopeLabelPipe, "10", "请输入管段坡度", "‰(千分)", "", "[管段坡度]", false, true},
        {F::ExtraFlow, "edt_ZhuanFlow", "附加流量：", "0", "请输入附加流量", "L/s", kExtraFlowTooltip, "[附加流量]",
         false, true},
    }};
    return fields;
}

const SegmentFieldSpec& segmentField(SegmentField field) { return segmentFields().at(at(field)); }

SegmentModeTexts segmentModeTexts(SegmentEditMode mode) {
    switch (mode) {
    case SegmentEditMode::Add: return {"添加数据", "添加"};
    case SegmentEditMode::Insert: return {"插入数据", "插入"};
    case SegmentEditMode::Modify: return {"修改数据", "修改"};
    }
    throw std::invalid_argument("no such editor mode");
}

SegmentFieldLayout ArrangeSegmentFields(bool addMode, SegmentKind kind, const SegmentGeometry& g) {
    std::vector<SegmentField> order;
    if (kind == SegmentKind::Pipe) {
        if (!addMode) order.push_back(F::Diameter);
    } else {
        if (!addMode) order.push_back(F::Depth);
        order.push_back(F::Width);
        if (kind == SegmentKind::TrapChannel) order.push_back(F::SideSlope);
        order.push_back(F::Roughness);
    }
    order.push_back(F::Slope);
    order.push_back(F::ExtraFlow);

    SegmentFieldLayout layout;
    int top = g.materialRowTop;
    for (SegmentField f : order) {
        top += kSegmentRowPitch;
        layout.rows.push_back({f, top});
    }
    layout.slopeLabel = kind == SegmentKind::Pipe ? kSlopeLabelPipe : kSlopeLabelChannel;
    layout.groupHeight = top + g.fieldHeight + 8;
    const int groupBottom = g.groupTop + layout.groupHeight;
    layout.buttonTop = groupBottom + 6;
    layout.clientHeight = groupBottom + 41;
    return layout;
}

// The editor as designed, the main window's material selected.
static SegmentForm designedForm(const std::vector<std::string>& materials, int mainMaterialIndex) {
    SegmentForm form;
    for (const SegmentFieldSpec& spec : segmentFields()) form[spec.field] = spec.defaultText;
    const int n = static_cast<int>(materials.size());
    form.materialIndex = mainMaterialIndex >= 0 && mainMaterialIndex < n ? mainMaterialIndex : (n ? 0 : -1);
    return form;
}

SegmentForm newSegmentForm(const std::vector<std::string>& materials, int mainMaterialIndex,
                           const SegmentDefaults& defaults) {
    SegmentForm form = designedForm(materials, mainMaterialIndex);
    form[F::Slope] = defaults.slope;
    form[F::ReturnPeriod] = defaults.returnPeriod;
    form[F::Width] = defaults.bottomWidth;
    form[F::Roughness] = defaults.roughness;
    form[F::ExtraFlow] = "0";
    return form;
}

SegmentForm segmentFormFromRow(const SegmentTable& table, int row, const std::vector<std::string>& materials,
                               int mainMaterialIndex) {
    SegmentForm form = designedForm(materials, mainMaterialIndex);
    auto cell = [&](int col) -> const std::string& { return table.cell(col, row); };
    form[F::Length] = cell(kColLength);
    form.lengthInKm = false;
    const auto area = text::tryTextToFloat(cell(kColArea));
    form[F::Area] = area ? text::FormatGeneral(*area * 10000) : cell(kColArea);
    form.areaInSquareMetres = true;
    form[F::Runoff] = cell(kColRunoff);

    const std::string& materialCell = cell(kColMaterial);
    int index = -1;
    if (materialCell.find(kTrapChannel) != std::string::npos)
        index = indexOfIgnoringCase(materials, kTrapChannel);
    else if (materialCell.find(kRectChannel) != std::string::npos)
        index = indexOfIgnoringCase(materials, kRectChannel);
    else
        index = indexOfIgnoringCase(materials, materialCell);
    if (index >= 0) form.materialIndex = index;

    if (isChannelText(materialCell)) {
        form[F::Roughness] = text::TextBetween(materialCell, "n=", " ");
        form[F::SideSlope] = materialCell.find(kTrapChannel) != std::string::npos
                                 ? text::TextBetween(materialCell, "m=", " ")
                                 : segmentField(F::SideSlope).defaultText;
        form[F::Width] = cell(kColDiameter);
        form[F::Depth] = text::TextBetween(cell(kColInner), "×", " ");
    } else {
        form.diameterEntry = text::Trim(cell(kColDiameter));
    }
    form[F::ReturnPeriod] = cell(kColReturnPeriod);
    form[F::Slope] = cell(kColSlope);
    form[F::ExtraFlow] = cell(kColExtraFlow);
    return form;
}

DiameterChoices diameterChoices(const MaterialRecord& record) {
    DiameterChoices choices;
    for (std::size_t i = 0; i < record.nominalDiameters.size(); ++i) {
        choices.entries.push_back(record.prefix + text::FormatGeneral(record.nominalDiameters[i]));
        choices.innerDiameters.push_back(i < record.innerDiameters.size() ? record.innerDiameters[i] : 0);
    }
    return choices;
}

int findDiameterEntry(const DiameterChoices& choices, std::string_view text) {
    return indexOfIgnoringCase(choices.entries, text::TrimView(text));
}

SegmentOutcome confirmSegment(const SegmentRequest& request) {
    SegmentOutcome outcome;
    const SegmentForm& form = request.form;
    const SegmentKind kind = segmentKindOf(request.material);
    const bool channel = kind != SegmentKind::Pipe;

    std::vector<SegmentField> checks = {F::Length, F::Area, F::Runoff, F::Slope, F::ExtraFlow};
    if (channel) {
        checks.push_back(F::Width);
        checks.push_back(F::Roughness);
        if (kind == SegmentKind::TrapChannel) checks.push_back(F::SideSlope);
    }
    checks.push_back(F::ReturnPeriod);
    // A channel row no pass has computed has no depth yet: an empty depth leaves it so.
    const bool depthGiven = !text::TrimView(form[F::Depth]).empty();
    if (channel && request.mode != SegmentEditMode::Add && depthGiven) checks.push_back(F::Depth);

    std::array<double, kSegmentFieldCount> value{};
    for (SegmentField f : checks) {
        const auto v = text::tryTextToFloat(form[f]);
        if (!v) {
            outcome.error = SegmentInputError{f, inputErrorText(segmentField(f).checkName)};
            return outcome;
        }
        // A slope of zero or below carries nothing downhill: refused at its field.
        if (f == F::Slope && !(*v > 0)) {
            outcome.error = SegmentInputError{f, std::string("出错：") + segmentField(f).checkName + "应大于0，请检查！"};
            return outcome;
        }
        value[at(f)] = *v;
        outcome.rewrites.emplace_back(f, text::FormatGeneral(*v));
    }
    auto rewritten = [&](SegmentField f) {
        for (const auto& [field, t] : outcome.rewrites)
            if (field == f) return t;
        return std::string();
    };

    SegmentInput in;
    in.length = value[at(F::Length)];
    in.lengthInKm = form.lengthInKm;
    in.area = value[at(F::Area)];
    in.areaInSquareMetres = form.areaInSquareMetres;
    in.returnPeriod = value[at(F::ReturnPeriod)];
    in.runoffCoefficient = value[at(F::Runoff)];
    in.material = request.material;
    if (channel) {
        in.bottomWidth = value[at(F::Width)];
        in.roughnessText = rewritten(F::Roughness);
        if (kind == SegmentKind::TrapChannel) in.sideSlopeText = rewritten(F::SideSlope);
        in.effectiveDepth = value[at(F::Depth)];
        in.depthGiven = depthGiven;
    } else if (request.mode != SegmentEditMode::Add && request.diameterIndex >= 0 &&
               request.diameterIndex < static_cast<int>(request.diameters.entries.size())) {
        const auto i = static_cast<std::size_t>(request.diameterIndex);
        in.diameterEntry = request.diameters.entries[i];
        in.innerDiameter = i < request.diameters.innerDiameters.size() ? request.diameters.innerDiameters[i] : 0;
    }
    in.calcByInner = request.calcByInner;
    in.slope = value[at(F::Slope)];
    in.additionalFlow = value[at(F::ExtraFlow)];
    outcome.input = std::move(in);
    return outcome;
}

const std::array<NodeFieldSpec, kNodeFieldCount>& nodeFields() {
    static const std::array<NodeFieldSpec, kNodeFieldCount> fields = {{
        {NodeField::Upstream, "edt_UpNode", "起点：", "上游节点", "", "管段上游的检查井", "[起点]"},
        {NodeField::Downstream, "edt_DownNode", "终点：", "下游节点", "", "管段下游的检查井", "[终点]"},
        {NodeField::UpstreamGround, "edt_UpGround", "起点地面标高：", "可不填", "m", "起点检查井处的地面标高",
         "[起点地面标高]"},
        {NodeField::DownstreamGround, "edt_DownGround", "终点地面标高：", "可不填", "m", "终点检查井处的地面标高",
         "[终点地面标高]"},
    }};
    return fields;
}

namespace {

// A node number no segment of the table uses: one more than the largest whole-number node.
std::string freshNodeNumber(const SegmentTable& table) {
    long long largest = 0;
    for (int r = 1; r < table.rowCount(); ++r) {
        const SegmentNodes s = table.segmentNodes(r);
        for (const std::string* name : {&s.upstream, &s.downstream}) {
            if (name->empty() || name->size() > 15) continue;
            bool digits = true;
            for (char ch : *name) digits = digits && ch >= '0' && ch <= '9';
            if (digits) largest = std::max(largest, std::stoll(*name));
        }
    }
    return std::to_string(largest + 1);
}

}  // namespace

SegmentNodeForm nodeFormFor(const SegmentTable& table, SegmentEditMode mode, int currentRow) {
    using N = NodeField;
    SegmentNodeForm form;
    const bool dataRow = currentRow >= 1 && currentRow < table.rowCount() && !table.isEmpty();
    if (mode == SegmentEditMode::Modify && dataRow) {
        const SegmentNodes s = table.segmentNodes(currentRow);
        form[N::Upstream] = s.upstream;
        form[N::Downstream] = s.downstream;
    } else if (!table.hasEditedNodes()) {
        // The numbering the new row gets.
        int row = table.isEmpty() ? 1 : table.rowCount();
        if (mode == SegmentEditMode::Insert && dataRow) row = currentRow;
        form[N::Upstream] = std::to_string(row);
        form[N::Downstream] = std::to_string(row + 1);
    } else if (mode == SegmentEditMode::Insert && dataRow) {
        form[N::Upstream] = freshNodeNumber(table);
        form[N::Downstream] = table.segmentNodes(currentRow).upstream;
    } else {
        // Continue below the last row where its downstream node has no segment leaving it;
        // otherwise (the last row is a lateral into the trunk) a new node draining into the
        // last row's upstream node. Neither pair can make a bifurcation or a cycle: the
        // fresh node has no segment yet.
        const SegmentNodes last = table.segmentNodes(table.rowCount() - 1);
        bool leaves = false;
        for (int r = 1; r < table.rowCount(); ++r) leaves = leaves || table.segmentNodes(r).upstream == last.downstream;
        if (!leaves) {
            form[N::Upstream] = last.downstream;
            form[N::Downstream] = freshNodeNumber(table);
        } else {
            form[N::Upstream] = freshNodeNumber(table);
            form[N::Downstream] = last.upstream;
        }
    }
    // A chain's new row takes the elevations its numbered nodes will have; a new row of a
    // network those of nodes it shares.
    const bool shiftsChain = mode == SegmentEditMode::Insert && dataRow && !table.hasEditedNodes();
    form[N::UpstreamGround] = table.groundText(form[N::Upstream]);
    form[N::DownstreamGround] = shiftsChain ? std::string() : table.groundText(form[N::Downstream]);
    return form;
}

NodeOutcome confirmSegmentNodes(const SegmentNodeForm& form) {
    using N = NodeField;
    NodeOutcome outcome;
    auto fail = [&](NodeField f, const std::string& what) {
        outcome.error = NodeInputError{f, std::string("出错：") + nodeFields()[static_cast<std::size_t>(f)].checkName + what};
        return outcome;
    };
    SegmentNodesInput in;
    in.upstream = text::Trim(form[N::Upstream]);
    in.downstream = text::Trim(form[N::Downstream]);
    if (in.upstream.empty()) return fail(N::Upstream, "不能为空！");
    if (in.downstream.empty()) return fail(N::Downstream, "不能为空！");
    if (in.upstream == in.downstream) return fail(N::Downstream, "不能与起点相同！");
    for (N f : {N::UpstreamGround, N::DownstreamGround}) {
        const std::string t = text::Trim(form[f]);
        std::string& target = f == N::UpstreamGround ? in.upstreamGround : in.downstreamGround;
        if (t.empty()) continue;
        const auto v = text::tryTextToFloat(t);
        if (!v) return fail(f, "数值有误，请检查！");
        target = text::FormatGeneral(*v);
    }
    outcome.input = std::move(in);
    return outcome;
}

int writeConfirmedSegment(SegmentTable& table, SegmentEditMode mode, const SegmentInput& input, int currentRow) {
    const int row = table.writeSegmentRow(mode, input, currentRow);
    // The inserted row keeps the diameter or depth its editor showed, as a modified one does.
    if (mode == SegmentEditMode::Insert) table.writeSegmentRow(SegmentEditMode::Modify, input, row);
    return row;
}

}  // namespace pluvora::network
