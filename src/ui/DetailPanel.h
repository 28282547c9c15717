// The detailed outdoor calculation in the main window: inside the panel Panel_CalcDetail
// the six toolbar buttons, the segment grid SG_DetailCalc with its pop-up menu, and the two
// totals under it, followed by the invert settings (minimum cover, maximum depth) and the
// button of the longitudinal profile. The segment table itself, the pass, the data file and the workbook are
// the core's; this binds them to the controls, the dialogs and the message boxes.
// With the main window's "规范校核" ticked, 初算 and 复算 mark the segments that fail a design
// check in the grid (SegmentGridModel), and the workbook gets the column 规范校核.
#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "network/DetailCommands.h"
#include "network/GradeLine.h"
#include "network/NetworkTree.h"
#include "network/SegmentTable.h"

class QAction;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class BalloonHint;
class QTableView;
class SegmentGridModel;
class TFormAddDetailData;

namespace pluvora::calc {
class CalcSession;
}

// What the panel takes from the main window.
struct DetailPanelHost {
    // Brings the main window's controls into its calculation session and returns it.
    std::function<pluvora::calc::CalcSession&()> session;
    // A calculation pass ended (its formula display may show the last segment's formula).
    std::function<void()> passFinished;
    // The settings file, where the model check keeps the engine's path (none: not kept).
    std::function<std::filesystem::path()> settingsFile;
};

class DetailPanel : public QWidget {
    Q_OBJECT
public:
    // Fills frame (Panel_CalcDetail) with the toolbar, the grid and the totals.
    DetailPanel(QFrame* frame, DetailPanelHost host);
    ~DetailPanel() override;

    pluvora::network::SegmentTable& table() { return table_; }
    QTableView* grid() const { return SG_DetailCalc; }
    // The current data row (1 is the first), 0 when none.
    int currentRow() const;
    void setCurrentRow(int row);
    // The table changed: the grid and the totals show it; the current row stays (clamped).
    void refresh();
    // "规范校核" ticked or not: the grid marks (or stops marking) the segments failing a check.
    void setDesignChecks(bool on);
    // The invert settings as typed (最小覆土, 最大埋深), for the settings file; an empty
    // cover text keeps the default.
    QString minCoverText() const;
    QString maxDepthText() const;
    void setInvertSettingTexts(const QString& minCover, const QString& maxDepth);
    // The open segment editor, if any.
    TFormAddDetailData* editor() const;
    QAction* menuItem(pluvora::network::SegmentCommand command) const;

    void btn_XiangSuan1Click(int tag);
    void AddSegment();
    void InsertSegment();
    void ModifySegment();
    void DeleteSegment();
    void MoveSegmentUp();
    void MoveSegmentDown();
    void ClearAllSegments();
    void MaximiseSegmentTable();
    // True when the file was written (false: nothing to save, the dialog cancelled, or an
    // error shown to the user).
    bool SaveDetailFile();
    void LoadDetailFile();
    // True when the table holds segments that differ from what was last saved or loaded
    // (a table emptied by the user holds nothing to lose).
    bool hasUnsavedChanges() const;
    void CalcDetailSegments(bool recalc);
    void ExportDetailWorkbook();
    // Opens the longitudinal profile of the table (TFormProfile).
    void ShowProfile();
    // Opens the model check of the computed table (TFormSwmmCheck).
    void ShowSwmmCheck();

    // The grade line's inputs (出水口水位, 局部损失系数, 安全超高 as typed in the profile window,
    // empty: free outfall, K by node kind, 0) with which the grid's water-level columns are
    // computed at every refresh; the profile window starts from them and hands back the ones
    // of its last grade line.
    const pluvora::network::GradeLineRequest& gradeLineInputs() const { return gradeLineInputs_; }
    void setGradeLineInputs(const std::string& outfallLevel, const std::string& nodeLoss, const std::string& freeboard);
    // The grade line the grid shows, if any (a table with inverts).
    const std::optional<pluvora::network::GradeLineOutcome>& gradeLine() const;

    // The invert settings as typed; none (and a balloon at the field) when one is no number.
    std::optional<pluvora::network::InvertSettings> invertSettings();
    BalloonHint* balloonHint() const { return balloon_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolbar();
    void buildGrid();
    void buildTotals();
    void buildMenu();
    void runCommand(pluvora::network::SegmentCommand command);
    void openEditor(pluvora::network::SegmentEditMode mode);
    // Empty when written; the message of the refusal otherwise (the table unchanged).
    std::string writeSegment(pluvora::network::SegmentEditMode mode, const pluvora::network::SegmentInput& input);
    void reloadGrid();
    // Computes the grade line of the table for the grid (none without inverts or with a
    // network the line cannot follow).
    void updateGradeLine();
    void sizeColumns();
    void showTotals();
    int message(int icon, const QString& caption, const QString& text, int buttons, int defaultButton);

    QFrame* frame_;
    DetailPanelHost host_;
    pluvora::network::SegmentTable table_;
    SegmentGridModel* model_{};
    QTableView* SG_DetailCalc{};
    std::vector<QPushButton*> toolbar_;
    QLineEdit* edt_TotalPipeLength{};
    QLineEdit* edt_TotalAreaNum{};
    QLineEdit* edt_MinCover{};
    QLineEdit* edt_Freeboard{};
    QLineEdit* edt_MaxDepth{};
    QPushButton* btn_Profile{};
    QPushButton* btn_SwmmCheck{};
    BalloonHint* balloon_{};
    std::vector<int> columnWidths_;
    std::vector<QWidget*> totalsRow_;
    std::size_t settingsStart_ = 0;  // the first control of the settings row in totalsRow_
    QMenu* PopupMenu_StringGrid{};
    std::vector<std::pair<pluvora::network::SegmentCommand, QAction*>> items_;
    QPointer<TFormAddDetailData> editor_;
    QPointer<QWidget> fullWindow_;
    std::string savedText_;  // the data file text of the table as last saved or loaded
    pluvora::network::GradeLineRequest gradeLineInputs_;  // texts only
};
