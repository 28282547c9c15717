#include "ui/UnitRectDitchCalc.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>

#include "ui/BalloonHint.h"
#include "ui/NumberEditFilter.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora::tools;
using toolkit::caption;
using toolkit::q;
using toolkit::u;

namespace {
QLineEdit* numberEdit(QWidget* parent, const char* name, const std::string& text, int x, int y, int w) {
    auto* edit = new QLineEdit(q(text), parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignCenter);
    edit->setGeometry(x, y, w, 24);
    return edit;
}
}  // namespace

TFormRectDitchCalc::TFormRectDitchCalc(QWidget* parent) : QDialog(parent) {
    // FormCreate
    IsCalcing = false;
    buildControls();
    cbb_MingGouStyleChange();
    btn_CalcClick();
}

void TFormRectDitchCalc::buildControls() {
    toolkit::setUpToolWindow(this, "FormRectDitchCalc", "矩形(梯形)明沟计算");
    const ChannelToolRequest defaults;

    caption(this, "lbl_MingGouStyle", "明沟样式：", 16, 12, 80);
    cbb_MingGouStyle = new QComboBox(this);
    cbb_MingGouStyle->setObjectName("cbb_MingGouStyle");
    for (const char* shape : kChannelShapeTexts) cbb_MingGouStyle->addItem(QString::fromUtf8(shape));
    cbb_MingGouStyle->setGeometry(100, 12, 120, 24);

    caption(this, "lbl_GouKuan", "沟底宽(m)：", 16, 44, 80);
    edt_GouKuan = numberEdit(this, "edt_GouKuan", defaults.widthText, 100, 44, 80);
    caption(this, "lbl_CuCaoXiShu", "粗糙系数：", 196, 44, 70);
    edt_CuCaoXiShu = numberEdit(this, "edt_CuCaoXiShu", defaults.roughnessText, 270, 44, 80);
    caption(this, "lbl_ShuiLiPoJiang", "水力坡降：", 16, 76, 80);
    edt_ShuiLiPoJiang = numberEdit(this, "edt_ShuiLiPoJiang", defaults.gradientText, 100, 76, 80);

    btn_BianPoXiShu = new QPushButton(QString::fromUtf8("边坡系数："), this);
    btn_BianPoXiShu->setObjectName("btn_BianPoXiShu");
    btn_BianPoXiShu->setFlat(true);
    btn_BianPoXiShu->setFocusPolicy(Qt::NoFocus);
    btn_BianPoXiShu->setStyleSheet("text-align: left; padding-left: 0px;");
    btn_BianPoXiShu->setGeometry(196, 76, 70, 24);
    edt_BianPoXiShu = numberEdit(this, "edt_BianPoXiShu", defaults.sideSlopeText, 270, 76, 80);
    const QString sideSlopeHint = QString::fromUtf8("边坡系数m=B/H");
    btn_BianPoXiShu->setToolTip(sideSlopeHint);
    edt_BianPoXiShu->setToolTip(sideSlopeHint);

    rb_ByShuiShen = new QRadioButton(QString::fromUtf8("已知水深"), this);
    rb_ByShuiShen->setObjectName("rb_ByShuiShen");
    rb_ByShuiShen->setChecked(true);
    rb_ByShuiShen->setGeometry(16, 112, 90, 24);
    lbl_ShuiShen = caption(this, "lbl_ShuiShen", "水深：", 130, 112, 40);
    edt_ShuiShen = numberEdit(this, "edt_ShuiShen", defaults.depthText, 174, 112, 90);
    lbl_ShuiShenUnit = caption(this, "lbl_ShuiShenUnit", "m", 268, 112, 20);

    rb_ByLiuLiang = new QRadioButton(QString::fromUtf8("已知流量"), this);
    rb_ByLiuLiang->setObjectName("rb_ByLiuLiang");
    rb_ByLiuLiang->setGeometry(16, 144, 90, 24);
    lbl_LiuLiang = caption(this, "lbl_LiuLiang", "流量：", 130, 144, 40);
    edt_LiuLiang = numberEdit(this, "edt_LiuLiang", defaults.flowText, 174, 144, 90);
    cbb_LiuLiang = new QComboBox(this);
    cbb_LiuLiang->setObjectName("cbb_LiuLiang");
    for (const char* unit : kFlowUnitTexts) cbb_LiuLiang->addItem(QString::fromUtf8(unit));
    cbb_LiuLiang->setGeometry(268, 144, 82, 24);

    lbl_Result = new QLabel(QString::fromUtf8("最大流量：100.00 L/s (100.00 m3/h) 流速：100 m/s"), this);
    lbl_Result->setObjectName("lbl_Result");
    lbl_Result->setAlignment(Qt::AlignCenter);
    lbl_Result->setGeometry(8, 180, 350, 24);

    const toolkit::CalcExitButtons buttons = toolkit::addCalcExitButtons(this, 94, 216);
    btn_Calc = buttons.calc;
    Button1 = buttons.exit;

    BalloonHint1 = new BalloonHint(this);
    BalloonHint1->setObjectName("BalloonHint1");
    setFixedSize(366, 256);

    rb_ByShuiShenClick();

    auto* filter = new toolkit::NumberEditFilter(this);  // edt_ShuiShenKeyPress, for all six edits
    for (QLineEdit* e : {edt_GouKuan, edt_CuCaoXiShu, edt_ShuiLiPoJiang, edt_BianPoXiShu, edt_ShuiShen, edt_LiuLiang})
        filter->watch(e);
    connect(cbb_MingGouStyle, &QComboBox::currentIndexChanged, this, [this](int) { cbb_MingGouStyleChange(); });
    connect(rb_ByShuiShen, &QRadioButton::clicked, this, &TFormRectDitchCalc::rb_ByShuiShenClick);
    connect(rb_ByLiuLiang, &QRadioButton::clicked, this, &TFormRectDitchCalc::rb_ByShuiShenClick);
    connect(btn_Calc, &QPushButton::clicked, this, &TFormRectDitchCalc::btn_CalcClick);
}

