// The update window TFormUpdate ("自动升级"): made by "检查更新...", its creation asks the
// update script whether a newer version exists; "升级" downloads the archive and hands it
// to the core's installation, "取消" stops at once (also during a transfer). The rules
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
    QString checkUrl;                 // the update script
    QString archivePrefix;            // where offered archives must lie
    std::optional<pluvora::platform::PublicKey> publisherKey;
    QString currentVersion;           // the running version ("2.16")
    QString programFolder;
    QString runningProgram;           // the running program file
    std::string installedList;        // bytes of the installed-files list
    int readTimeoutMs = pluvora::app::kUpdateReadTimeoutMs;
    pluvora::app::UpdateLimits limits;
    std::function<void(const std::filesystem::path&)> start;  // starts a new program file
    std::function<void()> endProgram;                          // ends this program

    static UpdateWindowSettings fromBuild(const QString& programFolder);
};

class TFormUpdate : public QDialog {
    Q_OBJECT
public:
    // Runs the check; afterwards showFlag() says whether the window is to be shown.
    explicit TFormUpdate(UpdateWindowSettings settings, QWidget* parent = nullptr);
    ~TFormUpdate() override;

    bool showFlag() const { return showFlag_; }
    QString archiveUrl() const { return ini_DownZipURL; }
    bool userAborted() const { return Bool_UserAbort; }

    // "检查更新...": makes the window, shows it if the check says so, and destroys it.
    static void checkForUpdates(UpdateWindowSettings settings, QWidget* parent);

private:
    void check();
    void btn_UpgradeClick();
    void btn_CancelClick();
    // GETs url; the body goes to sink, or into body when sink is null. Returns the error
    // text, "" on success.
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
    bool Bool_UserAbort = false;
    bool showFlag_ = true;
};
