#include "ui/ToolWindowKit.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "ui/BalloonHint.h"

namespace toolkit {

namespace {
constexpr int kInputErrorMs = 5000;
}  // namespace

QFont cjkSansFont() {
    QFont font;
    font.setFamilies({QString::fromUtf8("微软雅黑"), "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei",
                      "Noto Sans CJK JP"});
    return font;
}

QFont toolFont() {
    QFont font = cjkSansFont();
    font.setPixelSize(12);
    return font;
}

QFont windowFont() {
    QFont font = cjkSansFont();
    font.setPointSize(9);
    return font;
}

void setUpToolWindow(QDialog* window, const char* name, const char* title) {
    window->setObjectName(name);
    window->setWindowTitle(QString::fromUtf8(title));
    window->setFont(toolFont());
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
}

QLabel* caption(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, 24);
    return label;
}

CalcExitButtons addCalcExitButtons(QDialog* window, int x, int y) {
    auto* calc = new QPushButton(QString::fromUtf8("计  算"), window);
    calc->setObjectName("btn_Calc");
    calc->setGeometry(x, y, 80, 28);
    auto* exit = new QPushButton(QString::fromUtf8("退  出"), window);
    exit->setObjectName("Button1");
    exit->setGeometry(x + 100, y, 80, 28);
    QObject::connect(exit, &QPushButton::clicked, window, &QDialog::close);
    return {calc, exit};
}

void showInputError(BalloonHint* balloon, QWidget* control, const QString& text) {
    control->setFocus();
    balloon->showAt(control, QString(), text, BalloonHint::Icon::Error, kInputErrorMs);
}

int messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
               QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName("MessageBox");
    return box.exec();
}

void showError(QWidget* parent, const QString& message) {
    messageBox(parent, QMessageBox::Critical, QString::fromUtf8("错误"), QString::fromUtf8("出错：") + message);
}

}  // namespace toolkit
