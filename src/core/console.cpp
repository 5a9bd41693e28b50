/*
 * Sends lines through Qt's message system, where the plain handler, once installed, writes them as
 * bare UTF-8.
 */
#include "core/console.h"

#include <QDebug>

#include <cstdio>

namespace console {

// Without noquote Qt would wrap the text in quotation marks and escape it.
void print(const QString &line) { qInfo().noquote() << line; }
void warn(const QString &line) { qWarning().noquote() << line; }
void error(const QString &line) { qCritical().noquote() << line; }

namespace {
void plain_handler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    const QByteArray text = message.toUtf8();
    FILE *stream = (type == QtInfoMsg || type == QtDebugMsg) ? stdout : stderr;
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
    std::fputc('\n', stream);
    // Flushed per line, so output sent to a pipe is not held back in a buffer.
    std::fflush(stream);
}
}  // namespace

void install_plain_handler() { qInstallMessageHandler(plain_handler); }

}  // namespace console
