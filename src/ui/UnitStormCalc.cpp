#include "ui/UnitStormCalc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "BuildSettings.h"
#include "app/AreaIllustration.h"
#include "app/PictureFolder.h"
#include "app/Settings.h"
#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"
#include "database/UserFormulaMaintenance.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "ui/BalloonHint.h"
#include "ui/DetailPanel.h"
#include "ui/FileDialogs.h"
#include "ui/FormulaSelector.h"
#include "ui/InputPanel.h"
#include "ui/MainWindowLayout.h"
#include "ui/RegionSelector.h"
#include "ui/ToolWindowKit.h"
#include "ui/UnitAbout.h"
#include "ui/UnitAddModifyFormula.h"
#include "ui/UnitAreaDefine.h"
#include "ui/UnitMyHint.h"
#include "ui/DesktopServices.h"
#include "ui/WindowActions.h"
#include "ui/FormulaPicture.h"
#include "ui/FormulaUpload.h"
#include "ui/UnitPipeCalc.h"
#include "ui/UnitPipeInfo.h"
#include "ui/UnitDesignStorm.h"
#include "ui/UnitIdfCurves.h"
#include "ui/UnitFormulaFit.h"
#include "ui/UnitRectDitchCalc.h"
#include "ui/UnitUpdate.h"
#include "tools/FormulaPicture.h"
#include <QComboBox>
#include <QLabel>

using pluvora::calc::CalcMode;
using pluvora::calc::CalcOutcome;
using pluvora::calc::CalcRequest;
using pluvora::calc::CalcStatus;
using pluvora::calc::InputField;

namespace {

using namespace mainlayout;

}  // namespace

using toolkit::q;
using toolkit::u;

// ---------------------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------------------

TFormStormCalc::TFormStormCalc(const StormCalcPaths& paths, QWidget* parent) : QMainWindow(parent), paths_(paths) {
    setObjectName("FormStormCalc");
    startupFlag_ = true;

    // Settings folder and file.
    settingsFolder_ = paths.settingsFolder.isEmpty()
                          ? q(pluvora::app::settingsFolderIn(pluvora::app::userConfigFolder()).string())
                          : paths.settingsFolder;
    // A folder that cannot be made costs only the settings: they read as the defaults and
    // are not kept.
    pluvora::app::ensureSettingsFolder(u(settingsFolder_));
    settingsFile_ = q(pluvora::app::settingsFilePath(u(settingsFolder_)).string());

    // Program folder and its picture folder.
    programFolder_ = paths.programFolder.isEmpty() ? q(pluvora::platform::programFolder().string()) : paths.programFolder;
    pluvora::app::preparePictureFolder(u(programFolder_));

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

    buildWindow();
    QTimer::singleShot(0, this, &TFormStormCalc::startupRoutine);
}

TFormStormCalc::~TFormStormCalc() {
    // A window whose start-up never loaded the settings has nothing of the user's to keep.
    if (!settingsSaved_ && started_) saveSettingsNow();
    // The session's database closes its connection and deletes the copy.
}

QString TFormStormCalc::databaseCopyPath() const { return q(session_->database().path().string()); }

