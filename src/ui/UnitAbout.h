// TFormAbout: the About box: the product's name, its version, the formula total (hidden
// rows included) and the date of the last data update from the database, and the link to
// the maker's web site, opened in the default browser.
#pragma once

#include <QDialog>

class QLabel;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* mainWindow);
    // Fills the three lines and shows the box modally.
    void showAbout(const QString& version, const QString& formulaTotal, const QString& lastUpdate);
    void fill(const QString& version, const QString& formulaTotal, const QString& lastUpdate);

private:
    QWidget* main_;
    QLabel* LabelVersion;
    QLabel* LabelTotal;
    QLabel* LabelUpdate;
};
