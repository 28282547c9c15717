// The segment editor TFormAddDetailData: adds a segment at the end of the table (modal),
// inserts one before the current row or modifies the current row (both modeless). It shows
// the fields of the chosen material, keeps typing in the number fields to digits and the
// point, and on confirming hands the checked values to the table. Beside the segment's
// fields, the group of its nodes: "起点" / "终点" and their optional ground elevations. The
// rules are the core's (network/SegmentEditor); the dialog binds them to its controls.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "calc/MaterialRecord.h"
#include "network/SegmentEditor.h"

class BalloonHint;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the editor takes from the main window.
struct SegmentEditorHost {
    // The pipe catalogue's record of a material (its diameter list).
    std::function<MaterialRecord(const std::string&)> readMaterial;
    // The main window's option "按内径计算".
    bool calcByInner = true;
    // Writes a confirmed segment into the table (WriteSegmentRow) and returns empty; when the
    // table refuses it (the network would not be a forest) it stays as it was and the
    // refusal's message is returned: the editor shows it at the 终点 field and stays open
    // with what was typed.
    std::function<std::string(pluvora::network::SegmentEditMode, const pluvora::network::SegmentInput&)>
        writeSegment;
    // The node fields the editor opens with, and shows again after each confirmation.
    std::function<pluvora::network::SegmentNodeForm()> nodeForm;
};

class TFormAddDetailData : public QDialog {
    Q_OBJECT
public:
    using SegmentField = pluvora::network::SegmentField;
    using NodeField = pluvora::network::NodeField;

    TFormAddDetailData(QWidget* owner, pluvora::network::SegmentEditMode mode, const std::vector<std::string>& materials,
                       const pluvora::network::SegmentForm& form, SegmentEditorHost host);

    pluvora::network::SegmentEditMode mode() const { return mode_; }
    QWidget* control(SegmentField field) const { return controls_[static_cast<std::size_t>(field)]; }
    QLabel* label(SegmentField field) const { return labels_[static_cast<std::size_t>(field)]; }
    QLineEdit* nodeEdit(NodeField field) const { return nodeEdits_[static_cast<std::size_t>(field)]; }
    BalloonHint* balloonHint() const { return balloon_; }

    void cbb_PipeChange();
    void btn_AddClick();
    void btn_CloseClick() { close(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit(SegmentField field) const;
    void buildFields();
    void buildNodeFields();
    void showNodeForm(const pluvora::network::SegmentNodeForm& form);
    void ArrangeSegmentFields();
    void showRow(SegmentField field, bool visible, int top);

    pluvora::network::SegmentEditMode mode_;
    SegmentEditorHost host_;
    pluvora::network::DiameterChoices diameters_;
    std::array<QWidget*, pluvora::network::kSegmentFieldCount> controls_{};
    std::array<QLabel*, pluvora::network::kSegmentFieldCount> labels_{};
    std::array<QLabel*, pluvora::network::kSegmentFieldCount> units_{};
    QGroupBox* group_{};
    QGroupBox* nodeGroup_{};
    std::array<QLineEdit*, pluvora::network::kNodeFieldCount> nodeEdits_{};
    QComboBox* cbb_PipeLengthUnit{};
    QComboBox* cbb_WaterAreaUnit{};
    QComboBox* cbb_Pipe{};
    QComboBox* cbb_Diameter{};
    QPushButton* btn_Close{};
    QPushButton* btn_Add{};
    BalloonHint* balloon_{};
};
