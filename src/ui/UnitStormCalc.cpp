#include "ui/UnitStormCalc.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "BuildSettings.h"
#include "app/Settings.h"
#include "calc/CalcSession.h"
#include "calc/PipeCatalogue.h"
#include "database/CityFormulaList.h"
#include "database/FormulaDatabase.h"
#include "database/UserFormulaFile.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "ui/BalloonHint.h"
#include "ui/FormulaPanel.h"
#include "ui/RegionComboBox.h"

namespace fs = std::filesystem;
using pluvora::calc::CalcMode;
using pluvora::calc::CalcResult;
using pluvora::calc::CalcStatus;
using pluvora::calc::InputField;

namespace {

// Geometry of the input area: rows of caption buttons with their edits in two columns.
constexpr int kClientWidth = 459;
constexpr int kClientHeight = 623;
constexpr int kSpacing = 4;
constexpr int kTopGroupHeight = 141;
constexpr int kFirstRowTop = 46;
constexpr int kRowGap = 6;
constexpr int kButtonWidth = 112;
constexpr int kButtonHeight = 24;
constexpr int kEditWidth = 98;
constexpr int kEditHeight = 22;
constexpr int kLeftColumn = 6;
constexpr int kRightColumn = 222;
constexpr int kBalloonTimeoutMs = 5000;

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string u(const QString& text) { return text.toStdString(); }

int rowTop(int row) { return kFirstRowTop + (row - 1) * (kButtonHeight + kRowGap); }
int columnX(int column) { return column == 0 ? kLeftColumn : kRightColumn; }

QString crlfToLf(const std::string& text) {
    QString s = q(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// The window's font: 微软雅黑 9 pt, else an installed CJK sans font.
QFont windowFont() {
    QFont font;
    font.setFamilies({QString::fromUtf8("微软雅黑"), "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei",
                      "Noto Sans CJK JP"});
    font.setPointSize(9);
    return font;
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

// Picture folder: when "res" is missing, take it from "update/res" and drop "update".
void preparePictureFolder(const fs::path& programFolder) {
    std::error_code ec;
    const fs::path res = programFolder / "res";
    if (fs::exists(res, ec)) return;
    fs::create_directories(res, ec);
    const fs::path staged = programFolder / "update" / "res";
    if (fs::is_directory(staged, ec)) {
        fs::copy(staged, res, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        fs::remove_all(programFolder / "update", ec);
    }
}

const std::array<InputField, pluvora::calc::kInputFieldCount> kAllFields = {
    InputField::RepeatYear, InputField::StormTime,        InputField::FlowArea, InputField::RunoffCoefficient,
    InputField::PipeNum,    InputField::HengGuanPoDu,     InputField::XuanDiaoGuanPoDu, InputField::FlowK,
    InputField::GouKuan,    InputField::GouCuCaoXiShu,    InputField::BianPoXiShu};

const char* captionButtonName(InputField field) {
    switch (field) {
    case InputField::RepeatYear: return "btn_RepeatYear";
    case InputField::StormTime: return "btn_StormTime";
    case InputField::FlowArea: return "btn_FlowArea";
    case InputField::RunoffCoefficient: return "btn_RunoffCoefficient";
    case InputField::PipeNum: return "btn_CalcAreaNum";
    case InputField::HengGuanPoDu: return "btn_HengGuanPoDu";
    case InputField::XuanDiaoGuanPoDu: return "btn_XuanDiaoGuanPoDu";
    case InputField::FlowK: return "btn_FlowK";
    case InputField::GouKuan: return "btn_GouKuan";
    case InputField::GouCuCaoXiShu: return "btn_GouCuCaoXiShu";
    case InputField::BianPoXiShu: return "btn_BianPoXiShu";
    }
    return "";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------------------

TFormStormCalc::TFormStormCalc(const StormCalcPaths& paths, QWidget* parent) : QMainWindow(parent), paths_(paths) {
    setObjectName("FormStormCalc");
    startupFlag_ = true;

    // Settings folder and file.
    settingsFolder_ = paths.settingsFolder.isEmpty()
                          ? QString::fromStdString(pluvora::app::settingsFolderIn(pluvora::app::userConfigFolder()).string())
                          : paths.settingsFolder;
    // A folder that cannot be made costs only the settings: they read as the defaults and
    // are not kept.
    pluvora::app::ensureSettingsFolder(u(settingsFolder_));
    settingsFile_ = q(pluvora::app::settingsFilePath(u(settingsFolder_)).string());

    // Program folder and its picture folder.
    programFolder_ = paths.programFolder.isEmpty() ? q(pluvora::platform::programFolder().string()) : paths.programFolder;
    preparePictureFolder(u(programFolder_));

    // The database copy (an error here ends creation: the program does not start).
    std::unique_ptr<pluvora::database::FormulaDatabase> db;
    if (paths.databaseFile.isEmpty()) {
        db = std::make_unique<pluvora::database::FormulaDatabase>();
    } else {
        const std::string bytes = pluvora::platform::readFileBytes(u(paths.databaseFile));
        db = std::make_unique<pluvora::database::FormulaDatabase>(bytes, pluvora::build::kDatabasePassword);
    }
    session_ = std::make_unique<pluvora::calc::CalcSession>(std::move(db));
    session_->setProgramFolder(u(programFolder_));
    session_->setStartupFlag(true);

    buildWindow();
    QTimer::singleShot(0, this, &TFormStormCalc::startupRoutine);
}

TFormStormCalc::~TFormStormCalc() {
    // A window whose start-up never loaded the settings has nothing of the user's to keep.
    if (!settingsSaved_ && started_) saveSettingsNow();
    // The session's database closes its connection and deletes the copy.
}

QString TFormStormCalc::databaseCopyPath() const { return q(session_->database().path().string()); }

void TFormStormCalc::closeEvent(QCloseEvent* event) {
    if (!settingsSaved_ && !ended_) {
        session_->database().close();
        if (started_) saveSettingsNow();
    }
    QMainWindow::closeEvent(event);
}

void TFormStormCalc::endProgram(int code) {
    ended_ = true;
    settingsSaved_ = true;  // a program that ends at its checks leaves the settings alone
    hide();
    emit programEnded(code);
}

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

void TFormStormCalc::buildWindow() {
    setWindowTitle(QString::fromUtf8("Pluvora") + "Ver" + QString::fromUtf8(pluvora::build::kVersion));
    setFont(windowFont());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    setCentralWidget(central);
    buildMenus();
    buildTopGroup();
    buildBottomGroup();
    balloon_ = new BalloonHint(central);

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TFormStormCalc::buildTopGroup() {
    groupTop_ = new QGroupBox(centralWidget());
    groupTop_->setObjectName("GroupBoxTop");

    auto* lblProvince = new QLabel(QString::fromUtf8("省/直辖市："), groupTop_);
    lblProvince->setGeometry(8, 18, 66, 24);
    cbb_Province = new RegionComboBox(groupTop_);
    cbb_Province->setObjectName("cbb_Province");
    cbb_Province->setGeometry(74, 18, 112, 24);
    cbb_Province->setEnabled(false);

    auto* lblCity = new QLabel(QString::fromUtf8("市/地："), groupTop_);
    lblCity->setGeometry(192, 18, 44, 24);
    cbb_City = new RegionComboBox(groupTop_);
    cbb_City->setObjectName("cbb_City");
    cbb_City->setGeometry(236, 18, 112, 24);
    cbb_City->setEnabled(false);

    ButtonAdd = new QPushButton(QString::fromUtf8("添加"), groupTop_);
    ButtonAdd->setObjectName("ButtonAdd");
    ButtonAdd->setProperty("tag", 1);
    ButtonAdd->setGeometry(354, 18, 44, 24);
    ButtonAdd->setEnabled(false);  // the formula dialog comes with user formula maintenance
    ButtonModify = new QPushButton(QString::fromUtf8("修改"), groupTop_);
    ButtonModify->setObjectName("ButtonModify");
    ButtonModify->setProperty("tag", 2);
    ButtonModify->setGeometry(400, 18, 44, 24);
    ButtonModify->setEnabled(false);

    auto* lblFormula = new QLabel(QString::fromUtf8("暴雨强度："), groupTop_);
    lblFormula->setGeometry(8, 46, 66, 24);
    ComboBoxFormulaInCity = new QComboBox(groupTop_);
    ComboBoxFormulaInCity->setObjectName("ComboBoxFormulaInCity");
    ComboBoxFormulaInCity->setGeometry(74, 46, 370, 24);

    PanelFormula = new FormulaPanel(groupTop_);
    PanelFormula->setGeometry(8, 73, 436, 42);

    Label_Notice = new QLabel(QString::fromUtf8("出处："), groupTop_);
    Label_Notice->setObjectName("Label_Notice");
    Label_Notice->setGeometry(8, 117, 200, 20);
    chk_ShowMainFOnly = new QCheckBox(QString::fromUtf8("总公式优先，取消自动选择"), groupTop_);
    chk_ShowMainFOnly->setObjectName("chk_ShowMainFOnly");
    chk_ShowMainFOnly->setToolTip(QString::fromUtf8("优先显示主公式，取消根据P-t自动选择"));
    chk_ShowMainFOnly->setGeometry(208, 117, 172, 20);
    LabelNewFormula = new QLabel(QString::fromUtf8(" 我有新公式 "), groupTop_);
    LabelNewFormula->setObjectName("LabelNewFormula");
    LabelNewFormula->setGeometry(380, 117, 66, 20);
    LabelNewFormula->setCursor(Qt::PointingHandCursor);
    {
        QFont f = LabelNewFormula->font();
        f.setUnderline(true);
        LabelNewFormula->setFont(f);
        QPalette pal = LabelNewFormula->palette();
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
        LabelNewFormula->setPalette(pal);
    }

    for (QLabel* label : {PanelFormula->LabelFormulaLeft, PanelFormula->LabelFormulaTop, PanelFormula->LabelFormulaBottom1,
                          PanelFormula->LabelFormulaBottom2, PanelFormula->LabelFormulaRight}) {
        connect(label, &QWidget::customContextMenuRequested, this,
                [this, label](const QPoint& pos) { PopupMenuFormula->popup(label->mapToGlobal(pos)); });
    }

    connect(cbb_Province, &QComboBox::activated, this, [this](int) { cbb_ProvinceChange(); });
    connect(cbb_Province->lineEdit(), &QLineEdit::textEdited, this, &TFormStormCalc::provinceTextEdited);
    connect(cbb_Province, &RegionComboBox::aboutToShowPopup, this, &TFormStormCalc::provincePopupOpening);
    connect(cbb_City, &QComboBox::activated, this, [this](int) { cbb_CityChange(); });
    connect(cbb_City->lineEdit(), &QLineEdit::textEdited, this, &TFormStormCalc::cityTextEdited);
    connect(cbb_City, &RegionComboBox::aboutToShowPopup, this, &TFormStormCalc::cityPopupOpening);
    connect(ComboBoxFormulaInCity, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) ComboBoxFormulaInCityChange();
    });
    connect(chk_ShowMainFOnly, &QCheckBox::clicked, this, [this] { chk_ShowMainFOnlyClick(); });
    chk_ShowMainFOnly->installEventFilter(this);
}

void TFormStormCalc::buildBottomGroup() {
    groupBottom_ = new QGroupBox(centralWidget());
    groupBottom_->setObjectName("GroupBoxBottom");

    const char* radioNames[4] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(q(pluvora::calc::modeCaption(static_cast<CalcMode>(i + 1))), groupBottom_);
        rb->setObjectName(radioNames[i]);
        rb->setProperty("tag", i + 1);
        rb->setGeometry(8 + i * 110, 16, 108, 22);
        connect(rb, &QRadioButton::clicked, this, [this, i] { RadioButton1Click(i + 1); });
        radio_[i] = rb;
    }

    for (InputField field : kAllFields) {
        auto* button = new QPushButton(groupBottom_);
        button->setObjectName(captionButtonName(field));
        button->setFlat(true);
        button->setStyleSheet("text-align: right; padding-right: 2px;");
        button->resize(kButtonWidth, kButtonHeight);
        captionButtons_[static_cast<std::size_t>(field)] = button;

        auto* line = new QLineEdit(groupBottom_);
        line->setObjectName(pluvora::calc::editName(field));
        line->resize(kEditWidth, kEditHeight);
        line->installEventFilter(this);
        edits_[static_cast<std::size_t>(field)] = line;
    }
    const auto initial = pluvora::calc::initialInputTexts();
    for (InputField field : kAllFields) edit(field)->setText(q(initial[field]));

    ComboBoxRepeatYear = new QComboBox(groupBottom_);
    ComboBoxRepeatYear->setObjectName("ComboBoxRepeatYear");
    ComboBoxRepeatYear->setMaxVisibleItems(10);
    ComboBoxRepeatYear->setItemDelegate(new CentredItemDelegate(ComboBoxRepeatYear));
    ComboBoxRepeatYear->hide();
    connect(ComboBoxRepeatYear, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) ComboBoxRepeatYearChange();
    });

    btn_Pipe = new QPushButton(QString::fromUtf8("管道材质："), groupBottom_);
    btn_Pipe->setObjectName("btn_Pipe");
    btn_Pipe->setFlat(true);
    btn_Pipe->setStyleSheet("text-align: right; padding-right: 2px;");
    btn_Pipe->resize(kButtonWidth, kButtonHeight);
    cbb_Pipe = new QComboBox(groupBottom_);
    cbb_Pipe->setObjectName("cbb_Pipe");
    cbb_Pipe->setMaxVisibleItems(20);
    connect(cbb_Pipe, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) cbb_PipeChange();
    });
    chk_CalcByInner = new QCheckBox(QString::fromUtf8("按内径计算"), groupBottom_);
    chk_CalcByInner->setObjectName("chk_CalcByInner");
    chk_CalcByInner->setChecked(true);
    chk_CalcByInner->resize(kEditWidth, kEditHeight);
    connect(chk_CalcByInner, &QCheckBox::clicked, this, [this] { cbb_PipeChange(); });

