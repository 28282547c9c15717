// The typing filter of the number edits: only the digits 0 to 9, the point and backspace are
// typed into them; text committed by an input method (full-width digits and points, Chinese
// characters) keeps only those characters.
#pragma once

#include <QObject>

class QEvent;
class QLineEdit;

namespace toolkit {

// Filters one event sent to a number edit. Returns true when the event was dealt with here
// and must not reach the edit: a typed character that is not allowed, or an input-method
// commit with characters that are not (it is sent again with only the allowed ones).
// Keys without text (arrows, Delete, Tab), shortcuts and every other event return false.
bool filterNumberTyping(QObject* edit, QEvent* event);

// Installs the filter on the edits it watches.
class NumberEditFilter : public QObject {
public:
    explicit NumberEditFilter(QObject* parent) : QObject(parent) {}
    void watch(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace toolkit