bool TFormStormCalc::keepUnsavedSegments() {
    if (ended_ || !detail_ || !detail_->hasUnsavedChanges()) return false;
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("退出"),
                    QString::fromUtf8("室外详算的管段数据自上次保存或载入后已修改，退出前保存吗？"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName("MessageBox");
    box.button(QMessageBox::Save)->setText(QString::fromUtf8("保存"));
    box.button(QMessageBox::Discard)->setText(QString::fromUtf8("不保存"));
    box.button(QMessageBox::Cancel)->setText(QString::fromUtf8("取消"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Discard: return false;
    case QMessageBox::Save: return !detail_->SaveDetailFile();  // a cancelled or failed save keeps the program open
    default: return true;
    }
}

void TFormStormCalc::closeEvent(QCloseEvent* event) {
    // The segment table is never dropped without the user's word.
    if (keepUnsavedSegments()) {
        event->ignore();
        return;
    }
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
// The parts and how they are bound
// ---------------------------------------------------------------------------------------

void TFormStormCalc::buildWindow() {
    setWindowTitle(QString::fromUtf8("Pluvora") + "Ver" + QString::fromUtf8(pluvora::build::kVersion));
    setFont(toolkit::windowFont());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    central->setMinimumSize(kClientWidth, kClientHeight);
    setCentralWidget(central);

    actions_ = new WindowActions(this);
    auto* top = new QGroupBox(central);
    top->setObjectName("GroupBoxTop");
    groupTop_ = top;
    region_ = new RegionSelector(top, *session_);
    actions_->addFormulaButtons(top);
    formula_ = new FormulaSelector(top);
    panel_ = new InputPanel(central);
    balloon_ = new BalloonHint(central);
    detail_ = new DetailPanel(panel_->findChild<QFrame*>("Panel_CalcDetail"),
                              {[this]() -> pluvora::calc::CalcSession& {
                                   session_->useRequest(requestFromControls());
                                   return *session_;
                               },
                               [this] { formula_->showDisplay(session_->display()); },
                               [this] { return std::filesystem::path(settingsFile_.toStdU32String()); }});

    connect(region_, &RegionSelector::cityChanged, this, [this] { cbb_CityChange(); });
    connect(formula_, &FormulaSelector::entryPicked, this, &TFormStormCalc::ComboBoxFormulaInCityChange);
    connect(formula_, &FormulaSelector::mainFormulaOnlyClicked, this, &TFormStormCalc::chk_ShowMainFOnlyClick);
    connect(formula_, &FormulaSelector::formulaMenuRequested, this,
            [this](const QPoint& pos) { actions_->formulaMenu()->popup(pos); });
    connect(panel_, &InputPanel::modeClicked, this, &TFormStormCalc::RadioButton1Click);
    connect(panel_, &InputPanel::materialChanged, this, &TFormStormCalc::cbb_PipeChange);
    connect(panel_, &InputPanel::inputEdited, this, &TFormStormCalc::MyCalcFuncMain);
    connect(panel_, &InputPanel::returnPeriodPicked, this, &TFormStormCalc::MyCalcFuncMain);
    connect(panel_, &InputPanel::designChecksClicked, this, [this] {
        if (detail_) detail_->setDesignChecks(panel_->designChecks());
        MyCalcFuncMain();
    });
    connect(panel_, &InputPanel::inputPressed, balloon_, &BalloonHint::hideHint);

    // The commands of this window; the others stay disabled until their windows exist.
    // The area illustration window follows its check once it exists; the check itself is
    // kept with the settings.
    actions_->setHandler(WindowCommand::AreaIllustration, [this](int) { menu_ShowAreaDefineClick(); });
    actions_->setHandler(WindowCommand::About, [this](int) { menu_AboutClick(); });
    connect(panel_, &InputPanel::captionClicked, this, [this](QPushButton* button) { helpWindow()->showFor(button); });
    actions_->setHandler(WindowCommand::Exit, [this](int) { close(); });
    actions_->setHandler(WindowCommand::Help, [this](int) { menu_HelpClick(); });
    actions_->setHandler(WindowCommand::DiscussionGroup, [this](int) { menu_QQClick(); });
    actions_->setHandler(WindowCommand::PipeTool, [this](int tag) { SmallToolClick(tag); });
    actions_->setHandler(WindowCommand::ChannelTool, [this](int tag) { SmallToolClick(tag); });
    actions_->setHandler(WindowCommand::PipeEditor, [this](int) { menu_PipeInfoClick(); });
    actions_->setHandler(WindowCommand::SavePicture, [this](int tag) { BMP1Click(tag); });
    actions_->setHandler(WindowCommand::IdfCurves, [this](int) {
        const CalcRequest r = requestFromControls();
        auto* curves = new TFormIdfCurves(this, *session_,
                                          {r.province, r.city, r.formulaEntry, r.mainFormulaOnly,
                                           pluvora::calc::kIdfDefaultReturnPeriods, pluvora::calc::kIdfDefaultDurations,
                                           r.inputs[InputField::RepeatYear], r.inputs[InputField::StormTime]});
        curves->setAttribute(Qt::WA_DeleteOnClose);
        curves->setWindowModality(Qt::ApplicationModal);
        curves->show();
    });
    actions_->setHandler(WindowCommand::DesignStorm, [this](int) {
        const CalcRequest r = requestFromControls();
        pluvora::calc::DesignStormRequest storm;
        storm.province = r.province;
        storm.city = r.city;
        storm.formulaEntry = r.formulaEntry;
        storm.mainFormulaOnly = r.mainFormulaOnly;
        storm.returnPeriodText = r.inputs[InputField::RepeatYear];
        auto* window = new TFormDesignStorm(this, *session_, storm);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    });
    actions_->setHandler(WindowCommand::FormulaFit, [this](int) {
        auto* window = new TFormFormulaFit(this, *session_, [this](const std::string& province, const std::string& city,
                                                                   int id) { showStoredFormula(province, city, std::to_string(id)); });
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    });
    actions_->setHandler(WindowCommand::AddFormula, [this](int tag) { ButtonAddClick(tag); });
    actions_->setHandler(WindowCommand::ModifyFormula, [this](int) { ButtonAddClick(2); });
    actions_->setHandler(WindowCommand::DeleteFormula, [this](int) { menu_DelClick(); });
    actions_->setHandler(WindowCommand::Update, [this](int) {
        TFormUpdate::checkForUpdates(UpdateWindowSettings::fromBuild(programFolder_), this);
    });
    connect(formula_, &FormulaSelector::newFormulaClicked, this, [this] { ButtonAddClick(1); });

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TFormStormCalc::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutGroups();
    if (areaDefine_) areaDefine_->followMainWindow();
}

void TFormStormCalc::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (areaDefine_) areaDefine_->followMainWindow();
}

void TFormStormCalc::layoutGroups() {
    if (!groupTop_ || !panel_) return;
    const QWidget* central = centralWidget();
    const int w = central->width() - 2 * kSpacing;
    groupTop_->setGeometry(kSpacing, kSpacing, w, kTopGroupHeight);
    const int bottomTop = kSpacing + kTopGroupHeight + kSpacing;
    panel_->setGeometry(kSpacing, bottomTop, w, std::max(0, central->height() - bottomTop - kSpacing));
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
        session_->loadUserFormulas();
        session_->refreshProvinces();
        region_->fillProvinces();
        fillPipeSelector();
        RadioButton1Click(1);
        startupFlag_ = false;
        MyCalcFuncMain();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8("出错：") + q(e.what()));
    }

    setWindowTitle(QString::fromUtf8("Pluvora") + "Ver" + QString::fromUtf8(pluvora::build::kVersion));

    startupFlag_ = true;
    region_->setEnabled(true);
    try {
        loadSettingsNow();
    } catch (const std::exception& e) {
        startupFlag_ = false;
        showMessage(QMessageBox::Critical, QApplication::applicationName(), q(e.what()));
        started_ = true;
        emit startupFinished();
        return;
    }
    startupFlag_ = false;
    MyCalcFuncMain();
    started_ = true;
    emit startupFinished();
}

