#include "ui/UnitUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "BuildSettings.h"
#include "platform/Resources.h"

namespace app = pluvora::app;

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
std::filesystem::path fsPath(const QString& s) { return std::filesystem::path(s.toStdString()); }
}  // namespace

UpdateWindowSettings UpdateWindowSettings::fromBuild(const QString& programFolder) {
    UpdateWindowSettings s;
    s.checkUrl = QString::fromUtf8(pluvora::build::kUpdateUrl);
    s.archivePrefix = QString::fromUtf8(pluvora::build::kUpdateArchivePrefix);
    s.publisherKey = pluvora::platform::publicKeyFromHex(pluvora::build::kUpdatePublicKey);
    s.currentVersion = QString::fromUtf8(pluvora::build::kVersion);
    s.programFolder = programFolder;
    s.runningProgram = QCoreApplication::applicationFilePath();
    s.installedList = std::string(pluvora::platform::resource("UpdateINI"));
    return s;
}

TFormUpdate::TFormUpdate(UpdateWindowSettings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
    setObjectName("FormUpdate");
    setWindowTitle(QString::fromUtf8(app::kUpdateTitle));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* group = new QGroupBox(QString::fromUtf8(app::kUpdateNewsCaption), this);
    Memo_WhatNew = new QPlainTextEdit(QString::fromUtf8(app::kUpdateInitialNews), group);
    Memo_WhatNew->setObjectName("Memo_WhatNew");
    Memo_WhatNew->setReadOnly(true);
    Memo_WhatNew->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo_WhatNew->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette tip = Memo_WhatNew->palette();
    tip.setColor(QPalette::Base, palette().color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, palette().color(QPalette::ToolTipText));
    Memo_WhatNew->setPalette(tip);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(Memo_WhatNew);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    btn_Upgrade = new QPushButton(QString::fromUtf8("升级"), this);
    btn_Upgrade->setObjectName("btn_Upgrade");
    btn_Upgrade->setDefault(true);
    btn_Cancel = new QPushButton(QString::fromUtf8("取消"), this);
    btn_Cancel->setObjectName("btn_Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_Upgrade);
    buttons->addWidget(btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    resize(420, 300);
    setFixedSize(size());
    connect(btn_Upgrade, &QPushButton::clicked, this, &TFormUpdate::btn_UpgradeClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &TFormUpdate::btn_CancelClick);

    // One client for both requests: it keeps the cookies of the check for the download.
    http_ = new QNetworkAccessManager(this);
    http_->setCookieJar(new QNetworkCookieJar(http_));
    check();
}

TFormUpdate::~TFormUpdate() = default;

void TFormUpdate::checkForUpdates(UpdateWindowSettings settings, QWidget* parent) {
    TFormUpdate form(std::move(settings), parent);
    if (form.showFlag()) form.exec();
}

void TFormUpdate::message(bool error, const QString& text) {
    QWidget* owner = isVisible() ? this : parentWidget();
    if (error)
        QMessageBox::critical(owner, QString::fromUtf8("错误"), text);
    else
        QMessageBox::information(owner, QString::fromUtf8("提示"), text);
}

void TFormUpdate::check() {
    showFlag_ = true;
    Bool_UserAbort = false;
    app::UpdateCheckOutcome outcome;
    const std::string problem = app::updateAddressProblem(settings_.checkUrl.toStdString());
    if (!problem.empty()) {
        outcome = app::failedUpdateCheck(problem);
    } else {
        QByteArray body;
        const QString error = get(QUrl(settings_.checkUrl, QUrl::TolerantMode), nullptr, &body, false);
        ProgressBar1->setValue(0);
        outcome = error.isEmpty()
                      ? app::judgeUpdateReply(body.toStdString(), settings_.currentVersion.toStdString(),
                                              settings_.archivePrefix.toStdString())
                      : app::failedUpdateCheck(error.toStdString());
    }
    ProgressBar1->setValue(0);
    ini_DownZipURL = qs(outcome.archiveUrl);
    showFlag_ = outcome.showWindow;
    if (outcome.kind == app::UpdateCheckOutcome::Kind::Newer) Memo_WhatNew->setPlainText(qs(outcome.news));
    else message(outcome.kind == app::UpdateCheckOutcome::Kind::Failure, qs(outcome.message));
}

QString TFormUpdate::get(const QUrl& url, QIODevice* sink, QByteArray* body, bool announceSize) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(settings_.readTimeoutMs);
    request.setRawHeader("Accept", app::kUpdateAccept);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromUtf8(app::kUpdateUserAgent));
    reply_ = http_->get(request);
    QNetworkReply* reply = reply_;
    QString tooLarge;
    bool rangeSet = false;
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (sink) sink->write(chunk);
        else body->append(chunk);
    });
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (static_cast<std::uint64_t>(received) > settings_.limits.maxArchiveBytes) {
            tooLarge = QString::fromUtf8("升级包大于 %1 字节").arg(settings_.limits.maxArchiveBytes);
            reply->abort();
            return;
        }
        if (!rangeSet && announceSize) {
            ProgressBar1->setRange(0, static_cast<int>(app::updateProgressMaximum(total)));
            ProgressBar1->setValue(0);
            rangeSet = true;
        } else if (!announceSize && total > 0) {
            ProgressBar1->setRange(0, static_cast<int>(total));
        }
        ProgressBar1->setValue(static_cast<int>(received));
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (sink) sink->write(rest);
    else body->append(rest);
    QString error;
    if (!tooLarge.isEmpty()) error = tooLarge;
    else if (reply->error() != QNetworkReply::NoError) error = reply->errorString();
    reply_ = nullptr;
    reply->deleteLater();
    return error;
}

