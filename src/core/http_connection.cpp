#include "core/http_connection.h"

#include <QUrl>

#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#ifdef __linux__
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

QByteArray HttpEndpoint::host_header() const {
    QByteArray name = host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']'
                                                      : QUrl::toAce(host);
    if (name.isEmpty()) {
        name = host.toUtf8();
    }
    const quint16 scheme_port = tls ? 443 : 80;
    if (port != scheme_port) {
        name += ':' + QByteArray::number(port);
    }
    return name;
}

HttpConnection::HttpConnection(QObject *parent) : QObject(parent) {
    deadline_timer_.setSingleShot(true);
    deadline_timer_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_timer_, &QTimer::timeout, this, &HttpConnection::on_deadline_timer);
}

HttpConnection::~HttpConnection() { close(); }

void HttpConnection::set_endpoint(const HttpEndpoint &endpoint, const QList<QByteArray> &trusted_cas) {
    if (endpoint == endpoint_ && trusted_cas == trusted_cas_) {
        return;
    }
    endpoint_ = endpoint;
    host_header_ = endpoint.host_header();
    trusted_cas_ = trusted_cas;
    if (busy_) {
        reusable_ = false;  // the socket in use goes elsewhere: never reuse it
    } else {
        drop_socket();
    }
}

void HttpConnection::set_stream_handlers(HeadHandler head, BodyHandler body) {
    head_handler_ = std::move(head);
    body_handler_ = std::move(body);
}

bool HttpConnection::is_open() const { return !busy_ && can_reuse(); }

bool HttpConnection::can_reuse() const {
    return phase_ == Phase::Idle && stream_ && reusable_ && stream_->is_ready();
}

QByteArray HttpConnection::serialize(const Request &request, const HttpEndpoint &endpoint) {
    QByteArray out;
    serialize_into(out, request, endpoint.host_header());
    return out;
}

void HttpConnection::serialize_into(QByteArray &out, const Request &request, const QByteArray &host_header) {
    // A body-carrying method says how long its body is, even when it is
    // empty, or the service could not tell where the next request starts.
    const bool carries_body = request.method == "POST" || request.method == "PUT" ||
                              request.method == "PATCH";
    char digits[24];
    qsizetype digit_count = 0;
    if (carries_body || !request.body.isEmpty()) {
        digit_count = std::to_chars(digits, digits + sizeof digits, request.body.size()).ptr - digits;
    }
    static constexpr QByteArrayView version(" HTTP/1.1\r\nHost: ");
    static constexpr QByteArrayView line_end("\r\n");
    static constexpr QByteArrayView separator(": ");
    static constexpr QByteArrayView length_name("Content-Length: ");

    // Sized exactly and written in place: a move goes out every few hundred
    // microseconds, and the buffer keeps its room from one to the next.
    qsizetype size = request.method.size() + 1 + request.target.size() + version.size() + host_header.size() +
                     line_end.size();
    for (const auto &h : request.headers) {
        size += h.first.size() + separator.size() + h.second.size() + line_end.size();
    }
    if (digit_count > 0) {
        size += length_name.size() + digit_count + line_end.size();
    }
    size += line_end.size() + request.body.size();
    out.resize(size);
    char *w = out.data();
    const auto put = [&w](QByteArrayView bytes) {
        if (!bytes.isEmpty()) {  // an empty body has no bytes to copy from
            std::memcpy(w, bytes.data(), size_t(bytes.size()));
            w += bytes.size();
        }
    };
    put(request.method);
    *w++ = ' ';
    put(request.target);
    put(version);
    put(host_header);
    put(line_end);
    for (const auto &h : request.headers) {
        put(h.first);
        put(separator);
        put(h.second);
        put(line_end);
    }
    if (digit_count > 0) {
        put(length_name);
        put(QByteArrayView(digits, digit_count));
        put(line_end);
    }
    put(line_end);
    put(request.body);
}

bool HttpConnection::start(const Request &request, QDeadlineTimer deadline) {
    if (busy_ || !endpoint_.is_valid()) {
        return false;
    }
    busy_ = true;
    finishing_ = false;
    error_text_.clear();
    reply_ = Reply();
    body_bytes_ = 0;
    head_delivered_ = false;
    broken_ = false;
    parser_.reset(request.method == "HEAD");
    serialize_into(outgoing_, request, host_header_);

    deadline_ = deadline;
    if (!deadline.isForever()) {
        if (deadline.hasExpired()) {
            complete(Failure::Timeout, QStringLiteral("deadline passed before the start"));
            return true;
        }
        arm_deadline();
    }
    if (can_reuse()) {
        phase_ = Phase::Receiving;
        send_outgoing();
    } else {
        open_socket();
    }
    return true;
}

