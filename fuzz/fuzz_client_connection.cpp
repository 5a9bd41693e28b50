// Drives the client's HttpConnection through one exchange against a
// loopback peer that answers with the fuzzer's bytes, cut where the fuzzer
// says, and then closes, resets or falls silent. Checks what callers rely
// on: `finished` comes exactly once, a success never carries more body
// than was sent, a HEAD or a 204/304 reply carries none, and a reply whose
// end only the close could mark is never a success after a reset.
//
// Input: byte 0 picks the method (bits 0-1) and the ending (bits 2-4), byte 1 the body limit;
// then pieces, each a length byte (1 to 64) and that many bytes.
#include "core/http_connection.h"
#include "core/net_module.h"
#include "qt_net.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>

namespace {

void check_at(bool ok, int line) {
    if (!ok) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define check(ok) check_at((ok), __LINE__)

QCoreApplication *application() {
    static int argc = 1;
    static char name[] = "fuzz_client_connection";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        auto *a = new QCoreApplication(argc, argv);
        static QtNet sockets;
        net_module::use(&sockets);
        return a;
    }();
    return app;
}

QTcpServer *peer_listener() {
    static QTcpServer *server = [] {
        auto *s = new QTcpServer;
        check(s->listen(QHostAddress::LocalHost, 0));
        return s;
    }();
    return server;
}

bool framed_by_close(const HttpConnection::Reply &reply, bool head) {
    if (head || reply.status == 204 || reply.status == 304)
        return false;
    for (const auto &header : reply.headers) {
        const QByteArray name = header.first.toLower();
        if (name == "content-length" ||
            (name == "transfer-encoding" && header.second.toLower().contains("chunked")))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    application();
    QTcpServer *server = peer_listener();
    // A connection an earlier input's client gave up on before it was
    // taken is not this input's peer.
    while (QTcpSocket *stale = server->nextPendingConnection())
        delete stale;
    static const QByteArray methods[] = {"GET", "HEAD", "POST"};
    const QByteArray method = methods[(data[0] & 3) % 3];
    enum class Ending { Close, Reset, Silent };
    // Silence costs a deadline's wait: kept rare.
    const int end_bits = (data[0] >> 2) & 7;
    const Ending ending = end_bits == 7 ? Ending::Silent : end_bits & 1 ? Ending::Reset : Ending::Close;
    const qint64 limit = (data[1] & 1) ? qint64(data[1]) * 8 : -1;

    HttpConnection connection;
    connection.set_endpoint(HttpEndpoint{false, QStringLiteral("127.0.0.1"), server->serverPort()});
    connection.set_body_size_limit(limit);
    int finished = 0;
    HttpConnection::Failure failure = HttpConnection::Failure::None;
    HttpConnection::Reply reply;
    QObject::connect(&connection, &HttpConnection::finished, &connection,
                     [&](HttpConnection::Failure f, const HttpConnection::Reply &r) {
                         ++finished;
                         failure = f;
                         reply = r;
                     });
    HttpConnection::Request request{method, "/fuzz", {}, method == "POST" ? "{}" : ""};
    // A silent peer is ended by the deadline; keep it short.
    check(connection.start(request, QDeadlineTimer(ending == Ending::Silent ? 20 : 3000)));

    QElapsedTimer bound;
    bound.start();
    while (!server->hasPendingConnections() && finished == 0 && !bound.hasExpired(3000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QTcpSocket *peer = server->nextPendingConnection();
    if (!peer) {
        // A deadline short enough to pass before the connection was made.
        check(finished == 1 && failure == HttpConnection::Failure::Timeout);
        return 0;
    }
    const qsizetype request_size = HttpConnection::serialize(
        request, HttpEndpoint{false, QStringLiteral("127.0.0.1"), server->serverPort()}).size();
    QByteArray received;
    while (received.size() < request_size && !bound.hasExpired(3000) && finished == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        received += peer->readAll();
    }

    qint64 sent = 0;
    size_t at = 2;
    while (at < size && finished == 0 && peer->state() == QAbstractSocket::ConnectedState) {
        const size_t piece = std::min<size_t>(size_t(data[at] % 64) + 1, size - at - 1);
        at += 1;
        if (piece == 0)
            break;
        peer->write(reinterpret_cast<const char *>(data + at), qint64(piece));
        peer->flush();
        sent += qint64(piece);
        at += piece;
        // Let the client read this piece on its own before the next.
        QCoreApplication::processEvents();
    }
    if (ending == Ending::Reset && peer->state() == QAbstractSocket::ConnectedState) {
        peer->flush();
        const linger hard{1, 0};
        ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        peer->abort();
    } else if (ending == Ending::Close) {
        peer->disconnectFromHost();
    }
    while (finished == 0 && !bound.hasExpired(5000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    check(finished == 1);
    // Nothing more comes for the same exchange.
    QCoreApplication::processEvents();
    check(finished == 1);

    if (failure == HttpConnection::Failure::None) {
        check(reply.status >= 100 && reply.status <= 999);
        check(reply.body.size() <= sent);
        if (limit >= 0)
            check(reply.body.size() <= limit);
        if (method == "HEAD" || reply.status == 204 || reply.status == 304)
            check(reply.body.isEmpty());
        if (ending == Ending::Reset)
            check(!framed_by_close(reply, method == "HEAD"));
    }
    connection.close();
    delete peer;
    return 0;
}
