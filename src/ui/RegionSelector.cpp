#include "ui/RegionSelector.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringList>
#include <vector>

#include "calc/CalcSession.h"
#include "ui/RegionComboBox.h"

namespace {

QStringList toQStringList(const std::vector<std::string>& names) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const auto& n : names) list << QString::fromStdString(n);
    return list;
}

// Replaces the items of a drop-down, selecting nothing.
void refill(QComboBox* box, const QStringList& names) {
    QSignalBlocker block(box);
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(-1);
}

// Replaces the items of a drop-down, keeping what is typed in its edit and selecting nothing.
void refillKeepingText(QComboBox* box, const QStringList& names) {
    const QString typed = box->currentText();
    const int caret = box->lineEdit() ? box->lineEdit()->cursorPosition() : 0;
    QSignalBlocker block(box);
    box->setUpdatesEnabled(false);
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(-1);
    box->setEditText(typed);
    if (box->lineEdit()) box->lineEdit()->setCursorPosition(caret);
    box->setUpdatesEnabled(true);
}

// Selects the item equal to a stored name, ignoring case (none when no item is).
void selectStored(QComboBox* box, const QString& name) {
    if (!name.isEmpty()) box->setCurrentIndex(box->findText(name, Qt::MatchFixedString));
}

}  // namespace

RegionSelector::RegionSelector(QWidget* group, pluvora::calc::CalcSession& session) : QObject(group), session_(session) {
    auto* lblProvince = new QLabel(QString::fromUtf8("省/直辖市："), group);
    lblProvince->setGeometry(8, 18, 66, 24);
    cbb_Province = new RegionComboBox(group);
    cbb_Province->setObjectName("cbb_Province");
    cbb_Province->setGeometry(74, 18, 112, 24);

    auto* lblCity = new QLabel(QString::fromUtf8("市/地："), group);
    lblCity->setGeometry(192, 18, 44, 24);
    cbb_City = new RegionComboBox(group);
    cbb_City->setObjectName("cbb_City");
    cbb_City->setGeometry(236, 18, 112, 24);
    setEnabled(false);

    connect(cbb_Province, &QComboBox::activated, this, [this](int) { provinceChange(); });
    connect(cbb_Province->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        takeTypedText(cbb_Province, text);
        provinceChange();
    });
    connect(cbb_Province, &RegionComboBox::aboutToShowPopup, this,
            [this] { showWholeList(cbb_Province, session_.provinces()); });
    connect(cbb_City, &QComboBox::activated, this, [this](int) { cityChange(); });
    connect(cbb_City->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        takeTypedText(cbb_City, text);
        cityChange();
    });
    connect(cbb_City, &RegionComboBox::aboutToShowPopup, this, [this] { showWholeList(cbb_City, session_.cities()); });
}

void RegionSelector::setEnabled(bool on) {
    cbb_Province->setEnabled(on);
    cbb_City->setEnabled(on);
}

std::string RegionSelector::selectedProvinceText() const {
    return cbb_Province->currentIndex() >= 0 ? cbb_Province->currentText().toStdString() : std::string();
}

std::string RegionSelector::selectedCityText() const {
    return cbb_City->currentIndex() >= 0 ? cbb_City->currentText().toStdString() : std::string();
}

int RegionSelector::provinceCount() const { return cbb_Province->count(); }

void RegionSelector::fillProvinces() {
    refillProvinceItems();
    if (cbb_Province->count() == 0) return;
    if (cbb_Province->currentIndex() < 0) {
        QSignalBlocker block(cbb_Province);
        cbb_Province->setCurrentIndex(0);
    }
    provinceChange();
}

bool RegionSelector::restore(const QString& province, const QString& city) {
    if (cbb_Province->count() == 0) return false;
    // The province selected at start-up stays unless a stored one replaces it; a stored
    // province that is not listed leaves none selected.
    selectStored(cbb_Province, province.trimmed());
    if (cbb_Province->currentIndex() < 0) {
        cbb_Province->setCurrentIndex(0);
        provinceChange();
        return false;
    }
    provinceChange();
    // The province change has selected its first city; a stored city replaces it, or
    // leaves no city selected when the province has no such city.
    selectStored(cbb_City, city.trimmed());
    if (cbb_City->currentIndex() < 0) {
        if (cbb_City->count() > 0) {
            cbb_City->setCurrentIndex(0);
            cityChange();
        }
        return false;
    }
    cityChange();
    return true;
}

void RegionSelector::repeatCityChange() {
    if (cbb_City->currentIndex() >= 0 || !cbb_City->currentText().trimmed().isEmpty()) cityChange();
}

void RegionSelector::refillProvinceItems() { refill(cbb_Province, toQStringList(session_.provinces().names())); }

void RegionSelector::refillCityItems() { refill(cbb_City, toQStringList(session_.cities().names())); }

void RegionSelector::openFilteredList(RegionComboBox* box) {
    filling_ = true;
    box->showPopup();
    filling_ = false;
    box->window()->unsetCursor();
}

// Typing replaces the selection by the typed text.
void RegionSelector::takeTypedText(QComboBox* box, const QString& text) {
    QSignalBlocker block(box);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// Opening the list after a pick shows every entry again, the pick still selected.
void RegionSelector::showWholeList(QComboBox* box, const pluvora::database::RegionList& list) {
    if (filling_ || box->currentIndex() < 0) return;
    const QString selected = box->currentText();
    refill(box, toQStringList(list.names()));
    QSignalBlocker block(box);
    box->setCurrentIndex(box->findText(selected));
}

void RegionSelector::provinceChange() {
    currentProvince_.clear();
    currentCity_.clear();
    if (cbb_Province->currentIndex() < 0) {
        const QString typed = cbb_Province->currentText();
        if (!typed.trimmed().isEmpty()) {
            refillKeepingText(cbb_Province, toQStringList(session_.provinces().filter(typed.trimmed().toStdString())));
            cbb_Province->lineEdit()->setCursorPosition(static_cast<int>(typed.length()));
        } else {
            refillKeepingText(cbb_Province, toQStringList(session_.provinces().names()));
        }
        openFilteredList(cbb_Province);
        return;
    }
    const QString name = cbb_Province->currentText().trimmed();
    if (session_.provinces().contains(name.toStdString())) currentProvince_ = name;
    session_.refreshCities(name.toStdString());
    refillCityItems();
    if (cbb_City->count() > 0) {
        QSignalBlocker block(cbb_City);
        cbb_City->setCurrentIndex(0);
    }
    cityChange();
}

void RegionSelector::cityChange() {
    if (cbb_City->currentIndex() < 0) {
        const QString typed = cbb_City->currentText();
        if (typed.trimmed().isEmpty()) {
            refillKeepingText(cbb_City, toQStringList(session_.cities().names()));
            openFilteredList(cbb_City);
            return;
        }
        refillKeepingText(cbb_City, toQStringList(session_.cities().filter(typed.trimmed().toStdString())));
        cbb_City->lineEdit()->setCursorPosition(static_cast<int>(typed.length()));
        openFilteredList(cbb_City);
        currentCity_.clear();
    } else {
        currentCity_ = cbb_City->currentText().trimmed();
        currentProvince_ = cbb_Province->currentIndex() >= 0 ? cbb_Province->currentText().trimmed() : QString();
        if (!session_.cities().contains(currentCity_.toStdString())) currentCity_.clear();
    }
    emit cityChanged(currentProvince_, currentCity_);
}
