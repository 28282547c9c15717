// TFormMyHint: the help pictures behind the caption buttons of the input rows. Each
// caption button opens the picture of its tag in a modal window titled with the caption
// (without its colon), centred over the main window; a click on the picture closes it.
#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

class TFormMyHint : public QDialog {
    Q_OBJECT
public:
    explicit TFormMyHint(QWidget* mainWindow);

    // Prepares the window for the caption button (title, picture, size, place); false when
    // the button has no picture.
    bool prepare(const QPushButton* captionButton);
    // Prepares and shows the window modally.
    void showFor(const QPushButton* captionButton);
    // The tag of the picture shown (0 before the first).
    int shownTag() const { return shownTag_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* main_;
    std::array<QLabel*, 9> images_{};
    int shownTag_ = 0;
};