void TFormStormCalc::fillPipeSelector() {
    // An unreadable custom pipe file is skipped; the user is told, and the file is kept.
    const std::string customFileError = session_->loadMaterials();
    if (!customFileError.empty()) showError(QString::fromUtf8("出错：") + q(customFileError));
    panel_->setMaterials(session_->materials(), session_->selectedMaterialIndex());
}

// ---------------------------------------------------------------------------------------
// Settings: the rules of what comes back are the core's; this binds them to the controls.
// ---------------------------------------------------------------------------------------

void TFormStormCalc::loadSettingsNow() {
    const pluvora::app::StoredSettings s = pluvora::app::loadSettings(u(settingsFile_));
    actions_->areaIllustration()->setChecked(s.showAreaDefine);
    if (const auto mode = pluvora::app::restoredMode(s)) RadioButton1Click(static_cast<int>(*mode));
    formula_->setMainFormulaOnly(s.showMainFormulaOnly);
    panel_->setCalcByInner(s.calcByInner);
    panel_->setDesignChecks(s.designChecks);
    if (detail_) detail_->setInvertSettingTexts(q(s.minCover), q(s.maxDepth));
    filedialogs::setLastFolder(q(s.lastFolder));

    pluvora::calc::InputTexts texts = panel_->texts();
    const auto restored = pluvora::app::restoreInputTexts(s, texts);
    panel_->setTexts(texts);
    if (std::find(restored.begin(), restored.end(), InputField::RepeatYear) != restored.end())
        panel_->selectReturnPeriod(q(texts[InputField::RepeatYear]));

    if (const auto pipe = pluvora::app::restoredPipeIndex(s, panel_->mode(), panel_->materialCount())) {
        panel_->selectMaterial(*pipe);
        cbb_PipeChange();
    }
    if (region_->restore(q(s.province), q(s.city)))
        formula_->selectEntry(pluvora::app::restoredFormulaIndex(s, formula_->entryCount()));
}