    Memo_Result = new QPlainTextEdit(groupBottom_);
    Memo_Result->setObjectName("Memo_Result");
    Memo_Result->setReadOnly(true);
    Memo_Result->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The report is kept selected (so the memo scrolls to its end); the selection only
    // shows while the memo has the focus.
    Memo_Result->setStyleSheet(
        "QPlainTextEdit:!focus { selection-background-color: palette(base); selection-color: palette(text); }");

    Panel_CalcDetail = new QFrame(groupBottom_);
    Panel_CalcDetail->setObjectName("Panel_CalcDetail");
    Panel_CalcDetail->setFrameShape(QFrame::StyledPanel);
    Panel_CalcDetail->hide();

    // Never shown: lies outside the visible area.
    btn_AllTest = new QPushButton(QString::fromUtf8("全部测试"), groupBottom_);
    btn_AllTest->setObjectName("btn_AllTest");
    btn_AllTest->setGeometry(-200, -200, 75, 25);
    btn_AllTest->hide();

    layoutInputs();
}

void TFormStormCalc::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    auto add = [](QMenu* menu, const char* name, const char* text, int tag = 0, bool enabled = true) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(name);
        if (tag) action->setData(tag);
        action->setEnabled(enabled);
        return action;
    };

    QMenu* file = bar->addMenu(QString::fromUtf8("文件(&F)"));
    file->setObjectName("menu_File");
    menu_ShowAreaDefine = add(file, "menu_ShowAreaDefine", "显示适用范围图示");
    menu_ShowAreaDefine->setCheckable(true);
    menu_ShowAreaDefine->setChecked(true);
    connect(menu_ShowAreaDefine, &QAction::triggered, this, [this] { menu_ShowAreaDefineClick(); });
    file->addSeparator();
    menu_PipeInfo = add(file, "menu_PipeInfo", "编辑管道参数", 0, false);
    file->addSeparator();
    menu_Exit = add(file, "menu_Exit", "退出");
    connect(menu_Exit, &QAction::triggered, this, &QWidget::close);

    QMenu* editMenu = bar->addMenu(QString::fromUtf8("编辑(&E)"));
    editMenu->setObjectName("menu_Edit");
    add(editMenu, "menu_SaveBmp", "保存公式图片(BMP格式)", 1, false);
    add(editMenu, "menu_SaveJpg", "保存公式图片(JPG格式)", 2, false);
    add(editMenu, "menu_SavePng", "保存公式图片(PNG格式)", 3, false);
    editMenu->addSeparator();
    menu_Add = add(editMenu, "menu_Add", "添加新公式", 1, false);
    menu_modify = add(editMenu, "menu_modify", "修改公式", 2, false);
    editMenu->addSeparator();
    menu_Del = add(editMenu, "menu_Del", "删除公式", 0, false);

    QMenu* tools = bar->addMenu(QString::fromUtf8("工具(&T)"));
    tools->setObjectName("menu_Tools");
    add(tools, "menu_PipeCalc", "雨水管优化计算", 1, false);
    add(tools, "menu_RectDitchCalc", "矩形(梯形)明沟计算", 2, false);

    QMenu* help = bar->addMenu(QString::fromUtf8("帮助(&H)"));
    help->setObjectName("menu_HelpMenu");
    menu_Help = add(help, "menu_Help", "帮助");
    connect(menu_Help, &QAction::triggered, this, [this] { menu_HelpClick(); });
    add(help, "menu_Update", "检查更新...", 0, false);
    help->addSeparator();
    QAction* qq = add(help, "menu_QQ", "加QQ讨论群");
    connect(qq, &QAction::triggered, this, [this] { menu_QQClick(); });
    help->addSeparator();
    add(help, "menu_About", "关于", 0, false);

    PopupMenuFormula = new QMenu(this);
    PopupMenuFormula->setObjectName("PopupMenuFormula");
    add(PopupMenuFormula, "pm_SaveBmp", "保存公式图片(BMP格式)", 1, false);
    add(PopupMenuFormula, "pm_SaveJpg", "保存公式图片(JPG格式)", 2, false);
    add(PopupMenuFormula, "pm_SavePng", "保存公式图片(PNG格式)", 3, false);
    PopupMenuFormula->addSeparator();
    add(PopupMenuFormula, "pm_EditFormula", "编辑公式", 0, false);
    add(PopupMenuFormula, "pm_DelFormula", "删除公式", 0, false);
}

