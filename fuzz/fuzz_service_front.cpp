// Drives the service's HTTP front with a loopback client that sends the
// fuzzer's bytes, cut where the fuzzer says, then shuts its sending side,
// closes or resets. Some requests are answered at once, some later (as the
// service does for work it takes off the event loop). Checks what peers
// rely on: everything the front sends is a run of whole, well-formed
// answers; a peer that only half-closed gets every answer whole and then
// the end of the stream; and no connection is left behind.
//
// Input: byte 0 picks the ending; then pieces, each a length byte (1 to
// 64) and that many bytes.
#include "http_front.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>

using namespace devserver;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

QCoreApplication *application() {
    static int argc = 1;
    static char name[] = "fuzz_service_front";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return app;
}

HttpFront *front() {
    static HttpFront *instance = [] {
        HttpLimits limits;
        // Small limits, so that inputs reach them.
        limits.max_header_bytes = 512;
        limits.max_body_bytes = 256;
        limits.max_pending_output = 4096;
        limits.read_buffer_bytes = 1024;
        auto *f = new HttpFront(
            [](const HttpRequestData &request, HttpResponder respond) {
                HttpResponseData response;
                response.status = request.path.contains(QLatin1String("missing")) ? 404 : 200;
                // The answer to HEAD announces the length of no body, so
                // that the answers can be told apart without the requests.
                if (request.method != "HEAD")
                    response.body = "{\"path\":" + QByteArray::number(request.path.size()) +
                                    ",\"body\":" + QByteArray::number(request.body.size()) + "}";
                if (request.path.contains(QLatin1String("later")))
                    QTimer::singleShot(0, [respond, response] { respond(response); });
                else
                    respond(response);
            },
            limits);
        check(f->listen(QHostAddress::LocalHost, 0, std::nullopt, nullptr));
        return f;
    }();
    return instance;
}

// Every answer whole: a status line, headers, and as many body bytes as
// Content-Length says, except that the last may be cut when `may_be_cut`.
void check_answers(const QByteArray &bytes, bool may_be_cut) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n\r\n", at);
        if (end < 0) {
            check(may_be_cut);
            return;
        }
        const QByteArray head = bytes.mid(at, end - at);
        check(head.startsWith("HTTP/1.1 ") && head.size() >= 12);
        const int status = head.mid(9, 3).toInt();
        check(status >= 100 && status <= 599);
        at = end + 4;
        if (status == 100) {
            check(head == "HTTP/1.1 100 Continue");
            continue;
        }
        const qsizetype length_at = head.indexOf("\r\nContent-Length: ");
        check(length_at > 0);
        const qsizetype length = head.mid(length_at + 18).split('\r').first().toLongLong();
        check(length >= 0);
        if (at + length > bytes.size()) {
            check(may_be_cut);
            return;
        }
        at += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    application();
    HttpFront *service = front();
    enum class Ending { HalfClose, Close, Reset };
    const Ending ending = static_cast<Ending>(data[0] % 3);

    QTcpSocket client;
    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, service->port());
    QElapsedTimer bound;
    bound.start();
    while (client.state() != QAbstractSocket::ConnectedState && !bound.hasExpired(3000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    check(client.state() == QAbstractSocket::ConnectedState);

    size_t at = 1;
    while (at < size && client.state() == QAbstractSocket::ConnectedState) {
        const size_t piece = std::min<size_t>(size_t(data[at] % 64) + 1, size - at - 1);
        at += 1;
        if (piece == 0)
            break;
        client.write(reinterpret_cast<const char *>(data + at), qint64(piece));
        client.flush();
        at += piece;
        // Let the front read this piece on its own before the next.
        QCoreApplication::processEvents();
    }
    if (client.state() == QAbstractSocket::ConnectedState) {
        client.flush();
        const int fd = int(client.socketDescriptor());
        if (ending == Ending::HalfClose) {
            ::shutdown(fd, SHUT_WR);
        } else if (ending == Ending::Reset) {
            const linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            client.abort();
        } else {
            client.disconnectFromHost();
        }
    }
    // The front ends every connection it was given: on the end of input,
    // after an answer that closes, or at a refusal.
    while (client.state() != QAbstractSocket::UnconnectedState && !bound.hasExpired(5000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    check(client.state() == QAbstractSocket::UnconnectedState);
    if (client.isOpen())
        received += client.readAll();
    check_answers(received, ending != Ending::HalfClose);
    while (service->connection_count() > 0 && !bound.hasExpired(5000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    check(service->connection_count() == 0);
    return 0;
}