void TFormRectDitchCalc::cbb_MingGouStyleChange() {
    const bool trapezoid = cbb_MingGouStyle->currentIndex() == static_cast<int>(ChannelShape::Trapezoid);
    btn_BianPoXiShu->setVisible(trapezoid);
    edt_BianPoXiShu->setVisible(trapezoid);
}

void TFormRectDitchCalc::rb_ByShuiShenClick() {
    const bool byDepth = rb_ByShuiShen->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_ShuiShen, edt_ShuiShen, lbl_ShuiShenUnit}) w->setEnabled(byDepth);
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_LiuLiang, edt_LiuLiang, cbb_LiuLiang}) w->setEnabled(!byDepth);
}

ChannelToolRequest TFormRectDitchCalc::request() const {
    ChannelToolRequest r;
    r.shape = static_cast<ChannelShape>(std::max(0, cbb_MingGouStyle->currentIndex()));
    r.widthText = u(edt_GouKuan->text());
    r.roughnessText = u(edt_CuCaoXiShu->text());
    r.gradientText = u(edt_ShuiLiPoJiang->text());
    r.sideSlopeText = u(edt_BianPoXiShu->text());
    r.depthKnown = rb_ByShuiShen->isChecked();
    r.depthText = u(edt_ShuiShen->text());
    r.flowText = u(edt_LiuLiang->text());
    r.flowUnit = static_cast<FlowUnit>(std::max(0, cbb_LiuLiang->currentIndex()));
    return r;
}

QLineEdit* TFormRectDitchCalc::edit(ChannelField field) const {
    switch (field) {
    case ChannelField::Width: return edt_GouKuan;
    case ChannelField::Roughness: return edt_CuCaoXiShu;
    case ChannelField::Gradient: return edt_ShuiLiPoJiang;
    case ChannelField::SideSlope: return edt_BianPoXiShu;
    case ChannelField::Depth: return edt_ShuiShen;
    case ChannelField::Flow: return edt_LiuLiang;
    }
    return edt_GouKuan;
}

void TFormRectDitchCalc::btn_CalcClick() {
    if (IsCalcing) return;
    const QScopedValueRollback<bool> calcing(IsCalcing, true);

    BalloonHint1->hideHint();
    const ChannelToolOutcome o = computeChannelTool(request());
    if (o.errorField) {
        toolkit::showInputError(BalloonHint1, edit(*o.errorField), q(o.balloonText));
        return;
    }
    lbl_Result->setText(q(o.answer));
}
