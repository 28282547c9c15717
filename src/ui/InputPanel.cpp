#include "ui/InputPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ui/MainWindowLayout.h"
#include "ui/NumberEditFilter.h"

using pluvora::calc::CalcMode;
using pluvora::calc::InputField;

namespace {

using namespace mainlayout;

int rowTop(int row) { return kFirstRowTop + (row - 1) * (kButtonHeight + kRowGap); }
int columnX(int column) { return column == 0 ? kLeftColumn : kRightColumn; }

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A caption button: flat, its text right-aligned against its edit. A click on it is meant
// for the row's help, so it takes no place in the Tab chain: Tab goes from edit to edit.
QPushButton* makeCaptionButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet("text-align: right; padding-right: 2px;");
    button->resize(kButtonWidth, kButtonHeight);
    return button;
}

// Draws the return periods centred in their rows.
class CentredItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

}  // namespace

InputPanel::InputPanel(QWidget* parent) : QGroupBox(parent) {
    setObjectName("GroupBoxBottom");
    buildModeButtons();
    buildRows();
    buildMaterialRow();
    buildResultArea();
    layoutRows();
}

void InputPanel::buildModeButtons() {
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(q(pluvora::calc::modeCaption(static_cast<CalcMode>(i + 1))), this);
        rb->setObjectName(QString("RadioButton%1").arg(i + 1));
        rb->setProperty("tag", i + 1);
        connect(rb, &QRadioButton::clicked, this, [this, i] { emit modeClicked(i + 1); });
        radio_[static_cast<std::size_t>(i)] = rb;
    }
    chk_DesignChecks = new QCheckBox(QString::fromUtf8("规范校核"), this);
    chk_DesignChecks->setObjectName("chk_DesignChecks");
    chk_DesignChecks->setToolTip(QString::fromUtf8("在计算过程之后列出设计流速等与GB 50014-2021条文的校核"));
    connect(chk_DesignChecks, &QCheckBox::clicked, this, &InputPanel::designChecksClicked);
    placeModeRow();
}

// The mode buttons side by side, each as wide as its caption, and "规范校核" at the right
// end of their row (right after them when the group is narrower).
void InputPanel::placeModeRow() {
    int x = kLeftColumn;
    for (QRadioButton* rb : radio_) {
        const int w = rb->sizeHint().width();  // the caption and a small margin after it
        rb->setGeometry(x, 16, w, 22);
        x += w;
    }
    const int w = chk_DesignChecks->sizeHint().width();
    chk_DesignChecks->setGeometry(std::max(x, width() - w - 2), 16, w, 22);
}

void InputPanel::buildRows() {
    for (const pluvora::calc::InputRow& row : pluvora::calc::inputRows()) {
        const auto i = static_cast<std::size_t>(row.field);
        captionButtons_[i] = makeCaptionButton(this, row.buttonName);
        connect(captionButtons_[i], &QPushButton::clicked, this, [this, i] { emit captionClicked(captionButtons_[i]); });
        auto* line = new QLineEdit(q(row.initialText), this);
        line->setObjectName(row.editName);
        line->resize(kEditWidth, kEditHeight);
        line->installEventFilter(this);
        edits_[i] = line;
    }

    ComboBoxRepeatYear = new QComboBox(this);
    ComboBoxRepeatYear->setObjectName("ComboBoxRepeatYear");
    ComboBoxRepeatYear->setMaxVisibleItems(10);
    ComboBoxRepeatYear->setItemDelegate(new CentredItemDelegate(ComboBoxRepeatYear));
    ComboBoxRepeatYear->hide();
    connect(ComboBoxRepeatYear, &QComboBox::currentIndexChanged, this, [this](int) {
        if (filling_) return;
        edit(InputField::RepeatYear)->setText(ComboBoxRepeatYear->currentText());
        emit returnPeriodPicked();
    });
}

void InputPanel::buildMaterialRow() {
    btn_Pipe = makeCaptionButton(this, "btn_Pipe");
    connect(btn_Pipe, &QPushButton::clicked, this, [this] { emit captionClicked(btn_Pipe); });
    btn_Pipe->setText(q(pluvora::calc::materialCaption(CalcMode::RoofSingle)));
    cbb_Pipe = new QComboBox(this);
    cbb_Pipe->setObjectName("cbb_Pipe");
    cbb_Pipe->setMaxVisibleItems(20);
    connect(cbb_Pipe, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) emit materialChanged();
    });
    chk_CalcByInner = new QCheckBox(QString::fromUtf8("按内径计算"), this);
    chk_CalcByInner->setObjectName("chk_CalcByInner");
    chk_CalcByInner->setChecked(true);
    chk_CalcByInner->resize(kEditWidth, kEditHeight);
    connect(chk_CalcByInner, &QCheckBox::clicked, this, &InputPanel::materialChanged);
}

