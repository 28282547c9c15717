// The upload of a formula share archive: an HTTP POST of a multipart form with the archive
// as its one file part (field "file", content type application/zip) to the upload address,
// following redirects and keeping cookies. The window stays responsive while it runs: a
// modal progress box shows it and offers "取消"; an upload that gets no answer (no byte
// sent or received) for timeoutMs is stopped.
#pragma once

#include <QString>
#include <QUrl>

#include "app/FormulaShare.h"

class QWidget;

// The idle time after which an upload stops when the program does not say otherwise.
inline constexpr int kUploadTimeoutMs = 30000;

// Sends the archive and waits for the answer. Any answer of the server (an error page too)
// comes back as Answer, read as UTF-8; a network error, a time-out or an archive that
// cannot be read as Failure with its message; "取消" as Cancelled.
pluvora::app::UploadAnswer uploadShareArchive(QWidget* parent, const QString& archivePath, const QUrl& url,
                                              int timeoutMs);
