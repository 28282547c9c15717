// The segment editor's rules: the fields of one segment, which of them show for a material
// and where, the texts they open with (new segment or an existing row), the checks of a
// confirmation and the row it writes. The dialog TFormAddDetailData only binds its
// controls to these.
//
// Modes: add (a segment at the end), insert (before the current row), modify (the current
// row). Material kinds: a pipe material, "矩形明沟" (rectangular channel) or "梯形明沟"
// (trapezoidal channel).
//
// An inserted segment is written as a modified one: the diameter or the effective depth
// its editor shows is the one the row keeps (only add mode has no such field).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/MaterialRecord.h"
#include "network/SegmentTable.h"

namespace pluvora::network {

enum class SegmentKind : int { Pipe = 0, RectChannel = 1, TrapChannel = 2 };

// The kind of a material name as the editor's material list shows it.
SegmentKind segmentKindOf(std::string_view material);

// The editor's fields, top to bottom as designed.
enum class SegmentField : int {
    Length,        // edt_PipeLength
    Area,          // edt_WaterArea
    ReturnPeriod,  // edt_RepeatYear
    Runoff,        // edt_JingLiuXiShu
    Material,      // cbb_Pipe
    Diameter,      // cbb_Diameter
    Depth,         // EditGouShen
    Width,         // EditGouKuan
    SideSlope,     // EditBianPoXiShu
    Roughness,     // EditGouCuCaoXiShu
    Slope,         // edt_HengGuanPoDu
    ExtraFlow,     // edt_ZhuanFlow
};
inline constexpr std::size_t kSegmentFieldCount = 12;

// The additional-flow field's tooltip: the one rule of every table, chain or network.
inline constexpr const char* kExtraFlowTooltip =
    "本管段承接的外来流量（L/s）：只计入本管段，不自动传到下游管段；下游管段也承接这股流量时，请在其行内同样填写";

struct SegmentFieldSpec {
    SegmentField field;
    const char* control;      // the control's name
    const char* label;        // the label in front of it
    const char* defaultText;  // the text of a fresh editor (edits only)
    const char* placeholder;  // grey text of the empty edit
    const char* unit;         // label behind it; empty when none (or a unit drop-down)
    const char* tooltip;
    const char* checkName;    // the bracketed name of its check, "" when it is not checked
    bool digitsOnly;          // accepts only 0-9, "." and Backspace
    bool inputMethodOff;      // no input method editor
};

// The twelve fields in the order of SegmentField.
const std::array<SegmentFieldSpec, kSegmentFieldCount>& segmentFields();
const SegmentFieldSpec& segmentField(SegmentField field);

// The unit drop-downs: length "m" / "km" (default "m"), area "ha" / "m2" (default "m2").
inline constexpr std::array<const char*, 2> kLengthUnits = {"m", "km"};
inline constexpr std::array<const char*, 2> kAreaUnits = {"ha", "m2"};
inline constexpr const char* kSlopeLabelPipe = "管道坡度:";
inline constexpr const char* kSlopeLabelChannel = "明沟坡度";

// The window caption and the confirm button's caption of a mode.
struct SegmentModeTexts {
    const char* caption;
    const char* confirm;
};
SegmentModeTexts segmentModeTexts(SegmentEditMode mode);

// Where the rows below the material row go (ArrangeSegmentFields). Rows follow each other
// at a pitch of 31 pixels, the first 31 pixels below the material row; every row not
// listed is hidden. The group of fields ends 8 pixels below the additional-flow field, the
// buttons sit 6 pixels below the group, and the client height is the group's bottom + 41.
inline constexpr int kSegmentRowPitch = 31;
struct SegmentGeometry {
    int groupTop = 0;        // the group's top in the dialog
    int materialRowTop = 0;  // the material row's top inside the group
    int fieldHeight = 0;     // height of an edit
};
struct SegmentFieldRow {
    SegmentField field;
    int top;  // inside the group
};
struct SegmentFieldLayout {
    std::vector<SegmentFieldRow> rows;  // the visible rows below the material row, in order
    const char* slopeLabel = kSlopeLabelPipe;
    int groupHeight = 0;
    int buttonTop = 0;     // in the dialog
    int clientHeight = 0;  // of the dialog
};
SegmentFieldLayout ArrangeSegmentFields(bool addMode, SegmentKind kind, const SegmentGeometry& geometry);

// The texts the editor's fields hold (one per field; Material and Diameter unused) and its
// selections.
struct SegmentForm {
    std::array<std::string, kSegmentFieldCount> text;
    bool lengthInKm = false;
    bool areaInSquareMetres = true;
    int materialIndex = -1;  // in the material list, -1: none
    // The diameter entry to select once the material's list is filled (modify mode); none:
    // the first entry in a fresh editor, no entry for a row whose diameter is not listed.
    std::optional<std::string> diameterEntry;
    std::string& operator[](SegmentField f) { return text[static_cast<std::size_t>(f)]; }
    const std::string& operator[](SegmentField f) const { return text[static_cast<std::size_t>(f)]; }
};

// The main window's texts a new segment starts from.
struct SegmentDefaults {
    std::string slope;         // EditHengGuanPoDu
    std::string returnPeriod;  // EditRepeatYear
    std::string bottomWidth;   // EditGouKuan
    std::string roughness;     // EditGouCuCaoXiShu
};

// A fresh editor in add or insert mode: the designed defaults, the main window's slope,
// return period, bottom width and roughness, additional flow "0", and the main window's
// material selected.
SegmentForm newSegmentForm(const std::vector<std::string>& materials, int mainMaterialIndex,
                           const SegmentDefaults& defaults);

// The editor in modify mode on data row `row`: length as stored (m), area in m² (general
// number text of column 2 × 10000), the row's material (channels by kind, a pipe by its
// name, ignoring ASCII case; else the main window's), and the row's other inputs.
SegmentForm segmentFormFromRow(const SegmentTable& table, int row, const std::vector<std::string>& materials,
                               int mainMaterialIndex);

// The diameter list of a pipe material: prefix + nominal diameter (general number text)
// for every catalogue entry, with the inner diameters aligned entry by entry.
struct DiameterChoices {
    std::vector<std::string> entries;
    std::vector<double> innerDiameters;
};
DiameterChoices diameterChoices(const MaterialRecord& record);
// The index of the entry equal to the trimmed text (ignoring ASCII case), or -1.
int findDiameterEntry(const DiameterChoices& choices, std::string_view text);

// A confirmation: the mode, the fields' texts and selections.
struct SegmentRequest {
    SegmentEditMode mode = SegmentEditMode::Add;
    SegmentForm form;
    std::string material;   // the selected material's text
    DiameterChoices diameters;
    int diameterIndex = -1;  // the selected diameter entry, -1: none
    bool calcByInner = true;  // the main window's "按内径计算"
};

struct SegmentInputError {
    SegmentField field;
    std::string message;  // "出错：[管段长度]数值有误，请检查！"
};

struct SegmentOutcome {
    // Texts to put back into their fields: every field checked before the first failure
    // (or all checked ones), rewritten as the general number text of its value.
    std::vector<std::pair<SegmentField, std::string>> rewrites;
    std::optional<SegmentInputError> error;
    // The row's inputs when every check passed.
    std::optional<SegmentInput> input;
};

// Checks, in this order: length, area, runoff coefficient, slope, additional flow; for a
// channel the bottom width and the roughness, for a trapezoidal one also the side slope;
// then the return period, and (insert and modify) a channel's effective depth unless it is
// empty (a row no pass computed yet: it keeps no depth). The first field that is no number
// stops the confirmation with its balloon text; so does a slope of zero or below
// ("出错：[管段坡度]应大于0，请检查！").
SegmentOutcome confirmSegment(const SegmentRequest& request);

// --- Node fields ---------------------------------------------------------------------------
// Four more fields under the segment's fields: the two node texts and their optional ground
// elevations. A chain's editor shows today's numbering; confirming those unchanged keeps
// the chain (and no elevation typed keeps it a pure chain).
enum class NodeField : int { Upstream, Downstream, UpstreamGround, DownstreamGround };
inline constexpr std::size_t kNodeFieldCount = 4;

struct NodeFieldSpec {
    NodeField field;
    const char* control;      // the control's name
    const char* label;        // "起点：", "终点：", "起点地面标高：", "终点地面标高："
    const char* placeholder;
    const char* unit;         // "m" for the elevations
    const char* tooltip;
    const char* checkName;    // bracketed name in the error text
};
const std::array<NodeFieldSpec, kNodeFieldCount>& nodeFields();

struct SegmentNodeForm {
    std::array<std::string, kNodeFieldCount> text;
    std::string& operator[](NodeField f) { return text[static_cast<std::size_t>(f)]; }
    const std::string& operator[](NodeField f) const { return text[static_cast<std::size_t>(f)]; }
};

// The node fields an editor opens with: modify: the row's nodes and their elevations; add
// and insert in a chain: the numbering the new row will get; add in a network: the last
// row's downstream node as upstream and a new node number as downstream, or, when a
// segment already leaves that node (the last row is a lateral), a new node number as
// upstream and the last row's upstream node as downstream; insert in a network: a new node
// number as upstream and the current row's upstream node as downstream. Every proposed
// pair keeps a valid network valid.
SegmentNodeForm nodeFormFor(const SegmentTable& table, SegmentEditMode mode, int currentRow);

struct NodeInputError {
    NodeField field;
    std::string message;  // "出错：[起点]不能为空！", "出错：[终点]不能与起点相同！",
                          // "出错：[起点地面标高]数值有误，请检查！"
};
struct NodeOutcome {
    std::optional<NodeInputError> error;
    std::optional<SegmentNodesInput> input;  // texts trimmed, elevations as general number texts
};
// Checks: both nodes non-empty and different, each elevation empty or a number. A dialog
// confirms the segment's fields (confirmSegment) and then these, and hands the result on
// as SegmentInput::nodes to writeConfirmedSegment. An elevation left empty removes the
// node's elevation (the form opens with the node's current one).
NodeOutcome confirmSegmentNodes(const SegmentNodeForm& form);

// Writes a confirmed segment (add: at the end; insert: before currentRow; modify: over
// currentRow) and returns the row written.
int writeConfirmedSegment(SegmentTable& table, SegmentEditMode mode, const SegmentInput& input, int currentRow);

}  // namespace pluvora::network