void TFormStormCalc::saveSettingsNow() {
    settingsSaved_ = true;
    pluvora::app::StoredSettings s;
    s.showAreaDefine = actions_->areaIllustration()->isChecked();
    s.calcType = panel_->checkedModeNumber() ? std::optional<int>(panel_->checkedModeNumber()) : std::nullopt;
    s.showMainFormulaOnly = formula_->mainFormulaOnly();
    s.calcByInner = panel_->calcByInner();
    s.designChecks = panel_->designChecks();
    if (detail_) {
        s.minCover = u(detail_->minCoverText());
        s.maxDepth = u(detail_->maxDepthText());
    }
    s.inputs = panel_->texts();
    s.pipeIndex = panel_->materialIndex();
    s.province = region_->selectedProvinceText();
    s.city = region_->selectedCityText();
    s.formulaIndex = formula_->entryIndex();
    // The settings file is GBK: a folder whose name GBK cannot write is not kept.
    s.lastFolder = u(filedialogs::lastFolder());
    try {
        pluvora::platform::encodeText(s.lastFolder, pluvora::platform::TextEncoding::Gbk);
    } catch (const std::exception&) {
        s.lastFolder.clear();
    }
    try {
        pluvora::app::saveSettings(u(settingsFile_), s);
    } catch (const std::exception&) {
        // The window is closing; the settings of the previous run stay as they were.
    }
}

// ---------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------

void TFormStormCalc::cbb_CityChange() {
    session_->showMainFormulaOnly = formula_->mainFormulaOnly();
    const std::string warning = session_->selectCity(u(region_->province()), u(region_->city()));
    showAreaIllustration();
    const pluvora::database::CityFormulaList& list = session_->cityFormulaList();

    if (list.empty) {
        panel_->clearReport();
        formula_->clear();
        return;
    }
    formula_->showList(list);
    panel_->hideReturnPeriods();
    // Formulas of cities with automatic choice are neither modified nor deleted.
    actions_->setAvailable(WindowCommand::ModifyFormula, list.modifyEnabled);
    actions_->setAvailable(WindowCommand::DeleteFormula, list.modifyEnabled);

    if (list.nothingLeft) {
        showMessage(QMessageBox::NoIcon, QApplication::applicationName(), q(list.notice));
        return;
    }
    if (list.showReturnPeriods) panel_->showReturnPeriods(list.returnPeriods);
    if (!warning.empty()) {
        formula_->focusMainFormulaOnly();
        formula_->setMainFormulaOnly(session_->showMainFormulaOnly);
    }
    formula_->selectFirst();
    ComboBoxFormulaInCityChange();
    if (!warning.empty()) showMessage(QMessageBox::Warning, QString::fromUtf8("注意"), q(warning));
}

void TFormStormCalc::ComboBoxFormulaInCityChange() { MyCalcFuncMain(); }

TFormAddModifyFormula* TFormStormCalc::formulaDialog() {
    if (!formulaDialog_) {
        formulaDialog_ = new TFormAddModifyFormula(this);
        // The sharing address is a setting, read like the update address (empty: no sharing).
        const std::string address = pluvora::app::loadSettings(u(settingsFile_)).shareUrl;
        formulaDialog_->setUploadTarget(QUrl(q(address)), kUploadTimeoutMs);
    }
    return formulaDialog_;
}

void TFormStormCalc::ButtonAddClick(int tag) {
    pushInputsToSession();
    const auto stored = formulaDialog()->run(tag, *session_);
    if (!stored) return;
    showStoredFormula(stored->province, stored->city, stored->id);
}

void TFormStormCalc::showStoredFormula(const std::string& province, const std::string& city, const std::string& id) {
    // The user formula file again, the province list rebuilt, and the stored formula
    // selected with its province and city.
    try {
        session_->loadUserFormulas();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8("出错：") + q(e.what()));
    }
    session_->refreshProvinces();
    region_->fillProvinces();
    if (!region_->restore(q(province), q(city))) return;
    const auto& entries = session_->formulaEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int record = entries[i].formula;
        if (record >= 0 && session_->cityFormulas()[static_cast<std::size_t>(record)].id == id) {
            formula_->selectEntry(static_cast<int>(i));
            ComboBoxFormulaInCityChange();
            return;
        }
    }
}

