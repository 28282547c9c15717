// The province and city drop-downs of the main window with their initials filter: typing
// initials narrows a list and opens it, erasing them shows the whole list again, opening
// the list after a pick shows every entry with the pick selected. The lists come from the
// calculation session; a city change is announced for the window to act on.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QComboBox;
class QWidget;
class RegionComboBox;

namespace pluvora::calc {
class CalcSession;
}
namespace pluvora::database {
class RegionList;
}

class RegionSelector : public QObject {
    Q_OBJECT
public:
    // Builds the labels and drop-downs in the top row of group (disabled until enabled).
    RegionSelector(QWidget* group, pluvora::calc::CalcSession& session);

    void setEnabled(bool on);
    // Fills the province list from the session, selects the first province (unless one is
    // selected) and runs the province change.
    void fillProvinces();
    // The province and city in effect (empty while none is picked).
    const QString& province() const { return currentProvince_; }
    const QString& city() const { return currentCity_; }
    // The texts of the selected items, empty when nothing is selected.
    std::string selectedProvinceText() const;
    std::string selectedCityText() const;
    int provinceCount() const;

    // Selects a stored province and city at start-up (names compared ignoring case). A
    // province that is not listed: the first province, and the city is not restored. A
    // city that is not listed: the province's first city. Returns true when both were
    // restored, so that the formula number may be restored as well.
    bool restore(const QString& province, const QString& city);
    // Runs the city change again when a city is picked or typed (the formula list depends
    // on the "总公式优先" check).
    void repeatCityChange();
    // Runs the province change of the selected province (after a formula was deleted).
    void runProvinceChange() { provinceChange(); }

signals:
    // Province and city in effect changed (the city is empty while typed initials match
    // no pick yet).
    void cityChanged(const QString& province, const QString& city);

private:
    void provinceChange();
    void cityChange();
    static void takeTypedText(QComboBox* box, const QString& text);
    void showWholeList(QComboBox* box, const pluvora::database::RegionList& list);
    void refillProvinceItems();
    void refillCityItems();
    void openFilteredList(RegionComboBox* box);

    pluvora::calc::CalcSession& session_;
    RegionComboBox* cbb_Province = nullptr;
    RegionComboBox* cbb_City = nullptr;
    bool filling_ = false;  // the selector itself is opening a list
    QString currentProvince_;
    QString currentCity_;
};
