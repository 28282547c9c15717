// The pipe optimisation tool TFormPipeCalc "雨水管优化计算": which diameter of a material
// carries a flow at a known slope, or which slope a known diameter needs. It starts from
// the main calculation's material, slope and per-pipe flow and changes nothing there. The
// computation is tools::computePipeTool; this window binds its controls to it.
#pragma once

#include <QDialog>
#include <QString>
#include <utility>

#include "tools/PipeTool.h"

class BalloonHint;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pluvora::calc {
class CalcSession;
}

class TFormPipeCalc : public QDialog {
    Q_OBJECT
public:
    // Builds the window and sets it up from the main calculation (computing once).
    TFormPipeCalc(QWidget* parent, pluvora::calc::CalcSession& session, const pluvora::tools::PipeToolStart& start);

    bool isCalcing() const { return IsCalcing; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    // The error box of a calculation (caption, text), kept until the window is shown.
    void showMessage(const QString& caption, const QString& text);
    std::pair<QString, QString> pendingMessage_;
    void rb_ByPoDuClick();
    void cbb_PipeChange();
    void btn_CalcClick();
    // The request of the current controls.
    pluvora::tools::PipeToolRequest request() const;
    void showInputError(QLineEdit* edit, const QString& text);

    pluvora::calc::CalcSession& session_;
    bool IsCalcing = false;

    QComboBox* cbb_Pipe{};
    QLineEdit* edt_Flow{};
    QComboBox* cbb_Flow{};
    QCheckBox* chk_CalcByInner{};
    QRadioButton* rb_ByPoDu{};
    QLabel* lbl_PoDu{};
    QLineEdit* edt_PoDu{};
    QLabel* lbl_PoDuUnit{};
    QRadioButton* rb_ByDiameter{};
    QLabel* lbl_Diameter{};
    QComboBox* cbb_Diameter{};
    QLabel* lbl_RealFlow{};
    QPushButton* btn_Calc{};
    QPushButton* Button1{};
    BalloonHint* BalloonHint1{};
};
