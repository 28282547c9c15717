#include "ui/FormulaSelector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

#include "ui/FormulaPanel.h"

namespace {
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
}  // namespace

FormulaSelector::FormulaSelector(QWidget* group) : QObject(group), group_(group) {
    auto* lblFormula = new QLabel(QString::fromUtf8("暴雨强度："), group);
    lblFormula->setGeometry(8, 46, 66, 24);
    ComboBoxFormulaInCity = new QComboBox(group);
    ComboBoxFormulaInCity->setObjectName("ComboBoxFormulaInCity");
    ComboBoxFormulaInCity->setGeometry(74, 46, 370, 24);

    PanelFormula = new FormulaPanel(group);
    PanelFormula->setGeometry(8, 73, 436, 42);

    Label_Notice = new QLabel(group);
    Label_Notice->setObjectName("Label_Notice");
    Label_Notice->setGeometry(8, 117, 200, 20);
    setNotice(QString::fromUtf8("出处："));
    chk_ShowMainFOnly = new QCheckBox(QString::fromUtf8("总公式优先，取消自动选择"), group);
    chk_ShowMainFOnly->setObjectName("chk_ShowMainFOnly");
    chk_ShowMainFOnly->setToolTip(QString::fromUtf8("优先显示主公式，取消根据P-t自动选择"));
    chk_ShowMainFOnly->setGeometry(208, 117, 172, 20);
    LabelNewFormula = new QLabel(QString::fromUtf8(" 我有新公式 "), group);
    LabelNewFormula->setObjectName("LabelNewFormula");
    LabelNewFormula->setGeometry(380, 117, 66, 20);
    LabelNewFormula->setCursor(Qt::PointingHandCursor);
    QFont underlined = LabelNewFormula->font();
    underlined.setUnderline(true);
    LabelNewFormula->setFont(underlined);
    QPalette pal = LabelNewFormula->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    LabelNewFormula->setPalette(pal);

    for (QLabel* label : {PanelFormula->LabelFormulaLeft, PanelFormula->LabelFormulaTop, PanelFormula->LabelFormulaBottom1,
                          PanelFormula->LabelFormulaBottom2, PanelFormula->LabelFormulaRight}) {
        connect(label, &QWidget::customContextMenuRequested, this,
                [this, label](const QPoint& pos) { emit formulaMenuRequested(label->mapToGlobal(pos)); });
    }
    connect(ComboBoxFormulaInCity, &QComboBox::currentIndexChanged, this, [this](int) {
        if (filling_) return;
        entryChanged();
        emit entryPicked();
    });
    connect(chk_ShowMainFOnly, &QCheckBox::clicked, this, &FormulaSelector::mainFormulaOnlyClicked);
    chk_ShowMainFOnly->installEventFilter(this);
    LabelNewFormula->installEventFilter(this);
    group->installEventFilter(this);
    layoutNoticeRow();
}

void FormulaSelector::layoutNoticeRow() {
    constexpr int kLeft = 8, kRowY = 117, kRowHeight = 20, kGap = 4;
    const int right = std::max(group_->width(), 451) - 5;  // 446 in the narrowest window
    LabelNewFormula->setGeometry(right - 66, kRowY, 66, kRowHeight);
    const int check = std::max(chk_ShowMainFOnly->sizeHint().width(), 150);
    chk_ShowMainFOnly->setGeometry(LabelNewFormula->x() - check, kRowY, check, kRowHeight);
    Label_Notice->setGeometry(kLeft, kRowY, std::max(0, chk_ShowMainFOnly->x() - kGap - kLeft), kRowHeight);
    setNotice(notice_);
}

bool FormulaSelector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == group_ && event->type() == QEvent::Resize) layoutNoticeRow();
    if (watched == chk_ShowMainFOnly && event->type() == QEvent::KeyPress)
        QTimer::singleShot(0, this, [this] { emit mainFormulaOnlyClicked(); });
    if (watched == LabelNewFormula && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        QTimer::singleShot(0, this, [this] { emit newFormulaClicked(); });
    return QObject::eventFilter(watched, event);
}

void FormulaSelector::setNotice(const QString& text) {
    notice_ = text;
    const int room = Label_Notice->contentsRect().width();
    Label_Notice->setText(QFontMetrics(Label_Notice->font()).elidedText(text, Qt::ElideMiddle, room));
    Label_Notice->setToolTip(Label_Notice->text() == text ? QString() : text);
}

void FormulaSelector::entryChanged() {
    if (ComboBoxFormulaInCity->count() > 0) ComboBoxFormulaInCity->setToolTip(ComboBoxFormulaInCity->currentText());
}

void FormulaSelector::clear() {
    setNotice(QString());
    PanelFormula->hide();
    QSignalBlocker block(ComboBoxFormulaInCity);
    ComboBoxFormulaInCity->clear();
}

void FormulaSelector::showList(const pluvora::database::CityFormulaList& list) {
    PanelFormula->show();
    filling_ = true;
    ComboBoxFormulaInCity->setUpdatesEnabled(false);
    ComboBoxFormulaInCity->clear();
    for (const auto& e : list.entries) ComboBoxFormulaInCity->addItem(q(e.text));
    ComboBoxFormulaInCity->setCurrentIndex(-1);
    ComboBoxFormulaInCity->setUpdatesEnabled(true);
    filling_ = false;
    ComboBoxFormulaInCity->setEnabled(list.listEnabled);
    setNotice(q(list.notice));
}

void FormulaSelector::selectFirst() {
    if (ComboBoxFormulaInCity->count() > 0) {
        filling_ = true;
        ComboBoxFormulaInCity->setCurrentIndex(0);
        filling_ = false;
    }
    entryChanged();
}

void FormulaSelector::selectEntry(int index) {
    QSignalBlocker block(ComboBoxFormulaInCity);
    ComboBoxFormulaInCity->setCurrentIndex(index);
}

int FormulaSelector::entryIndex() const { return ComboBoxFormulaInCity->currentIndex(); }
int FormulaSelector::entryCount() const { return ComboBoxFormulaInCity->count(); }
QString FormulaSelector::entryText() const {
    return ComboBoxFormulaInCity->currentIndex() >= 0 ? ComboBoxFormulaInCity->currentText() : QString();
}

void FormulaSelector::showEntries(const std::vector<pluvora::database::FormulaEntry>& entries) {
    for (int i = 0; i < ComboBoxFormulaInCity->count() && i < static_cast<int>(entries.size()); ++i) {
        const QString text = q(entries[static_cast<std::size_t>(i)].text);
        if (ComboBoxFormulaInCity->itemText(i) != text) ComboBoxFormulaInCity->setItemText(i, text);
    }
}

void FormulaSelector::showDisplay(const pluvora::calc::FormulaDisplay& d) {
    PanelFormula->setFormulaTexts(q(d.labels.left), q(d.labels.top), q(d.labels.bottom1), q(d.labels.bottom2),
                                  q(d.labels.right));
    PanelFormula->setPartsVisible(d.partsVisible);
    PanelFormula->setCaption(q(d.caption));
}

void FormulaSelector::resetDisplay() {
    PanelFormula->setPartsVisible(true);
    PanelFormula->setCaption(QString());
}

bool FormulaSelector::mainFormulaOnly() const { return chk_ShowMainFOnly->isChecked(); }
void FormulaSelector::setMainFormulaOnly(bool on) { chk_ShowMainFOnly->setChecked(on); }
void FormulaSelector::focusMainFormulaOnly() { chk_ShowMainFOnly->setFocus(); }