void TFormStormCalc::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutGroups();
}

void TFormStormCalc::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The area illustration window follows the main window once it exists.
}

void TFormStormCalc::layoutGroups() {
    if (!groupTop_ || !groupBottom_) return;
    const QWidget* central = centralWidget();
    const int w = central->width() - 2 * kSpacing;
    groupTop_->setGeometry(kSpacing, kSpacing, w, kTopGroupHeight);
    const int bottomTop = kSpacing + kTopGroupHeight + kSpacing;
    groupBottom_->setGeometry(kSpacing, bottomTop, w, std::max(0, central->height() - bottomTop - kSpacing));
    applyResizeRule();
}

void TFormStormCalc::placeRow(InputField field, int column, int row) {
    QPushButton* button = captionButton(field);
    button->move(columnX(column), rowTop(row));
    QLineEdit* line = edit(field);
    line->move(columnX(column) + kButtonWidth, rowTop(row) + (kButtonHeight - kEditHeight) / 2);
}

void TFormStormCalc::placeMaterialRow(int row, bool narrow) {
    btn_Pipe->move(kLeftColumn, rowTop(row));
    const int x = kLeftColumn + kButtonWidth;
    const int fullWidth = kRightColumn + kButtonWidth - x;  // to the right edge of btn_StormTime
    cbb_Pipe->setGeometry(x, rowTop(row) + (kButtonHeight - kEditHeight) / 2, narrow ? kEditWidth : fullWidth,
                          kEditHeight);
    chk_CalcByInner->move(kRightColumn + kButtonWidth, rowTop(row) + (kButtonHeight - kEditHeight) / 2);
}

