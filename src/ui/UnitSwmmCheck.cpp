#include "ui/UnitSwmmCheck.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "calc/CalcSession.h"
#include "network/SwmmCheck.h"
#include "platform/IniFile.h"
#include "text/Text.h"
#include "ui/BalloonHint.h"
#include "ui/FileDialogs.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora::network;

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
std::string u(const QString& text) { return text.toStdString(); }
std::filesystem::path toPath(const QString& text) { return std::filesystem::path(text.toStdU32String()); }

// The engine's path kept in the settings file, or the default engine.
QString storedEngine(const std::filesystem::path& file) {
    if (file.empty()) return q(kDefaultSwmmEngine);
    try {
        const pluvora::platform::IniFile ini(file);
        const std::string engine = ini.readString(kSwmmSettingsSection, kSwmmEngineKey);
        if (!pluvora::text::TrimView(engine).empty()) return q(engine);
    } catch (const std::exception&) {
        // an unreadable settings file: the default engine
    }
    return q(kDefaultSwmmEngine);
}

}  // namespace

TFormSwmmCheck::TFormSwmmCheck(QWidget* owner, pluvora::calc::CalcSession& session, const SegmentTable& table,
                               const QString& returnPeriod, std::filesystem::path settingsFile, Roughness roughness)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint),
      session_(session),
      table_(table),
      settingsFile_(std::move(settingsFile)),
      roughness_(std::move(roughness)) {
    setObjectName("FormSwmmCheck");
    setWindowTitle(q(kSwmmCheckCaption));
    setFont(toolkit::windowFont());
    setModal(true);
    balloon_ = new BalloonHint(this);

    auto edit = [this](const char* name, const char* hint, const QString& text, int width) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setToolTip(q(hint));
        if (width > 0) e->setMaximumWidth(width);
        return e;
    };
    const SwmmStormCheckRequest defaults;
    edit_P = edit("edit_P", "设计暴雨的重现期（年）", returnPeriod.trimmed().isEmpty() ? q(defaults.returnPeriodText) : returnPeriod, 80);
    edit_Duration = edit("edit_Duration", "设计暴雨的总历时（分钟）", q(defaults.durationText), 80);
    edit_Step = edit("edit_Step", "雨型的时间步长（分钟），须整除总历时", q(defaults.stepText), 80);
    edit_Peak = edit("edit_Peak", "芝加哥雨型的雨峰位置系数r（0～1）；留空时用该城市公布的数值", QString(), 80);
    edit_OutfallLevel = edit("edit_OutfallLevel", "出水口的固定水位（m）；留空为自由出流", QString(), 80);
    edit_ModelFile = edit("edit_ModelFile", "写出的SWMM 5模型文件（.inp），报告文件（.rpt）写在同一文件夹", QString(), 0);
    edit_Engine = edit("edit_Engine", "SWMM 5计算程序（命令行版）的路径，或搜索路径上的程序名", storedEngine(settingsFile_), 0);
    btn_BrowseModel = new QPushButton(q("浏览…"), this);
    btn_BrowseModel->setObjectName("btn_BrowseModel");
    btn_BrowseEngine = new QPushButton(q("浏览…"), this);
    btn_BrowseEngine->setObjectName("btn_BrowseEngine");
    btn_Write = new QPushButton(q("只写模型"), this);
    btn_Write->setObjectName("btn_Write");
    btn_Write->setToolTip(q("只写出模型文件，不运行计算程序"));
    btn_Run = new QPushButton(q("运行校核"), this);
    btn_Run->setObjectName("btn_Run");
    btn_Run->setToolTip(q("写出模型文件，运行计算程序并读取其报告"));
    btn_Close = new QPushButton(q("关闭"), this);
    btn_Close->setObjectName("btn_Close");

    auto* storm = new QHBoxLayout;
    const std::pair<const char*, QLineEdit*> stormFields[] = {{"重现期P(年)：", edit_P},
                                                              {"总历时T(min)：", edit_Duration},
                                                              {"时间步长Δt(min)：", edit_Step},
                                                              {"雨峰系数r：", edit_Peak},
                                                              {"出水口水位(m)：", edit_OutfallLevel}};
    for (const auto& [label, field] : stormFields) {
        storm->addWidget(new QLabel(q(label), this));
        storm->addWidget(field);
    }
    storm->addStretch(1);
    auto* files = new QGridLayout;
    files->addWidget(new QLabel(q("模型文件："), this), 0, 0);
    files->addWidget(edit_ModelFile, 0, 1);
    files->addWidget(btn_BrowseModel, 0, 2);
    files->addWidget(new QLabel(q("计算程序："), this), 1, 0);
    files->addWidget(edit_Engine, 1, 1);
    files->addWidget(btn_BrowseEngine, 1, 2);
    auto* buttons = new QHBoxLayout;
    lbl_Storm = new QLabel(this);
    lbl_Storm->setObjectName("lbl_Storm");
    lbl_Storm->setTextInteractionFlags(Qt::TextSelectableByMouse);
    buttons->addWidget(lbl_Storm, 1);
    buttons->addWidget(btn_Write);
    buttons->addWidget(btn_Run);
    buttons->addWidget(btn_Close);

    const auto& columns = swmmCheckColumns();
    SG_Check = new QTableWidget(0, static_cast<int>(columns.size()), this);
    SG_Check->setObjectName("SG_Check");
    QStringList headers;
    for (const std::string& c : columns) headers << q(c);
    SG_Check->setHorizontalHeaderLabels(headers);
    SG_Check->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Check->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_Check->verticalHeader()->setVisible(false);
    SG_Check->verticalHeader()->setDefaultSectionSize(22);
    SG_Check->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    mmo_Report = new QPlainTextEdit(this);
    mmo_Report->setObjectName("mmo_Report");
    mmo_Report->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(storm);
    layout->addLayout(files);
    layout->addLayout(buttons);
    layout->addWidget(SG_Check, 3);
    layout->addWidget(mmo_Report, 1);
    resize(1000, 640);

    connect(btn_Run, &QPushButton::clicked, this, &TFormSwmmCheck::btn_RunClick);
    connect(btn_Write, &QPushButton::clicked, this, &TFormSwmmCheck::btn_WriteClick);
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);
    connect(btn_BrowseModel, &QPushButton::clicked, this, [this] {
        const QString typed = edit_ModelFile->text().trimmed();
        const QString chosen =
            filedialogs::chooseFile(this, true, {filedialogs::filterEntry(q("SWMM 5模型文件"), {"*.inp"})},
                                    typed.isEmpty() ? q("模型校核.inp") : typed, "SwmmModelDialog", "inp");
        if (!chosen.isEmpty()) edit_ModelFile->setText(chosen);
    });
    connect(btn_BrowseEngine, &QPushButton::clicked, this, [this] {
        const QString chosen = filedialogs::chooseFile(this, false, {}, QString(), "SwmmEngineDialog");
        if (!chosen.isEmpty()) edit_Engine->setText(chosen);
    });
}

