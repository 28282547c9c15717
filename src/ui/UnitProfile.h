// The longitudinal profile window TFormProfile ("纵断面图"): the path from a chosen head node
// of the segment table down to its outlet, drawn by the profile painter (ground line, crown,
// invert, node labels, diameters and slopes), the nodes of the path listed under it with
// their chainage, ground elevation and inverts, and the picture exported as PNG. Above the
// picture the grade line's inputs (出水口水位, 局部损失系数, 安全超高: network/GradeLine.h) and the
// button "水力坡度线" add the hydraulic grade line to the picture and the node list (level and
// flags); a bad number gets the balloon. The main window's grid starts the edits (and the line
// it shows) and takes back the texts of the last line computed here for its water-level
// columns. "导出DXF" writes the same path as a CAD drawing (drawing/ProfileDxf.h) at the
// horizontal and vertical scales of the two edits beside it. The path and its figures are
// the core's (network::profileFrom); the window binds them.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "network/GradeLine.h"
#include "network/NetworkTree.h"
#include "network/SegmentTable.h"

class BalloonHint;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Shown instead of the window when the table has no segment.
inline constexpr const char* kNoProfileData = "没有管段数据，无法绘制纵断面图！";

class TFormProfile : public QDialog {
    Q_OBJECT
public:
    // The columns of the node list SG_ProfileNodes.
    enum NodeColumn : int {
        kNodeName, kNodeChainage, kNodeGround, kNodeInvertIn, kNodeInvertOut, kNodeLevel, kNodeFlags, kNodeColumns
    };
    using Roughness = std::function<std::optional<double>(const std::string& material)>;

    // The window on a copy of the table, the first head node chosen; `roughness` gives the
    // pipe materials' n for the grade line.
    TFormProfile(QWidget* owner, const pluvora::network::SegmentTable& table, const std::vector<std::string>& heads,
                 Roughness roughness = {});

    // The upstream nodes of the head segments (no segment ends at them), in row order.
    // Throws NetworkError for a network that is no forest.
    static std::vector<std::string> headNodes(const pluvora::network::SegmentTable& table);

    // The profile drawn now.
    const pluvora::network::Profile& profile() const { return profile_; }

    void cbb_HeadNodeChange();
    // Computes the grade line from the three edits (a bad one: balloon, no line) and redraws.
    void btn_GradeLineClick();
    // The last grade line computed, if any.
    const std::optional<pluvora::network::GradeLineOutcome>& gradeLine() const { return gradeLine_; }
    // Fills the three edits with the texts of inputs (outfall level, node loss, freeboard);
    // with draw, also computes the line from them and draws it (no message box: the notes
    // are the main window's grid's too).
    void setGradeLineInputs(const pluvora::network::GradeLineRequest& inputs, bool draw = false);
    // The texts of the last grade line computed (none: no line computed here).
    const std::optional<pluvora::network::GradeLineRequest>& usedGradeLineInputs() const { return usedInputs_; }
    void btn_ExportClick();
    // Writes the profile as a CAD drawing (DXF) at the scales of the two scale edits (a bad
    // one: balloon, nothing written), with the grade line when one is computed.
    void btn_ExportDxfClick();

private:
    void message(int icon, const QString& caption, const QString& text);
    // The grade line of the three edits; false (a balloon or an error box) when none.
    bool drawGradeLine();

    pluvora::network::SegmentTable table_;
    pluvora::network::Profile profile_;
    Roughness roughness_;
    std::optional<pluvora::network::GradeLineOutcome> gradeLine_;
    std::optional<pluvora::network::GradeLineRequest> usedInputs_;  // texts only
    QLineEdit* edit_OutfallLevel{};
    QLineEdit* edit_NodeLoss{};
    QLineEdit* edit_Freeboard{};
    QPushButton* btn_GradeLine{};
    BalloonHint* balloon_{};
    QComboBox* cbb_HeadNode{};
    QWidget* PaintBox_Profile{};
    QTableWidget* SG_ProfileNodes{};
    QPushButton* btn_Export{};
    QPushButton* btn_ExportDxf{};
    QLineEdit* edit_HScale{};
    QLineEdit* edit_VScale{};
    QPushButton* btn_Close{};
};