// Places every row for the checked mode and the selected material, sets the captions
// and the visible rows, then sizes the result area.
void TFormStormCalc::layoutInputs() {
    const CalcMode mode = currentMode();
    const std::string material = currentMaterial();
    const bool channel = pluvora::calc::fieldShown(mode, material, InputField::GouKuan);
    const bool trapezoid = pluvora::calc::fieldShown(mode, material, InputField::BianPoXiShu);

    // The layout of modes 1 to 3.
    placeRow(InputField::RepeatYear, 0, 1);
    placeRow(InputField::StormTime, 1, 1);
    placeRow(InputField::FlowArea, 0, 2);
    placeRow(InputField::RunoffCoefficient, 1, 2);
    placeRow(InputField::HengGuanPoDu, 0, 3);
    placeRow(InputField::PipeNum, 1, 3);
    placeMaterialRow(4, mode == CalcMode::OutdoorEstimate && trapezoid);
    placeRow(InputField::BianPoXiShu, 1, 4);
    placeRow(InputField::FlowK, 0, 5);
    placeRow(InputField::GouKuan, 0, 5);
    placeRow(InputField::XuanDiaoGuanPoDu, 1, 5);
    placeRow(InputField::GouCuCaoXiShu, 1, 5);

    if (mode == CalcMode::OutdoorDetailed) {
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

    for (InputField field : kAllFields) {
        const bool shown = pluvora::calc::fieldShown(mode, material, field);
        captionButton(field)->setText(q(session_->fieldCaption(field)));
        captionButton(field)->setVisible(shown);
        edit(field)->setVisible(shown && !(field == InputField::RepeatYear && ComboBoxRepeatYear->isVisible()));
    }
    btn_Pipe->setText(mode == CalcMode::OutdoorDetailed ? QString::fromUtf8("默认管道材质：") : QString::fromUtf8("管道材质："));
    chk_CalcByInner->setVisible(!channel);
    ComboBoxRepeatYear->setGeometry(edit(InputField::RepeatYear)->geometry());

    Memo_Result->setVisible(mode != CalcMode::OutdoorDetailed);
    Panel_CalcDetail->setVisible(mode == CalcMode::OutdoorDetailed);
    applyResizeRule();
}

// The result memo (or the detailed panel in mode 4) fills the group below the last row.
void TFormStormCalc::applyResizeRule() {
    if (!groupBottom_ || !Memo_Result) return;
    const int h = groupBottom_->height();
    const int w = groupBottom_->width();
    const CalcMode mode = currentMode();
    if (mode == CalcMode::OutdoorDetailed) {
        const QPushButton* slope = captionButton(InputField::HengGuanPoDu);
        const int height = std::max(0, h - (slope->y() + slope->height()) - 8);
        Panel_CalcDetail->setGeometry(kSpacing, h - height - kSpacing, w - 2 * kSpacing, height);
        return;
    }
    const QWidget* above = captionButton(InputField::FlowK);
    if (mode == CalcMode::OutdoorEstimate) {
        above = captionButton(InputField::GouKuan)->isVisible() ? static_cast<QWidget*>(captionButton(InputField::GouKuan))
                                                                : static_cast<QWidget*>(cbb_Pipe);
    }
    const int height = std::max(0, h - (above->y() + above->height()) - 18);
    Memo_Result->setGeometry(kSpacing + 2, h - height - 8, w - 2 * kSpacing - 4, height);
}

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

void TFormStormCalc::startupRoutine() {
    try {
        const pluvora::database::OpenResult opened = session_->database().open();
        switch (opened.status) {
        case pluvora::database::OpenStatus::Ok: break;
        case pluvora::database::OpenStatus::MissingCopy:
            showMessage(QMessageBox::Critical, QString::fromUtf8("信息"), q(pluvora::database::kDatabaseMissingMessage));
            endProgram(1);
            return;
        case pluvora::database::OpenStatus::ConnectionFailed:
            showMessage(QMessageBox::Critical, QString::fromUtf8("错误"), QString::fromUtf8("出错：") + q(opened.message));
            endProgram(1);
            return;
        case pluvora::database::OpenStatus::WrongVersion: endProgram(1); return;
        }
        buildProvinceList();
        fillPipeSelector();
        selectModeRadio(1);
        RadioButton1Click(1);
        startupFlag_ = false;
        session_->setStartupFlag(false);
        MyCalcFuncMain();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8("出错：") + q(e.what()));
    }

    setWindowTitle(QString::fromUtf8("Pluvora") + "Ver" + QString::fromUtf8(pluvora::build::kVersion));

    startupFlag_ = true;
    session_->setStartupFlag(true);
    cbb_Province->setEnabled(true);
    cbb_City->setEnabled(true);
    try {
        loadSettingsNow();
    } catch (const std::exception& e) {
        startupFlag_ = false;
        session_->setStartupFlag(false);
        showMessage(QMessageBox::Critical, QApplication::applicationName(), q(e.what()));
        started_ = true;
        emit startupFinished();
        return;
    }
    startupFlag_ = false;
    session_->setStartupFlag(false);
    MyCalcFuncMain();
    started_ = true;
    emit startupFinished();
}

