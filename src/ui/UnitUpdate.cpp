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
#include "app/Settings.h"
#include "platform/Resources.h"
#include "text/Text.h"

namespace app = pluvora::app;

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
std::filesystem::path fsPath(const QString& s) { return std::filesystem::path(s.toStdString()); }
}  // namespace

UpdateWindowSettings UpdateWindowSettings::fromBuild(const QString& programFolder) {
    UpdateWindowSettings s;
    const auto stored = app::loadSettings(app::settingsFilePath(app::settingsFolderIn(app::userConfigFolder())));
    s.checkUrl = qs(stored.updateUrl);
    // Offered archives must lie in the folder of the update script.
    s.archivePrefix = s.checkUrl.left(s.checkUrl.lastIndexOf('/') + 1);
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
}

TFormUpdate::~TFormUpdate() = default;

void TFormUpdate::checkForUpdates(UpdateWindowSettings settings, QWidget* parent) {
    TFormUpdate form(std::move(settings), parent);
    if (form.settings_.checkUrl.trimmed().isEmpty()) {
        form.check();  // says that no address is set, and nothing else
        return;
    }
    // Shown while the check runs, so that "取消" can stop it.
    form.show();
    form.check();
    if (form.showFlag() && !form.userAborted()) form.exec();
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
    btn_Upgrade->setEnabled(false);
    if (settings_.checkUrl.trimmed().isEmpty()) {
        showFlag_ = false;
        message(false, QString::fromUtf8(app::kUpdateNoAddress));
        return;
    }
    app::UpdateCheckOutcome outcome;
    const std::string problem = app::updateAddressProblem(settings_.checkUrl.toStdString());
    if (!problem.empty()) {
        outcome = app::failedUpdateCheck(problem);
    } else {
        Memo_WhatNew->setPlainText(QString::fromUtf8(app::kUpdateChecking));
        QByteArray body;
        const QString error = get(QUrl(settings_.checkUrl, QUrl::TolerantMode), nullptr, &body, false);
        if (Bool_UserAbort) return;  // "取消" ended the check
        ProgressBar1->setValue(0);
        outcome = error.isEmpty()
                      ? app::judgeUpdateReply(body.toStdString(), settings_.currentVersion.toStdString(),
                                              settings_.archivePrefix.toStdString())
                      : app::failedUpdateCheck(error.toStdString());
    }
    ProgressBar1->setValue(0);
    ini_DownZipURL = qs(outcome.archiveUrl);
    announcedVersion_ = qs(outcome.versionText);
    showFlag_ = outcome.showWindow;
    if (outcome.kind == app::UpdateCheckOutcome::Kind::Newer) {
        Memo_WhatNew->setPlainText(qs(outcome.news));
        btn_Upgrade->setEnabled(true);
        return;
    }
    Memo_WhatNew->setPlainText(QString::fromUtf8(outcome.kind == app::UpdateCheckOutcome::Kind::Latest
                                                     ? app::kUpdateInitialNews
                                                     : app::kUpdateNotChecked));
    message(outcome.kind == app::UpdateCheckOutcome::Kind::Failure, qs(outcome.message));
}

namespace {

// The network error of a reply in Chinese, the system's reason after it.
QString networkErrorText(QNetworkReply* reply, bool deadlinePassed, int deadlineMs) {
    const QString reason = qs(pluvora::text::Excerpt(reply->errorString().toStdString()));
    if (deadlinePassed)
        return QString::fromUtf8("无法连接更新服务器：%1 秒内未完成传输").arg(deadlineMs / 1000);
    QString what;
    switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError: what = QString::fromUtf8("服务器拒绝连接"); break;
        case QNetworkReply::RemoteHostClosedError: what = QString::fromUtf8("服务器中途关闭了连接"); break;
        case QNetworkReply::HostNotFoundError: what = QString::fromUtf8("找不到服务器"); break;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError: what = QString::fromUtf8("服务器长时间没有应答"); break;
        case QNetworkReply::TooManyRedirectsError: what = QString::fromUtf8("转向次数过多"); break;
        case QNetworkReply::InsecureRedirectError: what = QString::fromUtf8("服务器转向了不安全的地址"); break;
        case QNetworkReply::SslHandshakeFailedError: what = QString::fromUtf8("安全连接失败（证书无效）"); break;
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError: what = QString::fromUtf8("网络不可用"); break;
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError: what = QString::fromUtf8("地址不是 http 或 https 地址"); break;
        default: what = QString::fromUtf8("传输失败"); break;
    }
    return QString::fromUtf8("无法连接更新服务器：%1（%2）").arg(what, reason);
}

}  // namespace

