// The channel tool TFormRectDitchCalc "矩形(梯形)明沟计算": flow and velocity of a
// rectangular or trapezoidal channel at a known depth, or its effective depth for a known
// flow. It works on its own inputs only. The computation is tools::computeChannelTool; this
// window binds its controls to it.
#pragma once

#include <QDialog>

#include "tools/ChannelTool.h"

class BalloonHint;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFormRectDitchCalc : public QDialog {
    Q_OBJECT
public:
    // Builds the window and computes once with the design defaults.
    explicit TFormRectDitchCalc(QWidget* parent);

    bool isCalcing() const { return IsCalcing; }

private:
    void buildControls();
    void cbb_MingGouStyleChange();
    void rb_ByShuiShenClick();
    void btn_CalcClick();
    pluvora::tools::ChannelToolRequest request() const;
    QLineEdit* edit(pluvora::tools::ChannelField field) const;

    bool IsCalcing = false;

    QComboBox* cbb_MingGouStyle{};
    QLineEdit* edt_GouKuan{};
    QLineEdit* edt_CuCaoXiShu{};
    QLineEdit* edt_ShuiLiPoJiang{};
    QPushButton* btn_BianPoXiShu{};
    QLineEdit* edt_BianPoXiShu{};
    QRadioButton* rb_ByShuiShen{};
    QLabel* lbl_ShuiShen{};
    QLineEdit* edt_ShuiShen{};
    QLabel* lbl_ShuiShenUnit{};
    QRadioButton* rb_ByLiuLiang{};
    QLabel* lbl_LiuLiang{};
    QLineEdit* edt_LiuLiang{};
    QComboBox* cbb_LiuLiang{};
    QLabel* lbl_Result{};
    QPushButton* btn_Calc{};
    QPushButton* Button1{};
    BalloonHint* BalloonHint1{};
};