void TFormStormCalc::selectModeRadio(int mode) { radio_[mode - 1]->setChecked(true); }

void TFormStormCalc::fillPipeSelector() {
    // An unreadable custom pipe file is skipped; the user is told, and the file is kept.
    const std::string customFileError = session_->loadMaterials();
    if (!customFileError.empty()) showError(QString::fromUtf8("出错：") + q(customFileError));
    QSignalBlocker block(cbb_Pipe);
    cbb_Pipe->clear();
    for (const std::string& name : session_->materials()) cbb_Pipe->addItem(q(name));
    cbb_Pipe->setCurrentIndex(session_->selectedMaterialIndex());
}

// ---------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------

void TFormStormCalc::loadSettingsNow() {
    const pluvora::app::StoredSettings s = pluvora::app::loadSettings(u(settingsFile_));
    menu_ShowAreaDefine->setChecked(s.showAreaDefine);
    if (s.calcType && *s.calcType >= 1 && *s.calcType <= 4) {
        selectModeRadio(*s.calcType);
        RadioButton1Click(*s.calcType);
    }
    chk_ShowMainFOnly->setChecked(s.showMainFormulaOnly);
    chk_CalcByInner->setChecked(s.calcByInner);

    const std::pair<InputField, const std::string*> fields[] = {
        {InputField::RepeatYear, &s.repeatYear},   {InputField::StormTime, &s.stormTime},
        {InputField::FlowK, &s.flowK},             {InputField::FlowArea, &s.flowArea},
        {InputField::RunoffCoefficient, &s.runoffCoefficient}, {InputField::HengGuanPoDu, &s.hengGuanPoDu},
        {InputField::XuanDiaoGuanPoDu, &s.xuanDiaoGuanPoDu},   {InputField::PipeNum, &s.pipeNum}};
    for (const auto& [field, text] : fields) {
        if (!q(*text).trimmed().isEmpty()) edit(field)->setText(q(*text));
    }
    if (!q(s.repeatYear).trimmed().isEmpty()) {
        QSignalBlocker block(ComboBoxRepeatYear);
        ComboBoxRepeatYear->setCurrentIndex(ComboBoxRepeatYear->findText(q(s.repeatYear), Qt::MatchFixedString));
    }
    edit(InputField::GouKuan)->setText(q(s.gouKuan));
    edit(InputField::GouCuCaoXiShu)->setText(q(s.gouCuCaoXiShu));

    if (s.pipeIndex != -1) {
        {
            QSignalBlocker block(cbb_Pipe);
            cbb_Pipe->setCurrentIndex(s.pipeIndex >= 0 && s.pipeIndex < cbb_Pipe->count() ? s.pipeIndex : -1);
        }
        cbb_PipeChange();
    }

    if (cbb_Province->count() == 0) return;
    // The province selected at start-up stays unless a stored one replaces it; a stored
    // province that is not listed leaves none selected.
    const QString province = q(s.province).trimmed();
    if (!province.isEmpty()) cbb_Province->setCurrentIndex(cbb_Province->findText(province, Qt::MatchFixedString));
    if (cbb_Province->currentIndex() < 0) {
        cbb_Province->setCurrentIndex(0);
        cbb_ProvinceChange();
        return;
    }
    cbb_ProvinceChange();
    // The province change has selected its first city; a stored city replaces it, or
    // leaves no city selected when the province has no such city.
    const QString city = q(s.city).trimmed();
    if (!city.isEmpty()) cbb_City->setCurrentIndex(cbb_City->findText(city, Qt::MatchFixedString));
    if (cbb_City->currentIndex() < 0) {
        if (cbb_City->count() > 0) {
            cbb_City->setCurrentIndex(0);
            cbb_CityChange();
        }
        return;
    }
    cbb_CityChange();
    QSignalBlocker block(ComboBoxFormulaInCity);
    const int formula = s.formulaIndex >= 0 && s.formulaIndex < ComboBoxFormulaInCity->count() ? s.formulaIndex : -1;
    ComboBoxFormulaInCity->setCurrentIndex(formula);
}

