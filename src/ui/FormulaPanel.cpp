#include "ui/FormulaPanel.h"

#include <QFontMetrics>
#include <QLabel>

#include "formula/FormulaText.h"

namespace {
constexpr int kPad = 4;
}

FormulaPanel::FormulaPanel(QWidget* parent) : QFrame(parent) {
    setObjectName("PanelFormula");
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);

    caption_ = new QLabel(this);
    caption_->setObjectName("PanelFormulaCaption");
    caption_->setAlignment(Qt::AlignCenter);

    auto makeLabel = [](QWidget* parent, const char* name, Qt::Alignment align) {
        auto* label = new QLabel(parent);
        label->setObjectName(name);
        label->setAlignment(align);
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        return label;
    };
    LabelFormulaLeft = makeLabel(this, "LabelFormulaLeft", Qt::AlignRight | Qt::AlignVCenter);
    LabelFormulaLeft->setText("i = ");
    PanelFormulaMiddle = new QWidget(this);
    PanelFormulaMiddle->setObjectName("PanelFormulaMiddle");
    LabelFormulaTop = makeLabel(PanelFormulaMiddle, "LabelFormulaTop", Qt::AlignHCenter | Qt::AlignBottom);
    rule_ = new QFrame(PanelFormulaMiddle);
    rule_->setObjectName("BevelFormula");
    rule_->setFrameShape(QFrame::HLine);
    rule_->setFrameShadow(QFrame::Plain);
    PanelFormulaBottom = new QWidget(PanelFormulaMiddle);
    PanelFormulaBottom->setObjectName("PanelFormulaBottom");
    LabelFormulaBottom1 = makeLabel(PanelFormulaBottom, "LabelFormulaBottom1", Qt::AlignRight | Qt::AlignTop);
    LabelFormulaBottom2 = makeLabel(PanelFormulaBottom, "LabelFormulaBottom2", Qt::AlignLeft | Qt::AlignTop);
    QFont small = LabelFormulaBottom2->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    LabelFormulaBottom2->setFont(small);
    LabelFormulaRight = makeLabel(this, "LabelFormulaRight", Qt::AlignLeft | Qt::AlignVCenter);
    LabelFormulaRight->setText("L/s.ha");
}

void FormulaPanel::setFormulaTexts(const QString& left, const QString& top, const QString& bottom1,
                                   const QString& bottom2, const QString& right) {
    LabelFormulaLeft->setText(left);
    LabelFormulaTop->setText(top);
    LabelFormulaBottom1->setText(bottom1);
    LabelFormulaBottom2->setText(bottom2);
    LabelFormulaRight->setText(right);
    arrange();
    centreDenominator();
}

void FormulaPanel::setPartsVisible(bool visible) {
    LabelFormulaLeft->setVisible(visible);
    PanelFormulaMiddle->setVisible(visible);
    LabelFormulaRight->setVisible(visible);
}

void FormulaPanel::setCaption(const QString& caption) { caption_->setText(caption); }
QString FormulaPanel::caption() const { return caption_->text(); }

void FormulaPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    arrange();
    // A resize gives the numerator the upper half and the denominator label half the row.
    LabelFormulaBottom1->resize(PanelFormulaBottom->width() / 2, LabelFormulaBottom1->height());
    LabelFormulaBottom2->setGeometry(LabelFormulaBottom1->width(), 0,
                                     PanelFormulaBottom->width() - LabelFormulaBottom1->width(),
                                     PanelFormulaBottom->height());
    centreDenominator();
}

// Lays the parts out left to right, centred in the panel: left side, fraction, unit.
void FormulaPanel::arrange() {
    caption_->setGeometry(contentsRect());
    const int h = contentsRect().height();
    const QFontMetrics fm(LabelFormulaTop->font());
    const QFontMetrics fmSmall(LabelFormulaBottom2->font());
    const int leftW = fm.horizontalAdvance(LabelFormulaLeft->text()) + 2;
    const int rightW = fm.horizontalAdvance(LabelFormulaRight->text()) + 2;
    const int denomW = fm.horizontalAdvance(LabelFormulaBottom1->text()) +
                       fmSmall.horizontalAdvance(LabelFormulaBottom2->text());
    const int middleW = std::max(fm.horizontalAdvance(LabelFormulaTop->text()), denomW) + 2 * kPad;
    const int total = leftW + middleW + rightW;
    int x = std::max(contentsRect().left(), (width() - total) / 2);
    const int top = contentsRect().top();
    LabelFormulaLeft->setGeometry(x, top, leftW, h);
    x += leftW;
    PanelFormulaMiddle->setGeometry(x, top, middleW, h);
    x += middleW;
    LabelFormulaRight->setGeometry(x, top, rightW, h);

    const int topH = h / 2 - 1;
    LabelFormulaTop->setGeometry(0, 0, middleW, topH);
    rule_->setGeometry(0, topH, middleW, 1);
    PanelFormulaBottom->setGeometry(0, topH + 1, middleW, h - topH - 1);
}

// The denominator and its exponent sit together centred under the rule: the right-aligned
// denominator label is made just wide enough for that.
void FormulaPanel::centreDenominator() {
    const int w1 = QFontMetrics(LabelFormulaBottom1->font()).horizontalAdvance(LabelFormulaBottom1->text());
    const int w2 = QFontMetrics(LabelFormulaBottom2->font()).horizontalAdvance(LabelFormulaBottom2->text());
    const int width1 = Bottom1LabelWidth(LabelFormulaTop->width(), w1, w2);
    const int h = PanelFormulaBottom->height();
    LabelFormulaBottom1->setGeometry(0, 0, std::max(0, width1), h);
    LabelFormulaBottom2->setGeometry(LabelFormulaBottom1->width(), 0,
                                     std::max(0, PanelFormulaBottom->width() - LabelFormulaBottom1->width()), h);
}
