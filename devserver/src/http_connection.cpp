#include "http_connection.h"

#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

namespace devserver {

namespace {

constexpr qint64 READ_CHUNK = 64 * 1024;

HttpConnection *owner(http_parser *parser) { return static_cast<HttpConnection *>(parser->data); }

}  // namespace

QByteArray http_reason_phrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

HttpConnection::HttpConnection(QTcpSocket *socket, Handler handler, const HttpLimits &limits,
                               QObject *parent, const HttpHandoff *handoff)
    : QObject(parent), socket_(socket), handler_(std::move(handler)), limits_(limits),
      peer_(socket->peerAddress()), handoff_(handoff) {
    socket_->setParent(this);
    // Bytes a peer sends are left in the system's buffers once this much
    // waits unparsed, so a peer that outruns the service is slowed down by
    // TCP instead of growing the service's memory.
    socket_->setReadBufferSize(limits_.read_buffer_bytes);
    http_parser_init(&parser_, HTTP_REQUEST);
    parser_.data = this;
    http_parser_settings_init(&settings_);
    settings_.on_message_begin = &HttpConnection::on_message_begin;
    settings_.on_url = &HttpConnection::on_url;
    settings_.on_header_field = &HttpConnection::on_header_field;
    settings_.on_header_value = &HttpConnection::on_header_value;
    settings_.on_headers_complete = &HttpConnection::on_headers_complete;
    settings_.on_body = &HttpConnection::on_body;
    settings_.on_message_complete = &HttpConnection::on_message_complete;

    request_started_.start();
    idle_since_.start();

    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::read_available);
    // A peer that stops reading its replies is not fed more work: reading
    // resumes once the replies already queued have drained.
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        idle_since_.restart();
        if (socket_->bytesToWrite() < limits_.max_pending_output && socket_->bytesAvailable() > 0)
            read_available();
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        closing_ = true;
        emit closed();
    });
    if (socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::read_available, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::idle() const {
    return !in_message_ && !awaiting_handoff_ && !waiting_ && ready_.empty() &&
           socket_->bytesToWrite() == 0;
}

void HttpConnection::drop() {
    if (closing_)
        return;
    closing_ = true;
    ready_.clear();
    socket_->abort();
}

void HttpConnection::read_available() {
    if (reading_) {
        read_again_ = true;
        return;
    }
    reading_ = true;
    do {
        read_again_ = false;
        read_chunks();
    } while (read_again_ && !closing_);
    reading_ = false;
}

void HttpConnection::read_chunks() {
    while (!closing_ && !waiting_ && !stopped_ && socket_->bytesAvailable() > 0 &&
           socket_->bytesToWrite() < limits_.max_pending_output) {
        if (handoff_ && !in_message_ && ready_.empty() && try_handoff() != Handoff::NotMine)
            return;
        const QByteArray chunk = socket_->read(std::min(socket_->bytesAvailable(), READ_CHUNK));
        const size_t parsed = http_parser_execute(&parser_, &settings_, chunk.constData(),
                                                  static_cast<size_t>(chunk.size()));
        const auto error = HTTP_PARSER_ERRNO(&parser_);
        if (error == HPE_HEADER_OVERFLOW || refusal_ == 431)
            stop(431, "Request headers too large");
        else if (refusal_ == 413)
            stop(413, "Request body too large");
        else if (refusal_ == 417)
            stop(417, "Only 100-continue is expected");
        else if (refusal_ == 505)
            stop(505, "Only HTTP/1.0 and HTTP/1.1 are served");
        else if (error != HPE_OK)
            stop(400, "Malformed HTTP request");
        else if (parser_.upgrade || parsed != static_cast<size_t>(chunk.size()))
            // Protocol switches are not offered on this port: whatever
            // follows the upgrade request is not HTTP.
            stop(0, {});
        // What was complete before a fault is answered first.
        answer_ready_requests();
        send_continue_if_due();
    }
}

HttpConnection::Handoff HttpConnection::try_handoff() {
    const QByteArray start = "GET " + handoff_->path_prefix;
    const QByteArray head = socket_->peek(limits_.max_header_bytes + 4);
    const auto wait = [this] {
        // The head of a hand-over request gets the time of any request.
        if (!awaiting_handoff_)
            request_started_.restart();
        awaiting_handoff_ = true;
        return Handoff::Waiting;
    };
    if (head.size() < start.size())
        return start.startsWith(head) ? wait() : Handoff::NotMine;
    if (!head.startsWith(start)) {
        awaiting_handoff_ = false;
        return Handoff::NotMine;
    }
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > limits_.max_header_bytes) {
            fail(431, "Request headers too large");
            return Handoff::Done;
        }
        return wait();
    }
    awaiting_handoff_ = false;
    if (!handoff_->accepts(head.left(end + 4))) {
        socket_->read(end + 4);
        fail(404, "Not found");
        return Handoff::Done;
    }
    // From here on the socket is the new owner's: nothing of this
    // connection may touch it again.
    closing_ = true;
    QTcpSocket *socket = socket_;
    socket->disconnect(this);
    socket->setParent(nullptr);
    handoff_->take(socket);
    emit closed();
    return Handoff::Done;
}

