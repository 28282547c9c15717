// Shared pieces of the tool window tests: answering the message boxes a tool opens,
// opening a tool from the main window's menu, and typing over an edit.
#pragma once

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "ui/UnitStormCalc.h"

namespace tooltest {

// Records every message box that opens while it lives and presses a chosen button
// (OK unless told otherwise).
class BoxAnswerer : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(10);
    }
    std::vector<Box> boxes;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        QAbstractButton* button = box->button(answer_);
        if (!button) button = box->button(QMessageBox::Ok);
        if (button) button->click();
        else box->accept();
    }
    QMessageBox::StandardButton answer_;
    QTimer timer_;
};

// Triggers a menu item of the main window and returns the tool window it opened.
template <typename Tool>
Tool* openTool(TFormStormCalc& w, const char* action) {
    auto* item = w.findChild<QAction*>(action);
    if (!item || !item->isEnabled()) return nullptr;
    item->trigger();
    QApplication::processEvents();
    for (Tool* t : w.findChildren<Tool*>())
        if (t->isVisible()) return t;
    return nullptr;
}

inline void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

inline void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }

}  // namespace tooltest