void TFormUpdate::advance(long long step) {
    ProgressBar1->setValue(static_cast<int>(ProgressBar1->value() + step));
}

void TFormUpdate::btn_UpgradeClick() {
    message(false, QString::fromUtf8(app::kUpdateWarning).replace("\r\n", "\n"));
    btn_Upgrade->setEnabled(false);
    const std::filesystem::path folder = fsPath(settings_.programFolder);
    try {
        const std::string problem =
            app::archiveAddressProblem(ini_DownZipURL.toStdString(), settings_.archivePrefix.toStdString());
        if (!problem.empty()) throw app::UpdateError(problem);
        const std::filesystem::path zipPath = app::prepareUpdateFolder(folder);
        QFile file(QString::fromStdString(zipPath.string()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw app::UpdateError(file.errorString().toStdString());
        const QString error = get(QUrl(ini_DownZipURL, QUrl::TolerantMode), &file, nullptr, true);
        file.close();
        if (!error.isEmpty()) {
            if (Bool_UserAbort) return;  // "取消" ended the transfer
            throw app::UpdateError(error.toStdString());
        }
    } catch (const std::exception& e) {
        message(true, QString::fromUtf8("出错：") + QString::fromStdString(e.what()));
        return;
    }

    app::UpdateInstallRequest request;
    request.programFolder = folder;
    request.runningProgram = fsPath(settings_.runningProgram);
    request.installedList = settings_.installedList;
    request.publisherKey = settings_.publisherKey;
    request.limits = settings_.limits;
    request.aborted = [this] { return Bool_UserAbort; };
    request.advance = [this](long long step) { advance(step); };
    if (settings_.start) request.start = settings_.start;
    const app::UpdateInstallOutcome outcome = app::installDownloadedUpdate(request);
    if (outcome.kind == app::UpdateInstallOutcome::Kind::Failed) {
        message(true, qs(outcome.message));
        return;
    }
    if (outcome.kind != app::UpdateInstallOutcome::Kind::Done) return;
    for (int i = 0; i < 2; ++i) {
        repaint();
        QThread::msleep(300);
    }
    repaint();
    accept();
    if (settings_.endProgram) settings_.endProgram();
    else QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void TFormUpdate::btn_CancelClick() {
    Bool_UserAbort = true;
    if (reply_) reply_->abort();
    reject();
}
