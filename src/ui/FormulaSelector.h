// The formula part of the main window's top group: the city's formula drop-down, the
// formula display under it, the notice line with the list's source and count, the check
// box "总公式优先，取消自动选择" and the link "我有新公式". It shows what the session's
// city formula list and formula display hold; it chooses and computes nothing.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "calc/CalcSession.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPoint;
class QWidget;
class FormulaPanel;

class FormulaSelector : public QObject {
    Q_OBJECT
public:
    // Builds the formula rows of group below its top row.
    explicit FormulaSelector(QWidget* group);

    // Nothing to show (no province or city): clears the list and the notice, hides the display.
    void clear();
    // Shows a city's list: its entries (none selected yet), whether it can be changed by
    // hand, and its notice.
    void showList(const pluvora::database::CityFormulaList& list);
    // Selects the first entry (when there is one) without announcing it.
    void selectFirst();
    // Selects an entry without announcing it (−1: none).
    void selectEntry(int index);
    int entryIndex() const;
    // The selected entry's text (empty when none).
    QString entryText() const;
    int entryCount() const;
    // Entry texts the formula choice rewrote (the last entry "临时").
    void showEntries(const std::vector<pluvora::database::FormulaEntry>& entries);
    // The formula display of the last calculation, and its reset before the next one.
    void showDisplay(const pluvora::calc::FormulaDisplay& display);
    void resetDisplay();

    // The notice as the list gave it (the line shows it shortened in the middle when it is
    // wider than the line, with the whole text as its tool tip).
    const QString& notice() const { return notice_; }

    bool mainFormulaOnly() const;
    void setMainFormulaOnly(bool on);
    void focusMainFormulaOnly();

signals:
    // The user picked another entry.
    void entryPicked();
    // The user clicked or keyed the check box "总公式优先，取消自动选择".
    void mainFormulaOnlyClicked();
    // A right click on the formula display, at this global position.
    void formulaMenuRequested(const QPoint& globalPos);
    // A click on " 我有新公式 " (it adds a formula as the button "添加" does).
    void newFormulaClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setNotice(const QString& text);
    void entryChanged();

    bool filling_ = false;  // the selector itself is changing the entries
    QString notice_;
    // Lays out the notice row across the group's width: "我有新公式" at the right edge, the
    // check box at its text's width before it, and the notice line in the rest.
    void layoutNoticeRow();
    QWidget* group_ = nullptr;
    QComboBox* ComboBoxFormulaInCity = nullptr;
    FormulaPanel* PanelFormula = nullptr;
    QLabel* Label_Notice = nullptr;
    QCheckBox* chk_ShowMainFOnly = nullptr;
    QLabel* LabelNewFormula = nullptr;
};
