// What the small tool windows share: their font, the typing filter of their number edits,
// and the product's message boxes.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace toolkit {

// 微软雅黑 at 12 pixels, else an installed CJK sans font.
QFont toolFont();

// Lets only the digits 0 to 9, the point and backspace reach the edits it is installed on;
// text committed by an input method is filtered the same way.
class NumberEditFilter : public QObject {
public:
    explicit NumberEditFilter(QObject* parent) : QObject(parent) {}
    void watch(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A message box of the product: caption, text, icon and buttons; returns the button pressed.
int messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// The application's error display: "错误" with "出错：" + message.
void showError(QWidget* parent, const QString& message);

inline QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string u(const QString& text) { return text.toStdString(); }

}  // namespace toolkit
