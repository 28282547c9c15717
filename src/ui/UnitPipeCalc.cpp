#include "ui/UnitPipeCalc.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTimer>

#include "calc/CalcSession.h"
#include "ui/BalloonHint.h"
#include "ui/NumberEditFilter.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora::tools;
using toolkit::caption;
using toolkit::q;
using toolkit::u;

TFormPipeCalc::TFormPipeCalc(QWidget* parent, pluvora::calc::CalcSession& session, const PipeToolStart& start)
    : QDialog(parent), session_(session) {
    // FormCreate
    IsCalcing = false;
    buildControls();

    const PipeToolSetup setup = pipeToolSetup(start);
    for (const auto& name : setup.materials) cbb_Pipe->addItem(q(name));
    cbb_Pipe->setCurrentIndex(setup.selected);
    edt_PoDu->setText(q(setup.slopeText));
    cbb_Flow->setCurrentIndex(0);
    edt_Flow->setText(q(setup.flowText));
    rb_ByPoDuClick();
    cbb_PipeChange();

    connect(cbb_Pipe, &QComboBox::currentIndexChanged, this, [this](int) { cbb_PipeChange(); });
}

void TFormPipeCalc::buildControls() {
    toolkit::setUpToolWindow(this, "FormPipeCalc", "雨水管优化计算");

    caption(this, "lbl_Pipe", "管道材质：", 16, 12, 72);
    cbb_Pipe = new QComboBox(this);
    cbb_Pipe->setObjectName("cbb_Pipe");
    cbb_Pipe->setGeometry(90, 12, 250, 24);

    caption(this, "lbl_Flow", "雨水流量：", 16, 44, 72);
    edt_Flow = new QLineEdit(QStringLiteral("10"), this);
    edt_Flow->setObjectName("edt_Flow");
    edt_Flow->setPlaceholderText(QString::fromUtf8("雨水流量"));
    edt_Flow->setAlignment(Qt::AlignCenter);
    edt_Flow->setGeometry(90, 44, 150, 24);
    cbb_Flow = new QComboBox(this);
    cbb_Flow->setObjectName("cbb_Flow");
    for (const char* unit : kFlowUnitTexts) cbb_Flow->addItem(QString::fromUtf8(unit));
    cbb_Flow->setGeometry(246, 44, 94, 24);

    chk_CalcByInner = new QCheckBox(QString::fromUtf8("按内径计算"), this);
    chk_CalcByInner->setObjectName("chk_CalcByInner");
    chk_CalcByInner->setChecked(true);
    chk_CalcByInner->setGeometry(90, 74, 150, 24);

    rb_ByPoDu = new QRadioButton(QString::fromUtf8("已知管道坡度"), this);
    rb_ByPoDu->setObjectName("rb_ByPoDu");
    rb_ByPoDu->setChecked(true);
    rb_ByPoDu->setGeometry(16, 106, 110, 24);
    lbl_PoDu = caption(this, "lbl_PoDu", "管道坡度：", 130, 106, 68);
    edt_PoDu = new QLineEdit(QStringLiteral("10"), this);
    edt_PoDu->setObjectName("edt_PoDu");
    edt_PoDu->setPlaceholderText(QString::fromUtf8("管道坡度"));
    edt_PoDu->setAlignment(Qt::AlignCenter);
    edt_PoDu->setGeometry(200, 106, 120, 24);
    lbl_PoDuUnit = caption(this, "lbl_PoDuUnit", "‰", 324, 106, 16);

    rb_ByDiameter = new QRadioButton(QString::fromUtf8("已知雨水管径"), this);
    rb_ByDiameter->setObjectName("rb_ByDiameter");
    rb_ByDiameter->setGeometry(16, 138, 110, 24);
    lbl_Diameter = caption(this, "lbl_Diameter", "雨水管径：", 130, 138, 68);
    cbb_Diameter = new QComboBox(this);
    cbb_Diameter->setObjectName("cbb_Diameter");
    cbb_Diameter->setEnabled(false);
    cbb_Diameter->setGeometry(200, 138, 140, 24);

    // Empty until an answer is computed for the inputs shown.
    lbl_RealFlow = new QLabel(this);
    lbl_RealFlow->setObjectName("lbl_RealFlow");
    lbl_RealFlow->setAlignment(Qt::AlignCenter);
    lbl_RealFlow->setGeometry(8, 172, 344, 24);

    const toolkit::CalcExitButtons buttons = toolkit::addCalcExitButtons(this, 90, 208);
    btn_Calc = buttons.calc;
    Button1 = buttons.exit;

    BalloonHint1 = new BalloonHint(this);
    BalloonHint1->setObjectName("BalloonHint1");
    setFixedSize(360, 248);

    auto* filter = new toolkit::NumberEditFilter(this);
    filter->watch(edt_PoDu);  // edt_PoDuKeyPress, for both edits
    filter->watch(edt_Flow);
    connect(rb_ByPoDu, &QRadioButton::clicked, this, &TFormPipeCalc::rb_ByPoDuClick);
    connect(rb_ByDiameter, &QRadioButton::clicked, this, &TFormPipeCalc::rb_ByPoDuClick);
    connect(btn_Calc, &QPushButton::clicked, this, &TFormPipeCalc::btn_CalcClick);
}

