// The update window TFormUpdate ("自动升级"): "检查更新..." shows it while it asks the update
// script whether a newer version exists ("取消" stops the check); "升级" downloads the
// archive and hands it to the core's installation, "取消" stops at once (also during a
// transfer). Every transfer has an overall deadline and a size limit (see the settings
// below): a server that trickles or floods is cut off with a Chinese message. The rules
// (reply, versions, archive checks, signatures, installing) are in app/UpdateCheck.h and
// app/UpdateInstall.h; this window only moves bytes over HTTP and shows what comes back.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/UpdateInstall.h"

class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QIODevice;

// Everything the window works with; fromBuild gives the program's own.
struct UpdateWindowSettings {
    QString checkUrl;                 // the update script ("": none set, no check)
    QString archivePrefix;            // where offered archives must lie
    std::optional<pluvora::platform::PublicKey> publisherKey;
    QString currentVersion;           // the running version ("2.16")
    QString programFolder;
    QString runningProgram;           // the running program file
    std::string installedList;        // bytes of the installed-files list
    int readTimeoutMs = pluvora::app::kUpdateReadTimeoutMs;  // no byte for this long: stopped
    // The check's reply is a version, an address and a few news lines: 64 KiB is far more
    // than any reply, and it must come within 20 s in all (a trickle keeps no window open).
    qint64 maxReplyBytes = 64 * 1024;
    int checkDeadlineMs = 20000;
    // The archive (limits.maxArchiveBytes, 256 MiB) must come within 30 minutes in all: a
    // release of some tens of megabytes over a slow line of 1 Mbit/s takes about 5.
    int downloadDeadlineMs = 30 * 60 * 1000;
    pluvora::app::UpdateLimits limits;
    std::function<void(const std::filesystem::path&)> start;  // starts a new program file
    std::function<void()> endProgram;                          // ends this program

    // The program's own: the address from the settings file ("更新地址"), the rest from the build.
    static UpdateWindowSettings fromBuild(const QString& programFolder);
};

class TFormUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFormUpdate(UpdateWindowSettings settings, QWidget* parent = nullptr);
    // Runs the check; afterwards showFlag() says whether the window is to be shown.
    void check();
    ~TFormUpdate() override;

    bool showFlag() const { return showFlag_; }
    QString archiveUrl() const { return ini_DownZipURL; }
    bool userAborted() const { return Bool_UserAbort; }

    // "检查更新...": makes the window, shows it if the check says so, and destroys it.
    static void checkForUpdates(UpdateWindowSettings settings, QWidget* parent);

private:
    void btn_UpgradeClick();
    void btn_CancelClick();
    // GETs url; the body goes to sink, or into body when sink is null. Returns the error
    // text (Chinese, the system's reason after it), "" on success.
    QString get(const QUrl& url, QIODevice* sink, QByteArray* body, bool announceSize);
    void advance(long long step);
    void message(bool error, const QString& text);

    UpdateWindowSettings settings_;
    QPlainTextEdit* Memo_WhatNew = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btn_Upgrade = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QNetworkAccessManager* http_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QString ini_DownZipURL;
    QString announcedVersion_;
    bool Bool_UserAbort = false;
    bool showFlag_ = true;
};