void HttpConnection::close() {
    ++generation_;
    busy_ = false;
    finishing_ = false;
    deadline_timer_.stop();
    timer_due_ = QDeadlineTimer(QDeadlineTimer::Forever);
    drop_socket();
}

void HttpConnection::arm_deadline() {
    if (deadline_timer_.isActive() && timer_due_.deadlineNSecs() <= deadline_.deadlineNSecs()) {
        return;  // it fires first and looks again then
    }
    timer_due_ = deadline_;
    deadline_timer_.start(int(qMin<qint64>(deadline_.remainingTime(), std::numeric_limits<int>::max())));
}

void HttpConnection::on_deadline_timer() {
    timer_due_ = QDeadlineTimer(QDeadlineTimer::Forever);
    if (!busy_ || finishing_ || deadline_.isForever()) {
        return;
    }
    if (deadline_.hasExpired()) {
        complete(Failure::Timeout, QStringLiteral("deadline passed"));
    } else {
        arm_deadline();  // armed for an earlier exchange: this one has time left
    }
}

void HttpConnection::open_socket() {
    drop_socket();
    tcp_connected_ = false;
    phase_ = Phase::Connecting;
    NetModule *net = net_module::get();
    if (!net) {
        complete(Failure::CantConnect, QStringLiteral("no network module"));
        return;
    }
    if (endpoint_.tls && !net->tls_available()) {
        complete(Failure::TlsHandshake, QStringLiteral("TLS is not available"));
        return;
    }
    stream_ = net->create_stream(*this);
    // The stream verifies the server, against exactly these CAs when there
    // are any; a certificate fault is never waved through, so the handshake
    // fails.
    stream_->connect_to(StreamTarget{endpoint_.tls, endpoint_.host, endpoint_.port, TlsClientOptions{trusted_cas_}});
}

void HttpConnection::drop_socket() {
    phase_ = Phase::Closed;
    reusable_ = false;
    unwatch_socket();
    // Safe inside one of the stream's own events: it lets its socket go
    // later.
    stream_.reset();
}

void HttpConnection::stream_connected() {
    if (phase_ != Phase::Connecting || !stream_) {
        return;
    }
    tcp_connected_ = true;
    if (watch_fd_ < 0) {
        watch_socket();
    }
}

void HttpConnection::stream_ready() {
    if (phase_ != Phase::Connecting || !stream_) {
        return;
    }
    tcp_connected_ = true;
    if (watch_fd_ < 0) {
        watch_socket();
    }
    phase_ = Phase::Receiving;
    send_outgoing();
}

void HttpConnection::send_outgoing() {
    // Out now rather than on the next turn of the event loop: the socket
    // would only queue the bytes (and the TLS socket their encryption).
    // Pushing them out may fail the stream at once, and its error may drop
    // it, so nothing here looks at the stream after a send that went.
    const bool all = stream_->send(outgoing_);
    outgoing_.resize(0);  // keeps its room for the next request
    if (!all) {
        complete(Failure::Connection, QStringLiteral("send refused: ") + stream_->error_text());
    }
}

void HttpConnection::stream_readable() {
    if (!stream_) {
        return;
    }
    if (phase_ == Phase::Idle) {
        // Bytes nobody asked for: the connection is out of step and cannot
        // be trusted with another request.
        drop_socket();
        return;
    }
    if (phase_ == Phase::Receiving && !finishing_) {
        consume(stream_->read_all());
    }
}

void HttpConnection::consume(const QByteArray &data) {
    if (data.isEmpty()) {
        return;
    }
    const qsizetype taken = parser_.feed(data);
    if (!deliver()) {
        return;
    }
    if (parser_.failed()) {
        complete(Failure::Connection, QString::fromLatin1(parser_.error()));
    } else if (parser_.complete()) {
        reusable_ = !broken_ && parser_.keep_alive() && taken == data.size() && stream_ &&
                    stream_->bytes_to_write() == 0 && stream_->bytes_available() == 0;
        complete(Failure::None);
    }
}