void HttpConnection::stop(int status, const QByteArray &message) {
    stopped_ = true;
    stop_status_ = status;
    stop_message_ = message;
}

void HttpConnection::answer_ready_requests() {
    while (!ready_.empty() && !closing_ && !waiting_) {
        HttpRequestData request = std::move(ready_.front());
        ready_.pop_front();
        request.peer = peer_;
        answer_keep_alive_ = request.keep_alive && !request.upgrade;
        answer_headers_only_ = request.method == "HEAD";
        waiting_ = true;
        const quint64 ticket = ++ticket_;
        QPointer<HttpConnection> self(this);
        in_handler_ = true;
        handler_(request, [self, ticket](HttpResponseData response) {
            if (self)
                self->deliver(ticket, std::move(response));
        });
        in_handler_ = false;
    }
    if (!closing_ && !waiting_ && ready_.empty() && stopped_) {
        if (stop_status_ != 0)
            fail(stop_status_, stop_message_);
        else
            close_after_write();
    }
    // Written now rather than on the next turn of the event loop: a peer
    // that has sent its last request and shut its side down is answered
    // before the service sees the end of its input and closes the socket.
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->flush();
}

void HttpConnection::deliver(quint64 ticket, HttpResponseData response) {
    if (closing_ || !waiting_ || ticket != ticket_)
        return;
    waiting_ = false;
    write_response(response, answer_keep_alive_, answer_headers_only_);
    idle_since_.restart();
    if (!answer_keep_alive_)
        close_after_write();
    if (in_handler_)
        return;
    // Answered later, off the event loop: go on with what waited behind it.
    answer_ready_requests();
    send_continue_if_due();
    if (!closing_)
        read_available();
}

void HttpConnection::send_continue_if_due() {
    if (!continue_due_ || closing_ || waiting_ || !ready_.empty() || stopped_)
        return;
    continue_due_ = false;
    socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
    socket_->flush();
}

void HttpConnection::write_response(const HttpResponseData &response, bool keep_alive,
                                    bool headers_only) {
    QByteArray out;
    out.reserve(160 + response.body.size());
    out += "HTTP/1.1 ";
    out += QByteArray::number(response.status);
    out += ' ';
    out += http_reason_phrase(response.status);
    out += "\r\nContent-Type: ";
    out += response.content_type;
    out += "\r\nContent-Length: ";
    out += QByteArray::number(response.body.size());
    out += "\r\nCache-Control: no-store\r\nConnection: ";
    out += keep_alive ? "keep-alive" : "close";
    out += "\r\n\r\n";
    // The answer to a HEAD ends with its headers: a peer reads no body
    // after it, so one sent anyway would pass for the next answer.
    if (!headers_only)
        out += response.body;
    socket_->write(out);
}

void HttpConnection::fail(int status, const QByteArray &message) {
    if (closing_)
        return;
    HttpResponseData response;
    response.status = status;
    response.body = "{\"success\":false,\"message\":\"" + message + "\"}";
    write_response(response, false, false);
    close_after_write();
}

void HttpConnection::close_after_write() {
    if (closing_)
        return;
    closing_ = true;
    ready_.clear();
    // disconnectFromHost() sends what is queued before closing.
    socket_->disconnectFromHost();
}

void HttpConnection::check_timeout(bool crowded) {
    if (closing_ || waiting_)
        return;
    if (in_message_ || awaiting_handoff_) {
        if (request_started_.hasExpired(limits_.request_timeout_ms))
            fail(408, "Request timed out");
        return;
    }
    // Idle also covers a peer that leaves its answers unread: nothing it
    // sends is read meanwhile, and its output has stopped draining.
    if (idle_since_.hasExpired(crowded ? limits_.crowded_idle_timeout_ms : limits_.idle_timeout_ms)) {
        if (socket_->bytesToWrite() > 0)
            drop();
        else
            close_after_write();
    }
}

