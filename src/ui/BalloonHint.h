// A balloon hint: a small bubble with an icon, an optional title and a text, pointing at
// a widget, hidden again after a time-out. The main window shows its input errors in it.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

class BalloonHint : public QWidget {
    Q_OBJECT
public:
    enum class Icon { None, Error };

    explicit BalloonHint(QWidget* parent);

    // Shows the bubble with its tip at the lower middle of anchor and hides it after
    // timeoutMs. A second call replaces the first.
    void showAt(QWidget* anchor, const QString& title, const QString& text, Icon icon, int timeoutMs);
    void hideHint();

    QString title() const;
    QString text() const;
    Icon icon() const { return icon_; }
    int timeoutMs() const { return timeoutMs_; }
    QWidget* anchor() const { return anchor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* iconLabel_;
    QLabel* titleLabel_;
    QLabel* textLabel_;
    QTimer timer_;
    QPointer<QWidget> anchor_;
    Icon icon_ = Icon::None;
    int timeoutMs_ = 0;
};