void InputPanel::buildResultArea() {
    Memo_Result = new QPlainTextEdit(this);
    Memo_Result->setObjectName("Memo_Result");
    Memo_Result->setReadOnly(true);
    Memo_Result->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The report is kept selected (so the memo scrolls to its end); the selection only
    // shows while the memo has the focus.
    Memo_Result->setStyleSheet(
        "QPlainTextEdit:!focus { selection-background-color: palette(base); selection-color: palette(text); }");

    Panel_CalcDetail = new QFrame(this);
    Panel_CalcDetail->setObjectName("Panel_CalcDetail");
    Panel_CalcDetail->setFrameShape(QFrame::StyledPanel);
    Panel_CalcDetail->hide();

    // Never shown: lies outside the visible area.
    btn_AllTest = new QPushButton(QString::fromUtf8("全部测试"), this);
    btn_AllTest->setObjectName("btn_AllTest");
    btn_AllTest->setGeometry(-200, -200, 75, 25);
    btn_AllTest->hide();
}

// ---------------------------------------------------------------------------------------
// Mode, texts and material
// ---------------------------------------------------------------------------------------

CalcMode InputPanel::mode() const {
    const int n = checkedModeNumber();
    return n ? static_cast<CalcMode>(n) : CalcMode::RoofSingle;
}

int InputPanel::checkedModeNumber() const {
    for (int i = 0; i < 4; ++i)
        if (radio_[static_cast<std::size_t>(i)]->isChecked()) return i + 1;
    return 0;
}

void InputPanel::checkMode(CalcMode mode) { radio_[static_cast<std::size_t>(static_cast<int>(mode) - 1)]->setChecked(true); }

pluvora::calc::InputTexts InputPanel::texts() const {
    pluvora::calc::InputTexts texts;
    for (const auto& row : pluvora::calc::inputRows()) texts[row.field] = edit(row.field)->text().toStdString();
    return texts;
}

void InputPanel::setTexts(const pluvora::calc::InputTexts& texts) {
    for (const auto& row : pluvora::calc::inputRows()) edit(row.field)->setText(q(texts[row.field]));
}

void InputPanel::setMaterials(const std::vector<std::string>& names, int selected) {
    filling_ = true;
    cbb_Pipe->clear();
    for (const auto& name : names) cbb_Pipe->addItem(q(name));
    cbb_Pipe->setCurrentIndex(selected);
    filling_ = false;
}

void InputPanel::selectMaterial(int index) {
    QSignalBlocker block(cbb_Pipe);
    cbb_Pipe->setCurrentIndex(index);
}

int InputPanel::materialIndex() const { return cbb_Pipe->currentIndex(); }
int InputPanel::materialCount() const { return cbb_Pipe->count(); }

std::string InputPanel::material() const {
    return cbb_Pipe->currentIndex() >= 0 ? cbb_Pipe->currentText().toStdString() : std::string();
}

bool InputPanel::calcByInner() const { return chk_CalcByInner->isChecked(); }
bool InputPanel::designChecks() const { return chk_DesignChecks->isChecked(); }
void InputPanel::setDesignChecks(bool on) { chk_DesignChecks->setChecked(on); }
void InputPanel::setCalcByInner(bool on) { chk_CalcByInner->setChecked(on); }

void InputPanel::showReturnPeriods(const std::vector<std::string>& periods) {
    filling_ = true;
    ComboBoxRepeatYear->clear();
    for (const auto& p : periods) ComboBoxRepeatYear->addItem(q(p));
    ComboBoxRepeatYear->setCurrentIndex(ComboBoxRepeatYear->count() > 0 ? 0 : -1);
    filling_ = false;
    QLineEdit* p = edit(InputField::RepeatYear);
    if (!periods.empty()) p->setText(q(periods.front()));
    ComboBoxRepeatYear->setGeometry(p->geometry());
    ComboBoxRepeatYear->show();
    p->hide();
}

void InputPanel::hideReturnPeriods() {
    ComboBoxRepeatYear->hide();
    edit(InputField::RepeatYear)->show();
}

void InputPanel::selectReturnPeriod(const QString& text) {
    QSignalBlocker block(ComboBoxRepeatYear);
    ComboBoxRepeatYear->setCurrentIndex(ComboBoxRepeatYear->findText(text, Qt::MatchFixedString));
}

QString InputPanel::returnPeriod() const { return ComboBoxRepeatYear->currentText(); }

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

void InputPanel::placeRow(InputField field, int column, int row) {
    captionButton(field)->move(columnX(column), rowTop(row));
    edit(field)->move(columnX(column) + kButtonWidth, rowTop(row) + (kButtonHeight - kEditHeight) / 2);
}

