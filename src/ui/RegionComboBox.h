// A drop-down for province and city names that accepts typed initials: typing goes to
// its edit even while its list is open, the input method is switched off so that typing
// gives Latin letters, and it announces when its list is about to open.
#pragma once

#include <QComboBox>

class RegionComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit RegionComboBox(QWidget* parent);

    void showPopup() override;

signals:
    // Emitted before the list opens.
    void aboutToShowPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