bool HttpConnection::store_pending_header() {
    // "Name : value" is read as "Name" by some servers and as another
    // header by others: a request that two readers may split differently
    // is refused.
    if (header_field_.contains(' ') || header_field_.contains('\t')) {
        refusal_ = 400;
        return false;
    }
    if (!header_field_.isEmpty()) {
        const QByteArray name = header_field_.toLower();
        auto existing = current_.headers.find(name);
        if (existing == current_.headers.end())
            current_.headers.insert(name, header_value_.trimmed());
        else
            *existing += ", " + header_value_.trimmed();
    }
    header_field_.clear();
    header_value_.clear();
    in_header_value_ = false;
    return true;
}

bool HttpConnection::count_header_bytes(size_t length) {
    header_bytes_ += static_cast<int>(length);
    if (header_bytes_ > limits_.max_header_bytes) {
        refusal_ = 431;
        return false;
    }
    return true;
}

int HttpConnection::on_message_begin(http_parser *parser) {
    HttpConnection *self = owner(parser);
    self->current_ = HttpRequestData{};
    self->header_field_.clear();
    self->header_value_.clear();
    self->in_header_value_ = false;
    self->header_bytes_ = 0;
    self->in_message_ = true;
    self->continue_due_ = false;
    self->request_started_.restart();
    return 0;
}

int HttpConnection::on_url(http_parser *parser, const char *at, size_t length) {
    HttpConnection *self = owner(parser);
    if (!self->count_header_bytes(length))
        return 1;
    self->current_.target.append(at, static_cast<qsizetype>(length));
    return 0;
}

int HttpConnection::on_header_field(http_parser *parser, const char *at, size_t length) {
    HttpConnection *self = owner(parser);
    if (!self->count_header_bytes(length))
        return 1;
    if (self->in_header_value_ && !self->store_pending_header())
        return 1;
    self->header_field_.append(at, static_cast<qsizetype>(length));
    return 0;
}

int HttpConnection::on_header_value(http_parser *parser, const char *at, size_t length) {
    HttpConnection *self = owner(parser);
    if (!self->count_header_bytes(length))
        return 1;
    self->in_header_value_ = true;
    self->header_value_.append(at, static_cast<qsizetype>(length));
    return 0;
}

int HttpConnection::on_headers_complete(http_parser *parser) {
    HttpConnection *self = owner(parser);
    if (!self->store_pending_header())
        return -1;
    if (parser->http_major != 1 || parser->http_minor > 1) {
        self->refusal_ = 505;
        return -1;
    }
    HttpRequestData &request = self->current_;
    request.method = http_method_str(static_cast<http_method>(parser->method));
    request.keep_alive = http_should_keep_alive(parser) != 0;
    request.upgrade = parser->upgrade != 0;
    const qsizetype question = request.target.indexOf('?');
    const QByteArray raw_path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    request.path = QUrl::fromPercentEncoding(raw_path);
    // A declared body beyond the limit is refused before it is read.
    if (parser->content_length != ULLONG_MAX &&
        parser->content_length > static_cast<uint64_t>(self->limits_.max_body_bytes)) {
        self->refusal_ = 413;
        return -1;
    }
    // A client that asks before sending its body is told to go on (once
    // the answers before it are out) rather than left to guess.
    const QByteArray expect = request.header("expect").toLower();
    if (!expect.isEmpty()) {
        if (expect != "100-continue") {
            self->refusal_ = 417;
            return -1;
        }
        const bool body_follows = (parser->flags & F_CHUNKED) ||
                                  (parser->content_length != ULLONG_MAX && parser->content_length > 0);
        self->continue_due_ = body_follows && parser->http_minor == 1;
    }
    return 0;
}

int HttpConnection::on_body(http_parser *parser, const char *at, size_t length) {
    HttpConnection *self = owner(parser);
    if (self->current_.body.size() + static_cast<qsizetype>(length) > self->limits_.max_body_bytes) {
        self->refusal_ = 413;
        return 1;
    }
    // The body is on its way: the client did not wait to be told.
    self->continue_due_ = false;
    self->current_.body.append(at, static_cast<qsizetype>(length));
    return 0;
}

int HttpConnection::on_message_complete(http_parser *parser) {
    HttpConnection *self = owner(parser);
    self->in_message_ = false;
    self->continue_due_ = false;
    self->ready_.push_back(std::move(self->current_));
    self->current_ = HttpRequestData{};
    return 0;
}

}  // namespace devserver