void TFormStormCalc::saveSettingsNow() {
    settingsSaved_ = true;
    pluvora::app::StoredSettings s;
    s.showMainFormulaOnly = chk_ShowMainFOnly->isChecked();
    s.calcByInner = chk_CalcByInner->isChecked();
    s.province = cbb_Province->currentIndex() >= 0 ? u(cbb_Province->currentText()) : std::string();
    s.city = cbb_City->currentIndex() >= 0 ? u(cbb_City->currentText()) : std::string();
    s.formulaIndex = ComboBoxFormulaInCity->currentIndex();
    s.repeatYear = u(edit(InputField::RepeatYear)->text());
    s.stormTime = u(edit(InputField::StormTime)->text());
    s.flowK = u(edit(InputField::FlowK)->text());
    s.flowArea = u(edit(InputField::FlowArea)->text());
    s.runoffCoefficient = u(edit(InputField::RunoffCoefficient)->text());
    s.showAreaDefine = menu_ShowAreaDefine->isChecked();
    s.hengGuanPoDu = u(edit(InputField::HengGuanPoDu)->text());
    s.xuanDiaoGuanPoDu = u(edit(InputField::XuanDiaoGuanPoDu)->text());
    s.pipeNum = u(edit(InputField::PipeNum)->text());
    s.pipeIndex = cbb_Pipe->currentIndex();
    s.gouKuan = u(edit(InputField::GouKuan)->text());
    s.gouCuCaoXiShu = u(edit(InputField::GouCuCaoXiShu)->text());
    s.calcType.reset();
    for (int i = 0; i < 4; ++i)
        if (radio_[i]->isChecked()) s.calcType = i + 1;
    try {
        pluvora::app::saveSettings(u(settingsFile_), s);
    } catch (const std::exception&) {
        // The window is closing; the settings of the previous run stay as they were.
    }
}

// ---------------------------------------------------------------------------------------
// Province and city
// ---------------------------------------------------------------------------------------

void TFormStormCalc::buildProvinceList() {
    session_->loadUserFormulas();
    session_->refreshProvinces();
    refillProvinceItems({});
    if (cbb_Province->count() > 0) {
        if (cbb_Province->currentIndex() < 0) {
            QSignalBlocker block(cbb_Province);
            cbb_Province->setCurrentIndex(0);
        }
        cbb_ProvinceChange();
    }
}

namespace {
QStringList toQStringList(const std::vector<std::string>& names) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const auto& n : names) list << QString::fromStdString(n);
    return list;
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
}  // namespace

void TFormStormCalc::refillProvinceItems(const QStringList& names) {
    const QStringList all = names.isEmpty() ? toQStringList(session_->provinces().names()) : names;
    QSignalBlocker block(cbb_Province);
    cbb_Province->clear();
    cbb_Province->addItems(all);
    cbb_Province->setCurrentIndex(-1);
}

void TFormStormCalc::refillCityItems(const QStringList& names) {
    QSignalBlocker block(cbb_City);
    cbb_City->clear();
    cbb_City->addItems(names);
    cbb_City->setCurrentIndex(-1);
}

void TFormStormCalc::buildCityList(const QString& province) {
    if (cbb_Province->count() == 0) return;
    session_->refreshCities(u(province));
    refillCityItems(toQStringList(session_->cities().names()));
}

void TFormStormCalc::provinceTextEdited(const QString& text) {
    {
        QSignalBlocker block(cbb_Province);
        cbb_Province->setCurrentIndex(-1);
        cbb_Province->setEditText(text);
    }
    cbb_ProvinceChange();
}

void TFormStormCalc::cityTextEdited(const QString& text) {
    {
        QSignalBlocker block(cbb_City);
        cbb_City->setCurrentIndex(-1);
        cbb_City->setEditText(text);
    }
    cbb_CityChange();
}

void TFormStormCalc::provincePopupOpening() {
    if (filling_ || cbb_Province->currentIndex() < 0) return;
    const QString selected = cbb_Province->currentText();
    refillProvinceItems({});
    QSignalBlocker block(cbb_Province);
    cbb_Province->setCurrentIndex(cbb_Province->findText(selected));
}

void TFormStormCalc::cityPopupOpening() {
    if (filling_ || cbb_City->currentIndex() < 0) return;
    const QString selected = cbb_City->currentText();
    refillCityItems(toQStringList(session_->cities().names()));
    QSignalBlocker block(cbb_City);
    cbb_City->setCurrentIndex(cbb_City->findText(selected));
}