void TFormSwmmCheck::btn_RunClick() { check(true); }
void TFormSwmmCheck::btn_WriteClick() { check(false); }

void TFormSwmmCheck::check(bool run) {
    const QString modelFile = edit_ModelFile->text().trimmed();
    if (modelFile.isEmpty()) {
        toolkit::showInputError(balloon_, edit_ModelFile, q("出错：[模型文件]请输入或选择模型文件的路径！"));
        return;
    }
    const QString engine = edit_Engine->text().trimmed();
    if (run && engine.isEmpty()) {
        toolkit::showInputError(balloon_, edit_Engine, q("出错：[计算程序]未设置SWMM 5计算程序，请输入其路径！"));
        return;
    }
    SwmmStormCheckRequest request;
    request.province = session_.province();
    request.city = session_.city();
    request.returnPeriodText = u(edit_P->text());
    request.durationText = u(edit_Duration->text());
    request.stepText = u(edit_Step->text());
    request.peakText = u(edit_Peak->text());
    request.outfallLevelText = u(edit_OutfallLevel->text());
    modelFile_ = modelFile.endsWith(".inp", Qt::CaseInsensitive) ? modelFile : modelFile + ".inp";
    request.modelFile = toPath(modelFile_);
    request.run = run;
    request.engine = u(engine);
    request.pipeRoughness = roughness_;

    SwmmStormCheckOutcome outcome;
    setCursor(Qt::WaitCursor);
    try {
        outcome = checkWithDesignStorm(session_, table_, request);
    } catch (const std::exception& e) {
        unsetCursor();
        message(QMessageBox::Critical, q("错误"), q("出错：") + q(e.what()));
        return;
    }
    unsetCursor();
    if (outcome.inputError) {
        const std::string& field = outcome.inputError->first;
        QLineEdit* at = field == "重现期P"    ? edit_P
                        : field == "降雨历时" ? edit_Duration
                        : field == "时间步长" ? edit_Step
                        : field == "雨峰系数" ? edit_Peak
                                              : edit_OutfallLevel;
        toolkit::showInputError(balloon_, at, q(outcome.inputError->second));
        return;
    }
    // The engine named is kept for the next time, whatever the run gave.
    if (run && !settingsFile_.empty()) {
        try {
            pluvora::platform::IniFile ini(settingsFile_);
            ini.writeString(kSwmmSettingsSection, kSwmmEngineKey, u(engine));
            ini.save();
        } catch (const std::exception&) {
            // not kept: the settings folder cannot be written; the check itself stands
        }
    }
    outcome_ = std::move(outcome);
    showOutcome();
    if (!outcome_->ok()) {
        QString text = q(outcome_->failure());
        if (!outcome_->check.engineOutput.empty()) {
            std::string said = outcome_->check.engineOutput;
            if (said.size() > 2000) said = said.substr(0, 2000) + "…";
            text += q("\n\n计算程序的输出：\n") + q(said);
        }
        message(QMessageBox::Critical, q("错误"), text);
    }
}

