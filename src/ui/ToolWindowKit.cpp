#include "ui/ToolWindowKit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "tools/ToolInput.h"

namespace toolkit {

QFont toolFont() {
    QFont font;
    font.setFamilies({QString::fromUtf8("微软雅黑"), "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei",
                      "Noto Sans CJK JP"});
    font.setPixelSize(12);
    return font;
}

void NumberEditFilter::watch(QLineEdit* edit) { edit->installEventFilter(this); }

namespace {
bool accepted(QChar c) { return pluvora::tools::isNumberEditCharacter(c.unicode()); }
}  // namespace

bool NumberEditFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) return false;
        const QString text = key->text();
        // Keys without text (arrows, Delete, Tab) and shortcuts are editing, not typing.
        if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier)) return false;
        const QChar c = text.at(0);
        if (!c.isPrint()) return false;
        return !accepted(c);
    }
    if (event->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        const QString committed = im->commitString();
        QString kept;
        for (QChar c : committed)
            if (accepted(c)) kept += c;
        if (kept == committed) return false;
        QInputMethodEvent filtered(im->preeditString(), im->attributes());
        filtered.setCommitString(kept, im->replacementStart(), im->replacementLength());
        QCoreApplication::sendEvent(watched, &filtered);
        return true;
    }
    return QObject::eventFilter(watched, event);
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
