// The segment table as the grid SG_DetailCalc shows it: one row per data row of the
// table, its 20 columns with the header texts above them. The segment number (column 0)
// is also the row's header, so that it stays in view when the grid scrolls sideways.
// Nothing is edited in place.
//
// A network (edited nodes) or a table with ground elevations shows eight more columns after
// the 20: the two nodes, their ground elevations, the two computed inverts and the two nodes'
// water levels of the hydraulic grade line (setGradeLine; blank without one). A chain
// without elevations shows the 20 columns only.
//
// With the design checks on (setDesignChecks) the cells of a segment that fails a check are
// marked: a background of their own and the failed checks as the tooltip; a velocity check
// marks the velocity cell, any other check the segment number (the row's header). The texts
// stay the table's. A node the grade line flags (压力流, 溢流风险) marks its water-level cells
// the same way, its flags as the tooltip.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "calc/DesignChecks.h"
#include "network/GradeLine.h"
#include "network/SegmentTable.h"

class SegmentGridModel : public QAbstractTableModel {
public:
    // The columns after the 20 described ones, in the grid's order.
    enum NodeGridColumn : int {
        kGridUpNode = pluvora::network::kSegmentColumns,
        kGridDownNode,
        kGridUpGround,
        kGridDownGround,
        kGridUpInvert,
        kGridDownInvert,
        kGridUpLevel,
        kGridDownLevel,
        kGridColumns,
    };
    // The header texts of the two ground elevation columns and the two water-level columns.
    static constexpr const char* kUpGroundHeader = "起点地面标高m";
    static constexpr const char* kDownGroundHeader = "终点地面标高m";
    static constexpr const char* kUpLevelHeader = "起点水位m";
    static constexpr const char* kDownLevelHeader = "终点水位m";

    SegmentGridModel(pluvora::network::SegmentTable& table, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The header text of a column after the 20 described ones.
    static QString nodeColumnHeader(int section);
    // True when the table shows its node columns: edited nodes or any ground elevation.
    bool showsNodes() const;
    // The table changed: the grid reads it again.
    void reload();

    // The grade line of the table (none: the water-level cells stay blank); shown from the
    // next reload.
    void setGradeLine(std::optional<pluvora::network::GradeLineOutcome> gradeLine);
    const std::optional<pluvora::network::GradeLineOutcome>& gradeLine() const { return gradeLine_; }

    // Switches the marks of failed design checks; they follow the table at every reload.
    void setDesignChecks(bool on);
    bool designChecks() const { return designChecks_; }
    // The background of a marked cell.
    static QColor failedCheckColor() { return QColor(255, 199, 199); }
    // The table column a failed check marks: the velocity for velocity checks, otherwise
    // the segment number.
    static int markedColumn(pluvora::calc::DesignCheckKind kind);

private:
    QString text(int col, int row) const;
    // The failed checks that mark column col of data row row (1-based); empty when none.
    std::vector<pluvora::calc::DesignFinding> marks(int col, int row) const;
    QVariant markRole(int col, int row, int role) const;
    // The grade line's node at a water-level cell, if any.
    const pluvora::network::GradeLineNode* levelNode(int col, int row) const;
    QVariant levelMarkRole(int col, int row, int role) const;
    pluvora::network::SegmentTable& table_;
    std::optional<pluvora::network::GradeLineOutcome> gradeLine_;
    std::unordered_map<std::string, std::size_t> levelIndex_;  // node → index in gradeLine_->nodes
    bool showsNodes_ = false;
    bool designChecks_ = false;
    std::vector<std::vector<pluvora::calc::DesignFinding>> failed_;
};

// Draws the grid's cells; a marked cell of the selected row keeps a mark of its own (a red
// selection) instead of the plain selection colour that would hide it.
class MarkedCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QColor selectedMarkColor() { return QColor(190, 40, 40); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
