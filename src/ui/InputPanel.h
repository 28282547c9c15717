// The lower group of the main window: the four mode buttons, the input rows (a caption
// button and an edit each, made from the core's table of input rows), the return-period
// list that can stand in for the P edit, the material row, and the result area (the
// report, or the detailed panel in mode 4). It lays its rows out for the checked mode and
// material and keeps typing to digits and the point; it computes nothing.
#pragma once

#include <QGroupBox>
#include <array>
#include <string>
#include <vector>

#include "calc/ModeDefaults.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class InputPanel : public QGroupBox {
    Q_OBJECT
public:
    using InputField = pluvora::calc::InputField;
    using CalcMode = pluvora::calc::CalcMode;

    explicit InputPanel(QWidget* parent);

    // The checked mode (mode 1 when none is checked) and checking one without its handler.
    CalcMode mode() const;
    void checkMode(CalcMode mode);
    // The checked mode's number, 0 when none is checked.
    int checkedModeNumber() const;

    QLineEdit* edit(InputField field) const { return edits_[static_cast<std::size_t>(field)]; }
    QPushButton* captionButton(InputField field) const { return captionButtons_[static_cast<std::size_t>(field)]; }
    pluvora::calc::InputTexts texts() const;
    void setTexts(const pluvora::calc::InputTexts& texts);

    // The material list and its selection; filling and selecting here announce nothing.
    void setMaterials(const std::vector<std::string>& names, int selected);
    void selectMaterial(int index);
    int materialIndex() const;
    int materialCount() const;
    std::string material() const;
    bool calcByInner() const;
    void setCalcByInner(bool on);
    // "规范校核": the design checks after the report.
    bool designChecks() const;
    void setDesignChecks(bool on);

    // The return-period list in place of the P edit: filled, its first entry selected and
    // copied into the P edit. Hiding it brings the P edit back.
    void showReturnPeriods(const std::vector<std::string>& periods);
    void hideReturnPeriods();
    // Selects the entry equal to text (ignoring case; none when no entry is) silently.
    void selectReturnPeriod(const QString& text);
    QString returnPeriod() const;

    // Places every row for the checked mode and the selected material, sets the captions
    // and the visible rows, then sizes the result area.
    void layoutRows();

    QPlainTextEdit* reportArea() const { return Memo_Result; }
    // Shows the report (CR LF or LF line ends), selected so that the area scrolls to its end.
    void showReport(const QString& text, bool selectAll);
    void clearReport();

signals:
    void modeClicked(int mode);
    // A key was released in an input edit: its text may have changed.
    void inputEdited();
    void inputPressed();
    // The user changed the material selection or the "按内径计算" check.
    void materialChanged();
    void returnPeriodPicked();
    // The user switched the design checks on or off.
    void designChecksClicked();
    // A caption button was clicked: its row's help picture is asked for.
    void captionClicked(QPushButton* button);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildModeButtons();
    void placeModeRow();
    void buildRows();
    void buildMaterialRow();
    void buildResultArea();
    void placeRow(InputField field, int column, int row);
    void placeMaterialRow(int row, bool narrow);
    void sizeResultArea();

    bool filling_ = false;  // the panel itself is changing a drop-down's items
    std::array<QRadioButton*, 4> radio_{};
    std::array<QLineEdit*, pluvora::calc::kInputFieldCount> edits_{};
    std::array<QPushButton*, pluvora::calc::kInputFieldCount> captionButtons_{};
    QComboBox* ComboBoxRepeatYear = nullptr;
    QPushButton* btn_Pipe = nullptr;
    QComboBox* cbb_Pipe = nullptr;
    QCheckBox* chk_CalcByInner = nullptr;
    QCheckBox* chk_DesignChecks = nullptr;
    QPlainTextEdit* Memo_Result = nullptr;
    QFrame* Panel_CalcDetail = nullptr;
    QPushButton* btn_AllTest = nullptr;
};