void InputPanel::placeMaterialRow(int row, bool narrow) {
    btn_Pipe->move(kLeftColumn, rowTop(row));
    const int x = kLeftColumn + kButtonWidth;
    const int fullWidth = kRightColumn + kButtonWidth - x;  // to the right edge of btn_StormTime
    cbb_Pipe->setGeometry(x, rowTop(row) + (kButtonHeight - kEditHeight) / 2, narrow ? kEditWidth : fullWidth,
                          kEditHeight);
    chk_CalcByInner->move(kRightColumn + kButtonWidth, rowTop(row) + (kButtonHeight - kEditHeight) / 2);
}

void InputPanel::layoutRows() {
    const CalcMode m = mode();
    const std::string mat = material();
    const bool channel = pluvora::calc::fieldShown(m, mat, InputField::GouKuan);
    const bool trapezoid = pluvora::calc::fieldShown(m, mat, InputField::BianPoXiShu);

    // The layout of modes 1 to 3.
    placeRow(InputField::RepeatYear, 0, 1);
    placeRow(InputField::StormTime, 1, 1);
    placeRow(InputField::FlowArea, 0, 2);
    placeRow(InputField::RunoffCoefficient, 1, 2);
    placeRow(InputField::HengGuanPoDu, 0, 3);
    placeRow(InputField::PipeNum, 1, 3);
    placeMaterialRow(4, m == CalcMode::OutdoorEstimate && trapezoid);
    placeRow(InputField::BianPoXiShu, 1, 4);
    placeRow(InputField::FlowK, 0, 5);
    placeRow(InputField::GouKuan, 0, 5);
    placeRow(InputField::XuanDiaoGuanPoDu, 1, 5);
    placeRow(InputField::GouCuCaoXiShu, 1, 5);

    if (m == CalcMode::OutdoorDetailed) {
        placeMaterialRow(2, false);
        if (channel) {
            placeRow(InputField::GouKuan, 0, 3);
            placeRow(InputField::GouCuCaoXiShu, 1, 3);
            placeRow(InputField::HengGuanPoDu, 0, 4);
            placeRow(InputField::BianPoXiShu, 1, 4);
        } else {
            placeRow(InputField::HengGuanPoDu, 0, 3);
        }
    }

    for (const auto& row : pluvora::calc::inputRows()) {
        const bool shown = pluvora::calc::fieldShown(m, mat, row.field);
        captionButton(row.field)->setText(q(pluvora::calc::fieldCaption(m, mat, row.field)));
        captionButton(row.field)->setVisible(shown);
        edit(row.field)->setVisible(shown && !(row.field == InputField::RepeatYear && ComboBoxRepeatYear->isVisible()));
    }
    btn_Pipe->setText(q(pluvora::calc::materialCaption(m)));
    chk_CalcByInner->setVisible(!channel);
    ComboBoxRepeatYear->setGeometry(edit(InputField::RepeatYear)->geometry());

    Memo_Result->setVisible(m != CalcMode::OutdoorDetailed);
    Panel_CalcDetail->setVisible(m == CalcMode::OutdoorDetailed);
    sizeResultArea();
}

void InputPanel::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    placeModeRow();
    sizeResultArea();
}

// The result memo (or the detailed panel in mode 4) fills the group below the last row.
void InputPanel::sizeResultArea() {
    const int h = height();
    const int w = width();
    const CalcMode m = mode();
    if (m == CalcMode::OutdoorDetailed) {
        const QPushButton* slope = captionButton(InputField::HengGuanPoDu);
        const int areaHeight = std::max(0, h - (slope->y() + slope->height()) - 8);
        Panel_CalcDetail->setGeometry(kSpacing, h - areaHeight - kSpacing, w - 2 * kSpacing, areaHeight);
        return;
    }
    const QWidget* above = captionButton(InputField::FlowK);
    if (m == CalcMode::OutdoorEstimate) {
        above = captionButton(InputField::GouKuan)->isVisible() ? static_cast<QWidget*>(captionButton(InputField::GouKuan))
                                                                : static_cast<QWidget*>(cbb_Pipe);
    }
    const int areaHeight = std::max(0, h - (above->y() + above->height()) - 18);
    Memo_Result->setGeometry(kSpacing + 2, h - areaHeight - 8, w - 2 * kSpacing - 4, areaHeight);
}

// ---------------------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------------------

void InputPanel::showReport(const QString& text, bool selectAll) {
    QString lf = text;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo_Result->setPlainText(lf);
    if (selectAll) {
        Memo_Result->selectAll();
        Memo_Result->ensureCursorVisible();
    }
}

void InputPanel::clearReport() { Memo_Result->clear(); }

// ---------------------------------------------------------------------------------------
// Typing
// ---------------------------------------------------------------------------------------

bool InputPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (!line || std::find(edits_.begin(), edits_.end(), line) == edits_.end()) return QGroupBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        // Only digits, the decimal point and backspace are typed into an input.
        return toolkit::filterNumberTyping(line, event);
    case QEvent::KeyRelease: emit inputEdited(); return false;
    case QEvent::MouseButtonPress: emit inputPressed(); return false;
    default: return false;
    }
}
