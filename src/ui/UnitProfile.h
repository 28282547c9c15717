// The longitudinal profile window TFormProfile ("纵断面图"): the path from a chosen head node
// of the segment table down to its outlet, drawn by the profile painter (ground line, crown,
// invert, node labels, diameters and slopes), the nodes of the path listed under it with
// their chainage, ground elevation and inverts, and the picture exported as PNG. The path
// and its figures are the core's (network::profileFrom); the window binds them.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "network/NetworkTree.h"
#include "network/SegmentTable.h"

class QComboBox;
class QPushButton;
class QTableWidget;

// Shown instead of the window when the table has no segment.
inline constexpr const char* kNoProfileData = "没有管段数据，无法绘制纵断面图！";

class TFormProfile : public QDialog {
    Q_OBJECT
public:
    // The columns of the node list SG_ProfileNodes.
    enum NodeColumn : int { kNodeName, kNodeChainage, kNodeGround, kNodeInvertIn, kNodeInvertOut, kNodeColumns };

    // The window on a copy of the table, the first head node chosen.
    TFormProfile(QWidget* owner, const pluvora::network::SegmentTable& table, const std::vector<std::string>& heads);

    // The upstream nodes of the head segments (no segment ends at them), in row order.
    // Throws NetworkError for a network that is no forest.
    static std::vector<std::string> headNodes(const pluvora::network::SegmentTable& table);

    // The profile drawn now.
    const pluvora::network::Profile& profile() const { return profile_; }

    void cbb_HeadNodeChange();
    void btn_ExportClick();

private:
    void message(int icon, const QString& caption, const QString& text);

    pluvora::network::SegmentTable table_;
    pluvora::network::Profile profile_;
    QComboBox* cbb_HeadNode{};
    QWidget* PaintBox_Profile{};
    QTableWidget* SG_ProfileNodes{};
    QPushButton* btn_Export{};
    QPushButton* btn_Close{};
};