void TFormSwmmCheck::showOutcome() {
    SG_Check->setRowCount(0);
    mmo_Report->clear();
    if (!outcome_) return;
    const SwmmStormCheckOutcome& o = *outcome_;
    lbl_Storm->setText(q(o.title));
    if (!o.ok()) {
        mmo_Report->setPlainText(q(o.failure()));
        return;
    }
    QStringList report;
    report << q("模型文件：") + modelFile_;
    if (!o.check.reportFile.empty()) report << q("报告文件：") + QString::fromStdU32String(o.check.reportFile.u32string());
    if (!o.check.rows.empty()) {
        // The per-segment lines as the command line prints them; what follows them goes below.
        const QStringList lines = q(swmmCheckText(o.check)).split('\n');
        const int first = 2;  // heading and column line
        const int count = static_cast<int>(o.check.rows.size());
        SG_Check->setRowCount(count);
        for (int r = 0; r < count && first + r < lines.size(); ++r) {
            const QStringList cells = lines[first + r].split('\t');
            for (int c = 0; c < cells.size() && c < SG_Check->columnCount(); ++c)
                SG_Check->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        for (int i = first + count; i < lines.size(); ++i)
            if (!lines[i].isEmpty()) report << lines[i];
    } else {
        for (const std::string& n : o.check.model.notes) report << q("注意\t") + q(n);
        report << q("只写出了模型文件，未运行计算程序。");
    }
    mmo_Report->setPlainText(report.join('\n'));
}

void TFormSwmmCheck::message(int icon, const QString& caption, const QString& text) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text, QMessageBox::Ok, this);
    box.setObjectName("MessageBox");
    box.exec();
}
