// The formula display: the left side ("q=" or "i="), a fraction whose numerator sits on a
// rule above the denominator and its exponent, and the unit on the right. When no
// formula can be drawn the parts are hidden and the panel shows a caption instead.
#pragma once

#include <QFrame>

class QLabel;

class FormulaPanel : public QFrame {
    Q_OBJECT
public:
    explicit FormulaPanel(QWidget* parent);

    // Puts the five texts into their labels and centres the denominator under the rule.
    void setFormulaTexts(const QString& left, const QString& top, const QString& bottom1, const QString& bottom2,
                         const QString& right);
    // Shows or hides the left label, the fraction and the unit label together.
    void setPartsVisible(bool visible);
    void setCaption(const QString& caption);
    QString caption() const;

    QLabel* LabelFormulaLeft;
    QLabel* LabelFormulaTop;
    QLabel* LabelFormulaBottom1;
    QLabel* LabelFormulaBottom2;
    QLabel* LabelFormulaRight;
    QWidget* PanelFormulaMiddle;
    QWidget* PanelFormulaBottom;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    void centreDenominator();

    QLabel* caption_;
    QFrame* rule_;
};