void TFormPipeCalc::rb_ByPoDuClick() {
    const bool bySlope = rb_ByPoDu->isChecked();
    lbl_PoDu->setEnabled(bySlope);
    edt_PoDu->setEnabled(bySlope);
    lbl_Diameter->setEnabled(!bySlope);
    cbb_Diameter->setEnabled(!bySlope);
}

void TFormPipeCalc::cbb_PipeChange() {
    cbb_Diameter->clear();
    try {
        const auto texts = session_.catalogue().readMaterialTexts(u(cbb_Pipe->currentText()));
        for (const auto& entry : diameterEntries(texts)) cbb_Diameter->addItem(q(entry));
    } catch (const std::exception& e) {
        showMessage(QString::fromUtf8("错误"), QString::fromUtf8("出错：") + q(e.what()));
    }
    cbb_Diameter->setCurrentIndex(-1);
    btn_CalcClick();
}

PipeToolRequest TFormPipeCalc::request() const {
    PipeToolRequest r;
    r.flowText = u(edt_Flow->text());
    r.flowUnit = static_cast<FlowUnit>(std::max(0, cbb_Flow->currentIndex()));
    r.byInnerDiameter = chk_CalcByInner->isChecked();
    r.mode = rb_ByPoDu->isChecked() ? PipeToolMode::SlopeKnown : PipeToolMode::DiameterKnown;
    r.slopeText = u(edt_PoDu->text());
    if (cbb_Diameter->currentIndex() >= 0) r.diameterEntry = u(cbb_Diameter->currentText());
    return r;
}

void TFormPipeCalc::showInputError(QLineEdit* edit, const QString& text) {
    // While the window is being set up an invalid value shows nothing.
    if (!isVisible()) return;
    toolkit::showInputError(BalloonHint1, edit, text);
}

void TFormPipeCalc::btn_CalcClick() {
    if (IsCalcing) return;
    const QScopedValueRollback<bool> calcing(IsCalcing, true);

    BalloonHint1->hideHint();
    // An answer belongs to the inputs it was computed for: whatever does not end in a
    // new answer leaves no number standing.
    lbl_RealFlow->clear();
    const std::string material = u(cbb_Pipe->currentText());
    auto catalogue = session_.catalogue();
    const PipeToolOutcome o =
        computePipeTool(request(), [&catalogue, &material] { return catalogue.ReadMaterialRecord(material); });
    switch (o.status) {
    case PipeToolStatus::Nothing: break;
    case PipeToolStatus::InputError:
        showInputError(*o.errorField == PipeToolField::Flow ? edt_Flow : edt_PoDu, q(o.balloonText));
        break;
    case PipeToolStatus::Answer:
        if (rb_ByPoDu->isChecked())
            cbb_Diameter->setCurrentIndex(cbb_Diameter->findText(q(o.diameterEntry), Qt::MatchExactly | Qt::MatchCaseSensitive));
        else
            edt_PoDu->setText(q(o.slopeText));
        lbl_RealFlow->setText(q(o.answer));
        break;
    case PipeToolStatus::NotFound: showMessage(QString::fromUtf8("出错"), q(o.message)); break;
    case PipeToolStatus::Failed: showMessage(QString::fromUtf8("错误"), q(o.message)); break;
    }
}

void TFormPipeCalc::showMessage(const QString& caption, const QString& text) {
    // A message of the first calculation waits until the window is on the screen, so that
    // it opens centred on the window.
    if (!isVisible()) {
        pendingMessage_ = {caption, text};
        return;
    }
    toolkit::messageBox(this, QMessageBox::Critical, caption, text);
}

void TFormPipeCalc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (pendingMessage_.first.isEmpty()) return;
    QTimer::singleShot(0, this, [this] {
        const auto [caption, text] = pendingMessage_;
        pendingMessage_ = {};
        if (!caption.isEmpty() && isVisible()) toolkit::messageBox(this, QMessageBox::Critical, caption, text);
    });
}