void TFormStormCalc::menu_DelClick() {
    // The formula picked in the list; its display text is built anew, as the last
    // calculation may have stopped at an input before reaching it.
    pushInputsToSession();
    const int entry = session_->selectedFormulaEntry();
    const int record = entry >= 0 ? session_->formulaEntries()[static_cast<std::size_t>(entry)].formula : -1;
    if (record < 0) return;
    TFormulaObject current = session_->cityFormulas()[static_cast<std::size_t>(record)];
    BuildFormulaText(current);
    const std::string question =
        pluvora::database::deleteQuestion(region_->selectedProvinceText(), region_->selectedCityText(),
                                          u(formula_->entryText()), current.A_显示公式);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("确认"), q(question), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    box.setObjectName("MessageBox");
    if (box.exec() != QMessageBox::Ok) return;
    const auto outcome = pluvora::database::deleteFormula(u(programFolder_), session_->userFormulaLines(), current.id);
    if (!outcome.saved) {
        showError(QString::fromUtf8("出错：") + q(outcome.errorMessage));
        return;
    }
    session_->userFormulaLines() = outcome.lines;
    // The province and city lists again: a province or city whose last formula went is no
    // longer listed, and the selection moves to the first one left, with its formulas.
    const QString province = q(region_->selectedProvinceText()), city = q(region_->selectedCityText());
    session_->refreshProvinces();
    region_->fillProvinces();
    region_->restore(province, city);
}

void TFormStormCalc::chk_ShowMainFOnlyClick() { region_->repeatCityChange(); }

void TFormStormCalc::RadioButton1Click(int mode) {
    panel_->checkMode(static_cast<CalcMode>(mode));
    pushInputsToSession();
    session_->setMode(static_cast<CalcMode>(mode));
    pullInputsFromSession();
    cbb_PipeChange();
}

void TFormStormCalc::cbb_PipeChange() {
    session_->selectMaterial(panel_->materialIndex());
    panel_->layoutRows();
    MyCalcFuncMain();
}