void TFormStormCalc::cbb_ProvinceChange() {
    currentProvince_.clear();
    currentCity_.clear();
    if (cbb_Province->currentIndex() < 0) {
        const QString typed = cbb_Province->currentText();
        if (!typed.trimmed().isEmpty()) {
            refillKeepingText(cbb_Province, toQStringList(session_->provinces().filter(u(typed.trimmed()))));
            cbb_Province->lineEdit()->setCursorPosition(static_cast<int>(typed.length()));
        } else {
            refillKeepingText(cbb_Province, toQStringList(session_->provinces().names()));
        }
        filling_ = true;
        cbb_Province->showPopup();
        filling_ = false;
        unsetCursor();
        return;
    }
    const QString name = cbb_Province->currentText().trimmed();
    if (session_->provinces().contains(u(name))) currentProvince_ = name;
    buildCityList(name);
    if (cbb_City->count() > 0) {
        QSignalBlocker block(cbb_City);
        cbb_City->setCurrentIndex(0);
    }
    cbb_CityChange();
}

void TFormStormCalc::cbb_CityChange() {
    if (cbb_City->currentIndex() < 0) {
        const QString typed = cbb_City->currentText();
        if (typed.trimmed().isEmpty()) {
            refillKeepingText(cbb_City, toQStringList(session_->cities().names()));
            filling_ = true;
            cbb_City->showPopup();
            filling_ = false;
            unsetCursor();
            return;
        }
        refillKeepingText(cbb_City, toQStringList(session_->cities().filter(u(typed.trimmed()))));
        cbb_City->lineEdit()->setCursorPosition(static_cast<int>(typed.length()));
        filling_ = true;
        cbb_City->showPopup();
        filling_ = false;
        unsetCursor();
        currentCity_.clear();
    } else {
        currentCity_ = cbb_City->currentText().trimmed();
        currentProvince_ = cbb_Province->currentIndex() >= 0 ? cbb_Province->currentText().trimmed() : QString();
        if (!session_->cities().contains(u(currentCity_))) currentCity_.clear();
    }

    session_->showMainFormulaOnly = chk_ShowMainFOnly->isChecked();
    const std::string warning = session_->selectCity(u(currentProvince_), u(currentCity_));
    const pluvora::database::CityFormulaList& list = session_->cityFormulaList();

    if (list.empty) {
        Memo_Result->clear();
        Label_Notice->clear();
        PanelFormula->hide();
        QSignalBlocker block(ComboBoxFormulaInCity);
        ComboBoxFormulaInCity->clear();
        return;
    }
    PanelFormula->show();
    filling_ = true;
    ComboBoxFormulaInCity->setUpdatesEnabled(false);
    ComboBoxFormulaInCity->clear();
    for (const auto& e : list.entries) ComboBoxFormulaInCity->addItem(q(e.text));
    ComboBoxFormulaInCity->setCurrentIndex(-1);
    ComboBoxFormulaInCity->setUpdatesEnabled(true);
    filling_ = false;

    ComboBoxRepeatYear->hide();
    edit(InputField::RepeatYear)->show();
    ComboBoxFormulaInCity->setEnabled(list.listEnabled);
    ButtonModify->setEnabled(false);  // the formula dialog comes with user formula maintenance
    menu_Del->setEnabled(false);
    menu_modify->setEnabled(false);
    Label_Notice->setText(q(list.notice));

    if (list.nothingLeft) {
        showMessage(QMessageBox::NoIcon, QApplication::applicationName(), q(list.notice));
        return;
    }
    if (list.showReturnPeriods) {
        filling_ = true;
        ComboBoxRepeatYear->clear();
        for (const auto& p : list.returnPeriods) ComboBoxRepeatYear->addItem(q(p));
        ComboBoxRepeatYear->setCurrentIndex(ComboBoxRepeatYear->count() > 0 ? 0 : -1);
        filling_ = false;
        if (!list.returnPeriods.empty()) edit(InputField::RepeatYear)->setText(q(list.returnPeriods.front()));
        ComboBoxRepeatYear->setGeometry(edit(InputField::RepeatYear)->geometry());
        ComboBoxRepeatYear->show();
        edit(InputField::RepeatYear)->hide();
    }
    if (!warning.empty()) {
        chk_ShowMainFOnly->setFocus();
        chk_ShowMainFOnly->setChecked(session_->showMainFormulaOnly);
    }
    if (ComboBoxFormulaInCity->count() > 0) {
        filling_ = true;
        ComboBoxFormulaInCity->setCurrentIndex(0);
        filling_ = false;
    }
    ComboBoxFormulaInCityChange();
    if (!warning.empty()) showMessage(QMessageBox::Warning, QString::fromUtf8("注意"), q(warning));
}

void TFormStormCalc::ComboBoxFormulaInCityChange() {
    if (ComboBoxFormulaInCity->count() > 0) ComboBoxFormulaInCity->setToolTip(ComboBoxFormulaInCity->currentText());
    MyCalcFuncMain();
}

void TFormStormCalc::ComboBoxRepeatYearChange() {
    edit(InputField::RepeatYear)->setText(ComboBoxRepeatYear->currentText());
    MyCalcFuncMain();
}

void TFormStormCalc::chk_ShowMainFOnlyClick() {
    if (cbb_City->currentIndex() >= 0 || !cbb_City->currentText().trimmed().isEmpty()) cbb_CityChange();
}

// ---------------------------------------------------------------------------------------
// Modes, materials and inputs
// ---------------------------------------------------------------------------------------

CalcMode TFormStormCalc::currentMode() const {
    for (int i = 0; i < 4; ++i)
        if (radio_[i] && radio_[i]->isChecked()) return static_cast<CalcMode>(i + 1);
    return CalcMode::RoofSingle;
}

std::string TFormStormCalc::currentMaterial() const {
    return cbb_Pipe && cbb_Pipe->currentIndex() >= 0 ? u(cbb_Pipe->currentText()) : std::string();
}

