#include "ui/NumberEditFilter.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "tools/ToolInput.h"

namespace toolkit {

namespace {
bool accepted(QChar c) { return pluvora::tools::isNumberEditCharacter(c.unicode()); }
}  // namespace

bool filterNumberTyping(QObject* edit, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) return false;
        const QString text = key->text();
        // Keys without text and shortcuts are editing, not typing.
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
        QCoreApplication::sendEvent(edit, &filtered);
        return true;
    }
    return false;
}

void NumberEditFilter::watch(QLineEdit* edit) { edit->installEventFilter(this); }

bool NumberEditFilter::eventFilter(QObject* watched, QEvent* event) {
    return filterNumberTyping(watched, event) || QObject::eventFilter(watched, event);
}

}  // namespace toolkit