void TFormStormCalc::menu_HelpClick() {
    QDir folder(programFolder_);
    const QStringList manuals =
        folder.entryList({QString::fromUtf8("软件说明书*.pdf")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (manuals.isEmpty()) {
        showMessage(QMessageBox::Information, QString::fromUtf8("提示"),
                    QString::fromUtf8("没有找到软件说明书：程序文件夹%1中没有“软件说明书*.pdf”。")
                        .arg(QDir::toNativeSeparators(folder.absolutePath())));
        return;
    }
    desktop::openFileOrSay(this, folder.absoluteFilePath(manuals.first()), QString::fromUtf8("软件说明书"),
                           QString::fromUtf8("PDF阅读器"));
}

TFormMyHint* TFormStormCalc::helpWindow() {
    if (!helpWindow_) helpWindow_ = new TFormMyHint(this);
    return helpWindow_;
}

TFormAbout* TFormStormCalc::aboutBox() {
    if (!aboutBox_) aboutBox_ = new TFormAbout(this);
    return aboutBox_;
}

void TFormStormCalc::menu_AboutClick() {
    const auto& db = session_->database();
    aboutBox()->showAbout(QString::fromUtf8(pluvora::build::kVersion), q(db.formulaTotal()), q(db.lastUpdate()));
}

void TFormStormCalc::showAreaIllustration() {
    if (!isVisible() || !actions_->areaIllustration()->isChecked()) return;
    if (!areaDefine_) areaDefine_ = new TFormAreaDefine(this);
    // A picture of the user's own (per-user data folder of a read-only program folder) first.
    QString pictures = QDir(programFolder_).filePath("res");
    const auto own = pluvora::platform::locateUserFile(u(programFolder_), "res").write;
    if (pluvora::app::findAreaPicture(own, u(region_->province()), u(region_->city()))) pictures = q(own.string());
    const auto shown = areaDefine_->showArea(pictures, region_->province(), region_->city());
    if (shown == TFormAreaDefine::Shown::Unreadable)
        showError(QString::fromUtf8("出错：") + QString::fromUtf8("适用范围图示无法读取"));
}

void TFormStormCalc::menu_ShowAreaDefineClick() {
    if (!isVisible()) return;
    if (actions_->areaIllustration()->isChecked()) {
        showAreaIllustration();
    } else {
        delete areaDefine_;
        areaDefine_ = nullptr;
    }
}

// Each opening makes a new tool window, modal, removed when it closes.
void TFormStormCalc::SmallToolClick(int tag) {
    QDialog* tool = nullptr;
    if (tag == 1) {
        const pluvora::tools::PipeToolStart start{session_->materials(), panel_->materialIndex(),
                                                  u(panel_->edit(InputField::HengGuanPoDu)->text()),
                                                  session_->data().A_雨水流量_ls};
        tool = new TFormPipeCalc(this, *session_, start);
    } else {
        tool = new TFormRectDitchCalc(this);
    }
    tool->setAttribute(Qt::WA_DeleteOnClose);
    tool->setWindowModality(Qt::ApplicationModal);
    tool->show();
}

// The editor is made once and shown as it was left at every later opening.
void TFormStormCalc::menu_PipeInfoClick() {
    if (!pipeInfo_) {
        pipeInfo_ = new TFormPipeInfo(this, *session_);
        pipeInfo_->setWindowModality(Qt::ApplicationModal);
        pipeInfo_->setUp(session_->materials(), panel_->materialIndex());
    }
    pipeInfo_->show();
    pipeInfo_->raise();
}

void TFormStormCalc::BMP1Click(int tag) {
    auto text = [this](const char* name) {
        const auto* label = findChild<QLabel*>(name);
        return label ? label->text() : QString();
    };
    const auto* formulas = findChild<QComboBox*>("ComboBoxFormulaInCity");
    const FormulaPictureTexts texts{text("LabelFormulaLeft"), text("LabelFormulaTop"), text("LabelFormulaBottom1"),
                                    text("LabelFormulaBottom2"), text("LabelFormulaRight")};
    const QString name = q(pluvora::tools::formulaPictureName(session_->data().Province, session_->data().City,
                                                              formulas ? u(formulas->currentText()) : std::string(), tag));
    ::BMP1Click(this, tag, name, texts);
}

void TFormStormCalc::menu_QQClick() {
    desktop::openUrlOrSay(this, QUrl(QString::fromUtf8(pluvora::build::kQqGroupUrl)), QString::fromUtf8("QQ讨论群网页"),
                          QString::fromUtf8("浏览器"));
}

// ---------------------------------------------------------------------------------------
// The calculation
// ---------------------------------------------------------------------------------------

void TFormStormCalc::pushInputsToSession() { session_->useRequest(requestFromControls()); }

void TFormStormCalc::pullInputsFromSession() {
    panel_->setTexts(session_->inputs());
    panel_->setMaterials(session_->materials(), session_->selectedMaterialIndex());
}

CalcRequest TFormStormCalc::requestFromControls() const {
    CalcRequest r;
    r.province = u(region_->province());
    r.city = u(region_->city());
    r.formulaEntry = formula_->entryIndex();
    r.mode = panel_->mode();
    r.inputs = panel_->texts();
    r.material = panel_->material();
    r.calcByInner = panel_->calcByInner();
    r.designChecks = panel_->designChecks();
    r.mainFormulaOnly = formula_->mainFormulaOnly();
    const QFontMetrics metrics(panel_->reportArea()->font());
    r.textWidth = [metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    return r;
}

CalcOutcome TFormStormCalc::calculateFromControls() { return session_->calculate(requestFromControls()); }

void TFormStormCalc::MyCalcFuncMain() {
    balloon_->hideHint();
    panel_->clearReport();
    formula_->resetDisplay();
    if (startupFlag_) return;

    const CalcOutcome result = calculateFromControls();
    formula_->showDisplay(result.display);
    formula_->showEntries(result.entries);
    // The entry the calculation used: the picked one, the automatic choice's, or the last.
    if (result.selectedEntry >= 0) formula_->selectEntry(result.selectedEntry);

    switch (result.status) {
    case CalcStatus::Idle: break;
    case CalcStatus::InputError: {
        QLineEdit* bad = panel_->edit(result.inputError->field);
        // A field left empty that the user has not typed in yet (the area at the first
        // start) is no mistake: the report stays empty and the field waits for its value.
        if (bad->text().trimmed().isEmpty() && !bad->isModified()) {
            bad->setFocus();
            break;
        }
        toolkit::showInputError(balloon_, bad, q(result.inputError->message));
        break;
    }
    case CalcStatus::Done:
    case CalcStatus::NoFormula:
        if (panel_->mode() != CalcMode::OutdoorDetailed) panel_->showReport(q(result.report), true);
        break;
    case CalcStatus::Failed:
        panel_->showReport(q(result.report), false);
        showError(q(result.errorMessage));
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------

int TFormStormCalc::showMessage(int icon, const QString& title, const QString& text) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text, QMessageBox::Ok, this);
    box.setObjectName("MessageBox");
    return box.exec();
}

void TFormStormCalc::showError(const QString& message) {
    showMessage(QMessageBox::Critical, QString::fromUtf8("错误"), message);
}
