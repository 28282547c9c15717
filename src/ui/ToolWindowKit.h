// What the small tool windows share: their font and frame, their captions, their calculate
// and exit buttons, their input-error balloon and the product's message boxes.
#pragma once

#include <QMessageBox>
#include <QString>

class BalloonHint;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace toolkit {

// 微软雅黑, else an installed CJK sans font; the size is the caller's.
QFont cjkSansFont();
// The tool windows' font: the CJK sans font at 12 pixels.
QFont toolFont();
// The main windows' and editors' font: the CJK sans font at 9 points.
QFont windowFont();

// Names, titles and fonts a tool window and gives it a fixed-size frame with only a close button.
void setUpToolWindow(QDialog* window, const char* name, const char* title);

// A caption label, 24 pixels high.
QLabel* caption(QWidget* parent, const char* name, const char* text, int x, int y, int w);

// The "计  算" (btn_Calc) and "退  出" (Button1) buttons side by side from (x, y); the exit
// button closes the window.
struct CalcExitButtons {
    QPushButton* calc;
    QPushButton* exit;
};
CalcExitButtons addCalcExitButtons(QDialog* window, int x, int y);

// Puts the focus on the control and shows the error text in a balloon at it for five seconds.
void showInputError(BalloonHint* balloon, QWidget* control, const QString& text);

// A message box of the product: caption, text, icon and buttons; returns the button pressed.
int messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// The application's error display: "错误" with "出错：" + message.
void showError(QWidget* parent, const QString& message);

inline QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string u(const QString& text) { return text.toStdString(); }

}  // namespace toolkit
