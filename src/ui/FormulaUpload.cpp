#include "ui/FormulaUpload.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QTimer>

#include "BuildSettings.h"

using pluvora::app::UploadAnswer;


UploadAnswer uploadShareArchive(QWidget* parent, const QString& archivePath, const QUrl& url, int timeoutMs) {
    auto* archive = new QFile(archivePath);
    if (!archive->open(QIODevice::ReadOnly)) {
        const QString message = QString::fromUtf8("无法读取分享文件：") + archive->errorString();
        delete archive;
        return {UploadAnswer::Kind::Failure, message.toStdString()};
    }
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/zip"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(archivePath).fileName()));
    part.setBodyDevice(archive);
    archive->setParent(form);
    form->append(part);

    QNetworkAccessManager manager;  // its cookie jar keeps the cookies of the redirects
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Pluvora/%1").arg(pluvora::build::kVersion));
    request.setRawHeader("Accept", "*/*");
    QNetworkReply* reply = manager.post(request, form);
    form->setParent(reply);

    QProgressDialog progress(QString::fromUtf8("正在上传分享的公式……"), QString::fromUtf8("取消"), 0, 0, parent);
    progress.setObjectName("ProgressUpload");
    progress.setWindowTitle(QString::fromUtf8("分享新公式"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    bool cancelled = false;
    bool timedOut = false;
    // The answer is read up to its limit (app/FormulaShare.h), never buffered beyond it.
    bool tooLong = false;
    reply->setReadBufferSize(static_cast<qint64>(pluvora::app::kMaxUploadAnswerBytes) + 1);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (reply->bytesAvailable() > static_cast<qint64>(pluvora::app::kMaxUploadAnswerBytes)) {
            tooLong = true;
            reply->abort();
        }
    });
    QTimer idle;
    idle.setSingleShot(true);
    idle.setTimerType(Qt::PreciseTimer);
    idle.setInterval(timeoutMs);
    QEventLoop loop;
    QObject::connect(&idle, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(&progress, &QProgressDialog::canceled, reply, [&] {
        cancelled = true;
        reply->abort();
    });
    auto alive = [&](qint64 done, qint64 total) {
        idle.start();
        if (total > 0) {
            progress.setMaximum(100);
            progress.setValue(static_cast<int>(done * 100 / total));
        }
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &progress, alive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &progress, alive);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    progress.show();
    if (!reply->isFinished()) loop.exec();
    idle.stop();
    progress.hide();

    UploadAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (cancelled) {
        answer.kind = UploadAnswer::Kind::Cancelled;
    } else if (tooLong) {
        answer.kind = UploadAnswer::Kind::Failure;
        answer.text = pluvora::app::answerTooLongMessage();
    } else if (timedOut) {
        answer.kind = UploadAnswer::Kind::Failure;
        answer.text = QString::fromUtf8("服务器在%1秒内没有应答，上传已停止！")
                          .arg(QString::number(timeoutMs / 1000.0, 'g', 3))
                          .toStdString();
    } else if (status.isValid()) {
        answer.kind = UploadAnswer::Kind::Answer;
        answer.text = QString::fromUtf8(reply->readAll()).toStdString();
    } else {
        answer.kind = UploadAnswer::Kind::Failure;
        answer.text = (QString::fromUtf8("无法连接共享服务器：") + reply->errorString()).toStdString();
    }
    delete reply;
    return answer;
}