bool HttpConnection::deliver() {
    if (!parser_.headers_complete()) {
        return true;
    }
    if (!head_delivered_) {
        head_delivered_ = true;
        reply_.status = parser_.status();
        reply_.headers = parser_.headers();
        if (body_size_limit_ >= 0 && parser_.content_length() > body_size_limit_) {
            complete(Failure::BodyTooLarge, QStringLiteral("announced body too large"));
            return false;
        }
        if (head_handler_ && !head_handler_(reply_)) {
            complete(Failure::Stopped);
            return false;
        }
    }
    const QByteArray piece = parser_.take_body();
    if (piece.isEmpty()) {
        return true;
    }
    body_bytes_ += piece.size();
    if (body_size_limit_ >= 0 && body_bytes_ > body_size_limit_) {
        complete(Failure::BodyTooLarge, QStringLiteral("body too large"));
        return false;
    }
    if (body_handler_) {
        if (!body_handler_(piece)) {
            complete(Failure::Stopped);
            return false;
        }
    } else {
        reply_.body += piece;
    }
    return true;
}

void HttpConnection::stream_error(ByteStream::Error error) {
    if (!stream_) {
        return;
    }
    switch (phase_) {
    case Phase::Connecting: {
        Failure failure = Failure::CantConnect;
        if (error == ByteStream::Error::HostNotFound) {
            failure = Failure::CantResolve;
        } else if (endpoint_.tls && (tcp_connected_ || error == ByteStream::Error::TlsHandshake)) {
            failure = Failure::TlsHandshake;
        }
        complete(failure, stream_->error_text());
        break;
    }
    case Phase::Receiving:
        if (error == ByteStream::Error::RemoteClosed) {
            on_peer_closed();
        } else {
            // A reset: what arrived before it still counts if it makes a
            // whole reply by its framing; a body that runs to the close
            // cannot be told complete after a reset, so it fails.
            const QString why = stream_->error_text();
            broken_ = true;
            consume(stream_->read_all());
            complete(parser_.started() ? Failure::Connection : Failure::NoResponse, why);
        }
        break;
    case Phase::Idle:
    case Phase::Closed:
        drop_socket();
        break;
    }
}

void HttpConnection::stream_closed() {
    if (!stream_) {
        return;
    }
    switch (phase_) {
    case Phase::Connecting:
        complete(endpoint_.tls && tcp_connected_ ? Failure::TlsHandshake : Failure::CantConnect,
                 QStringLiteral("closed while connecting"));
        break;
    case Phase::Receiving:
        on_peer_closed();
        break;
    case Phase::Idle:
    case Phase::Closed:
        drop_socket();
        break;
    }
}

void HttpConnection::on_peer_closed() {
    if (finishing_ || !stream_) {
        return;
    }
    broken_ = true;
    // The socket layer reports a reset as a close; only an orderly close
    // may end a body that runs to the end of the connection.
    const bool reset = peer_reset();
    consume(stream_->read_all());
    if (finishing_) {
        return;
    }
    if (reset) {
        complete(parser_.started() ? Failure::Connection : Failure::NoResponse,
                 QStringLiteral("connection reset by the service"));
        return;
    }
    parser_.finish();
    if (!deliver()) {
        return;
    }
    if (parser_.complete()) {
        complete(Failure::None);
    } else {
        complete(parser_.started() ? Failure::Connection : Failure::NoResponse,
                 QStringLiteral("closed by the service: ") + QString::fromLatin1(parser_.error()));
    }
}

void HttpConnection::complete(Failure failure, const QString &why) {
    if (!busy_ || finishing_) {
        return;
    }
    finishing_ = true;
    deadline_ = QDeadlineTimer(QDeadlineTimer::Forever);
    error_text_ = why;
    if (failure == Failure::None && reusable_) {
        phase_ = Phase::Idle;
    } else {
        drop_socket();
    }
    Reply reply = std::move(reply_);
    reply_ = Reply();
    // Delivered from the event loop, never from inside a socket signal or
    // `start`, so the receiver may delete this connection in its slot.
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, failure, reply = std::move(reply)] {
            if (generation != generation_) {
                return;
            }
            busy_ = false;
            finishing_ = false;
            emit finished(failure, reply);
        },
        Qt::QueuedConnection);
}

void HttpConnection::watch_socket() {
    unwatch_socket();
#ifdef __linux__
    if (stream_ && stream_->descriptor() >= 0) {
        watch_fd_ = ::fcntl(int(stream_->descriptor()), F_DUPFD_CLOEXEC, 0);
    }
#endif
}

void HttpConnection::unwatch_socket() {
#ifdef __linux__
    if (watch_fd_ >= 0) {
        ::close(watch_fd_);
    }
#endif
    watch_fd_ = -1;
}

bool HttpConnection::peer_reset() const {
#ifdef __linux__
    if (watch_fd_ < 0) {
        return false;
    }
    // After an orderly end of stream our side is still open (CLOSE_WAIT);
    // after a reset the connection is gone (CLOSE).
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(watch_fd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
        return false;
    }
    return info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
}