void TFormStormCalc::pushInputsToSession() {
    for (InputField field : kAllFields) session_->inputs()[field] = u(edit(field)->text());
    session_->selectMaterial(cbb_Pipe->currentIndex());
    session_->calcByInner = chk_CalcByInner->isChecked();
    session_->showMainFormulaOnly = chk_ShowMainFOnly->isChecked();
    session_->selectFormulaEntry(ComboBoxFormulaInCity->currentIndex());
}

void TFormStormCalc::pullInputsFromSession() {
    for (InputField field : kAllFields) edit(field)->setText(q(session_->inputs()[field]));
    filling_ = true;
    cbb_Pipe->clear();
    for (const auto& name : session_->materials()) cbb_Pipe->addItem(q(name));
    cbb_Pipe->setCurrentIndex(session_->selectedMaterialIndex());
    filling_ = false;
}

void TFormStormCalc::RadioButton1Click(int mode) {
    selectModeRadio(mode);
    pushInputsToSession();
    session_->setMode(static_cast<CalcMode>(mode));
    pullInputsFromSession();
    cbb_PipeChange();
}

void TFormStormCalc::cbb_PipeChange() {
    session_->selectMaterial(cbb_Pipe->currentIndex());
    layoutInputs();
    MyCalcFuncMain();
}

bool TFormStormCalc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chk_ShowMainFOnly && event->type() == QEvent::KeyPress) {
        QTimer::singleShot(0, this, [this] { chk_ShowMainFOnlyClick(); });
        return false;
    }
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (!line || std::find(edits_.begin(), edits_.end(), line) == edits_.end()) return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Only digits, the decimal point and backspace are typed into an input.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) return false;
        const QString text = key->text();
        if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier)) return false;
        const QChar c = text.at(0);
        if (!c.isPrint()) return false;
        return !((c >= u'0' && c <= u'9') || c == u'.');
    }
    case QEvent::InputMethod: {
        // Text committed by an input method (full-width digits and points, Chinese
        // characters) is filtered character by character as typed text is.
        auto* im = static_cast<QInputMethodEvent*>(event);
        const QString committed = im->commitString();
        QString kept;
        for (QChar c : committed)
            if ((c >= u'0' && c <= u'9') || c == u'.') kept += c;
        if (kept == committed) return false;
        QInputMethodEvent filtered(im->preeditString(), im->attributes());
        filtered.setCommitString(kept, im->replacementStart(), im->replacementLength());
        QCoreApplication::sendEvent(line, &filtered);
        return true;
    }
    case QEvent::KeyRelease: MyCalcFuncMain(); return false;
    case QEvent::MouseButtonPress: balloon_->hideHint(); return false;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------
// The calculation
// ---------------------------------------------------------------------------------------

void TFormStormCalc::MyCalcFuncMain() {
    balloon_->hideHint();
    Memo_Result->clear();
    PanelFormula->setPartsVisible(true);
    PanelFormula->setCaption(QString());
    if (startupFlag_) return;

    pushInputsToSession();
    const QFontMetrics metrics(Memo_Result->font());
    session_->setTextWidthFunction(
        [metrics](std::string_view text) { return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))); });
    const CalcResult result = session_->MyCalcFuncMain();
    showFormulaDisplay();
    showFormulaEntries();

    switch (result.status) {
    case CalcStatus::Idle: break;
    case CalcStatus::InputError: {
        QLineEdit* bad = edit(result.inputError->field);
        bad->setFocus();
        balloon_->showAt(bad, QString(), q(result.inputError->message), BalloonHint::Icon::Error, kBalloonTimeoutMs);
        break;
    }
    case CalcStatus::Done:
        if (currentMode() != CalcMode::OutdoorDetailed) {
            Memo_Result->setPlainText(crlfToLf(result.report));
            Memo_Result->selectAll();
            Memo_Result->ensureCursorVisible();
        }
        break;
    case CalcStatus::Failed:
        Memo_Result->setPlainText(crlfToLf(result.report));
        showError(q(result.errorMessage));
        break;
    }
}

void TFormStormCalc::showFormulaDisplay() {
    const pluvora::calc::FormulaDisplay& d = session_->display();
    PanelFormula->setFormulaTexts(q(d.labels.left), q(d.labels.top), q(d.labels.bottom1), q(d.labels.bottom2),
                                  q(d.labels.right));
    PanelFormula->setPartsVisible(d.partsVisible);
    PanelFormula->setCaption(q(d.caption));
}

// The choice may rewrite the text of the last entry ("临时").
void TFormStormCalc::showFormulaEntries() {
    const auto& entries = session_->formulaEntries();
    for (int i = 0; i < ComboBoxFormulaInCity->count() && i < static_cast<int>(entries.size()); ++i) {
        const QString text = q(entries[static_cast<std::size_t>(i)].text);
        if (ComboBoxFormulaInCity->itemText(i) != text) ComboBoxFormulaInCity->setItemText(i, text);
    }
}

// ---------------------------------------------------------------------------------------
// Menus and messages
// ---------------------------------------------------------------------------------------

void TFormStormCalc::menu_ShowAreaDefineClick() {
    // The area illustration window follows this check once it exists; the check itself
    // is kept and saved with the settings.
}

void TFormStormCalc::menu_HelpClick() {
    QDir folder(programFolder_);
    const QStringList manuals =
        folder.entryList({QString::fromUtf8("软件说明书*.pdf")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (manuals.isEmpty()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath(manuals.first())));
}

void TFormStormCalc::menu_QQClick() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(pluvora::build::kQqGroupUrl))); }

int TFormStormCalc::showMessage(int icon, const QString& title, const QString& text) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text, QMessageBox::Ok, this);
    box.setObjectName("MessageBox");
    return box.exec();
}

void TFormStormCalc::showError(const QString& message) {
    showMessage(QMessageBox::Critical, QString::fromUtf8("错误"), message);
}