QString TFormUpdate::get(const QUrl& url, QIODevice* sink, QByteArray* body, bool announceSize) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(settings_.readTimeoutMs);
    request.setRawHeader("Accept", app::kUpdateAccept);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromUtf8(app::kUpdateUserAgent));
    reply_ = http_->get(request);
    QNetworkReply* reply = reply_;
    // The size limit: the archive's for a download, the reply's for the check.
    const qint64 limit = sink ? static_cast<qint64>(settings_.limits.maxArchiveBytes) : settings_.maxReplyBytes;
    const int deadlineMs = sink ? settings_.downloadDeadlineMs : settings_.checkDeadlineMs;
    QString tooLarge;
    bool deadlinePassed = false;
    qint64 received = 0;
    bool rangeSet = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        deadlinePassed = true;
        reply->abort();
    });
    deadline.start(deadlineMs);
    auto take = [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > limit) {
            tooLarge = sink ? QString::fromUtf8("升级包大于 %1 字节").arg(limit)
                            : QString::fromUtf8("更新信息大于 %1 字节，不予读取").arg(limit);
            reply->abort();
            return;
        }
        if (sink) sink->write(chunk);
        else body->append(chunk);
    };
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 got, qint64 total) {
        if (got > limit || total > limit) {
            if (tooLarge.isEmpty())
                tooLarge = sink ? QString::fromUtf8("升级包大于 %1 字节").arg(limit)
                                : QString::fromUtf8("更新信息大于 %1 字节，不予读取").arg(limit);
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
        ProgressBar1->setValue(static_cast<int>(got));
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    if (tooLarge.isEmpty() && reply->isOpen()) take();
    QString error;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!tooLarge.isEmpty()) error = tooLarge;
    else if (Bool_UserAbort) error = QString::fromUtf8("已取消");
    else if (reply->error() != QNetworkReply::NoError) error = networkErrorText(reply, deadlinePassed, deadlineMs);
    else if (reply->url().scheme() != "http" && reply->url().scheme() != "https")
        error = QString::fromUtf8("无法连接更新服务器：服务器转向了不是 http 或 https 的地址");
    else if (status != 200)
        // A redirect that was not followed, or anything but the answer itself.
        error = QString::fromUtf8("无法连接更新服务器：服务器答复状态 %1，不是所要的文件").arg(status);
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
            // A failed or cancelled download leaves no part of the archive behind.
            std::error_code ec;
            std::filesystem::remove_all(folder / app::kUpdateFolderName, ec);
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
    request.expect.publisherKey = settings_.publisherKey;
    request.expect.announcedVersion = announcedVersion_.toStdString();
    request.expect.runningVersion = settings_.currentVersion.toStdString();
    request.expect.limits = settings_.limits;
    request.aborted = [this] { return Bool_UserAbort; };
    request.advance = [this](long long step) { advance(step); };
    if (settings_.start) request.start = settings_.start;
    const app::UpdateInstallOutcome outcome = app::installDownloadedUpdate(request);
    if (outcome.kind == app::UpdateInstallOutcome::Kind::Failed) {
        message(true, qs(outcome.message));
        return;
    }
    if (outcome.kind != app::UpdateInstallOutcome::Kind::Done) return;
    if (!outcome.programReplaced) {
        // The program itself stays: say what was installed and go on running.
        message(false, qs(outcome.message));
        accept();
        return;
    }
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
