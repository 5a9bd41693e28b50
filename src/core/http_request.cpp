/*
 * Runs one HTTP exchange at a time over a fresh HttpConnection. The request is checked and built
 * first, and bad input is refused by return value before a connection exists. Once started, the
 * connection calls back with the head, then with each body piece, and these handlers fill a
 * Transfer that holds the inflater, the file or the in-memory body. When the connection reports
 * its end, the Transfer is taken over, checked and turned into one completion signal. A non-null
 * connection pointer is what marks the object busy, so it is cleared before that signal goes out.
 */
#include "core/http_request.h"

#include "core/gzip_inflater.h"
#include "core/http_connection.h"

#include "core/net_module.h"

#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

QByteArray method_name(HttpRequest::Method method) {
    switch (method) {
    case HttpRequest::Method::GET: return "GET";
    case HttpRequest::Method::POST: return "POST";
    case HttpRequest::Method::PUT: return "PUT";
    case HttpRequest::Method::DELETE_: return "DELETE";
    case HttpRequest::Method::HEAD: return "HEAD";
    }
    return "GET";
}

// Only ASCII letters, digits and the listed marks pass, so a name with a space or a non-ASCII byte
// is refused.
bool is_token_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Framing and the connection itself are this class's business: a caller's
// own value for them could make the service read the request differently.
bool is_reserved(const QByteArray &name) {
    static constexpr const char *RESERVED[] = {"host", "content-length", "transfer-encoding",
                                               "connection"};
    for (const char *r : RESERVED) {
        if (name.compare(r, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// "Name: value" lines; false for anything that could break the request
// apart (no name, a bad name, a line break or NUL inside).
bool parse_headers(const QStringList &lines, HttpConnection::Headers &out) {
    for (const QString &line : lines) {
        const QByteArray bytes = line.toUtf8();
        const qsizetype colon = bytes.indexOf(':');
        // Covers both a line without a colon (-1) and one that starts with it (0).
        if (colon <= 0) {
            return false;
        }
        // Trimming comes before the checks, so a line break at the end of a value is cut off and
        // accepted, while one in the middle makes the whole list fail.
        const QByteArray name = bytes.left(colon).trimmed();
        const QByteArray value = bytes.mid(colon + 1).trimmed();
        if (name.isEmpty() || !std::all_of(name.begin(), name.end(), is_token_char)) {
            return false;
        }
        if (value.contains('\r') || value.contains('\n') || value.contains('\0')) {
            return false;
        }
        // A reserved name is left out without an error; the other lines still go out.
        if (!is_reserved(name)) {
            out.emplaceBack(name, value);
        }
    }
    return true;
}

bool has_header(const HttpConnection::Headers &headers, const char *name) {
    return std::any_of(headers.begin(), headers.end(), [name](const auto &h) {
        return h.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

bool is_gzip(const HttpConnection::Headers &headers) {
    for (const auto &h : headers) {
        if (h.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0) {
            const QByteArray v = h.second.trimmed().toLower();
            // The first Content-Encoding header decides. A list such as "gzip, br" matches neither
            // name, so that body is passed on as it came.
            return v == "gzip" || v == "x-gzip";
        }
    }
    return false;
}

int result_of(HttpConnection::Failure failure) {
    using F = HttpConnection::Failure;
    switch (failure) {
    case F::None: return HttpRequest::RESULT_SUCCESS;
    case F::CantResolve: return HttpRequest::RESULT_CANT_RESOLVE;
    case F::CantConnect: return HttpRequest::RESULT_CANT_CONNECT;
    case F::TlsHandshake: return HttpRequest::RESULT_TLS_HANDSHAKE_ERROR;
    case F::Connection: return HttpRequest::RESULT_CONNECTION_ERROR;
    case F::NoResponse: return HttpRequest::RESULT_NO_RESPONSE;
    case F::Timeout: return HttpRequest::RESULT_TIMEOUT;
    case F::BodyTooLarge: return HttpRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED;
    // on_finished reads the Transfer's stop_result for this case instead, since only the handler
    // knows why it stopped.
    case F::Stopped: return HttpRequest::RESULT_CONNECTION_ERROR;
    }
    return HttpRequest::RESULT_CONNECTION_ERROR;
}

}  // namespace

// What one exchange builds up as its reply comes in: the inflater when the
// body is gzip, and the file when it goes to disk.
struct HttpRequest::Transfer {
    // Null means the body is taken as plain bytes.
    std::unique_ptr<GzipInflater> inflater;
    // Writes go to a temporary file, and the target path is touched only by commit(); destroying
    // it uncommitted discards the data.
    std::unique_ptr<QSaveFile> file;
    QByteArray body;
    // Counted after inflating, so the limit applies to what the caller receives, not to what
    // crossed the wire.
    qint64 delivered = 0;
    int stop_result = RESULT_SUCCESS;  // why a stream handler stopped the exchange
    bool head_request = false;         // the reply has no body, whatever it announces
};

HttpRequest::HttpRequest(QObject *parent) : QObject(parent) {}

// Defined here because deleting the Transfer needs its complete type. A connection still running
// is a child object and goes with this one.
HttpRequest::~HttpRequest() = default;

bool HttpRequest::is_busy() const { return connection_ != nullptr; }

HttpRequest::Error HttpRequest::request(const QString &url, const QStringList &headers, Method method,
                                        const QByteArray &body) {
    if (is_busy()) {
        return ERR_BUSY;
    }
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return ERR_INVALID_PARAMETER;
    }
    HttpEndpoint endpoint;
    endpoint.tls = scheme == QLatin1String("https");
    endpoint.host = address.host();
    // The default applies only when the URL names no port; an explicit port 0 is refused below.
    const int port = address.port(endpoint.tls ? 443 : 80);
    if (port <= 0 || port > 65535) {
        return ERR_INVALID_PARAMETER;
    }
    endpoint.port = quint16(port);
    // Without the sockets' module (or TLS for an https address) nothing can
    // go out; the module said why once.
    NetModule *net = net_module::get();
    if (!net || (endpoint.tls && !net->tls_available())) {
        return ERR_CANT_CONNECT;
    }

    HttpConnection::Request out;
    out.method = method_name(method);
    out.target = address.path(QUrl::FullyEncoded).toLatin1();
    if (out.target.isEmpty()) {
        out.target = "/";
    }
    if (address.hasQuery()) {
        out.target += '?' + address.query(QUrl::FullyEncoded).toLatin1();
    }
    if (!parse_headers(headers, out.headers)) {
        return ERR_INVALID_PARAMETER;
    }
    // An Accept-Encoding from the caller is kept as it is, but on_head still inflates a gzip reply
    // as long as accept_gzip_ is set.
    if (accept_gzip_ && !has_header(out.headers, "Accept-Encoding")) {
        out.headers.emplaceBack("Accept-Encoding", "gzip");
    }
    // One request per connection: it can never be resent on a kept-alive
    // connection the service has meanwhile dropped.
    out.headers.emplaceBack("Connection", "close");
    out.body = body;

    // Must exist before the connection starts, because the stream handlers dereference it without
    // a check.
    transfer_ = std::make_unique<Transfer>();
    transfer_->head_request = method == Method::HEAD;
    connection_ = new HttpConnection(this);
    connection_->set_endpoint(endpoint, tls_ ? tls_->trusted_cas : QList<QByteArray>());
    connection_->set_stream_handlers(
        [this](const HttpConnection::Reply &head) { return on_head(head.status, head.headers); },
        [this](const QByteArray &piece) { return on_body(piece); });
    connect(connection_, &HttpConnection::finished, this,
            [this](HttpConnection::Failure failure, const HttpConnection::Reply &reply) {
                on_finished(int(failure), reply.status, reply.headers);
            });
    // Seconds become whole milliseconds, 2.5 giving 2500; zero or less means no deadline. A tiny
    // value such as 0.0005 becomes 0 ms, which start() accepts and reports as a timeout through
    // the signal.
    const QDeadlineTimer deadline =
        timeout_ > 0.0 ? QDeadlineTimer(qint64(timeout_ * 1000.0), Qt::PreciseTimer)
                       : QDeadlineTimer(QDeadlineTimer::Forever);
    // A refusal here is immediate; failures to resolve or connect arrive later through
    // request_completed, after OK was returned.
    if (!connection_->start(out, deadline)) {
        drop_connection();
        return ERR_CANT_CONNECT;
    }
    return OK;
}

// Emits nothing: closing also invalidates a completion that is already queued.
void HttpRequest::cancel_request() { drop_connection(); }

// A configured limit always wins. Without one, a download is unlimited (negative result), while a
// body kept in memory is held to MAX_MEMORY_BODY_BYTES.
qint64 HttpRequest::body_limit() const {
    if (body_size_limit_ >= 0 || !download_file_.isEmpty()) {
        return body_size_limit_;
    }
    return MAX_MEMORY_BODY_BYTES;
}

bool HttpRequest::on_head(int status, const RawHeaders &headers) {
    Transfer &t = *transfer_;
    // With gzip, Content-Length gives the compressed size, so it is not compared here; the
    // inflater enforces the limit on its output.
    if (accept_gzip_ && is_gzip(headers)) {
        t.inflater = std::make_unique<GzipInflater>(body_limit());
    } else if (const qint64 limit = body_limit();
               limit >= 0 && !t.head_request && status != 204 && status != 304) {
        // A plain body announced beyond the limit fails now, not once its
        // bytes have come (or the deadline has passed waiting for them).
        for (const auto &h : headers) {
            // toLongLong sets ok before the last operand reads it, so a malformed length is
            // ignored. With a limit of 1000, "1001" stops the exchange and "1000" passes.
            bool ok = false;
            if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0 &&
                h.second.trimmed().toLongLong(&ok) > limit && ok) {
                t.stop_result = RESULT_BODY_SIZE_LIMIT_EXCEEDED;
                return false;
            }
        }
    }
    // Opened at the head, whatever the status, so a successful reply without a body still leaves
    // an empty file.
    if (!download_file_.isEmpty()) {
        t.file = std::make_unique<QSaveFile>(download_file_);
        if (!t.file->open(QIODevice::WriteOnly)) {
            t.stop_result = RESULT_DOWNLOAD_FILE_CANT_OPEN;
            return false;
        }
    }
    return true;
}

bool HttpRequest::on_body(const QByteArray &piece) {
    Transfer &t = *transfer_;
    QByteArray plain;
    if (t.inflater) {
        switch (t.inflater->feed(piece, plain)) {
        case GzipInflater::Status::Ok: break;
        case GzipInflater::Status::Broken:
            t.stop_result = RESULT_BODY_DECOMPRESSION_FAILED;
            return false;
        case GzipInflater::Status::TooLarge:
            t.stop_result = RESULT_BODY_SIZE_LIMIT_EXCEEDED;
            return false;
        }
    } else {
        plain = piece;
    }
    return take_plain(plain);
}

bool HttpRequest::take_plain(const QByteArray &plain) {
    Transfer &t = *transfer_;
    t.delivered += plain.size();
    // Checked before storing, so the piece that crosses the limit is never written or appended.
    if (const qint64 limit = body_limit(); limit >= 0 && t.delivered > limit) {
        t.stop_result = RESULT_BODY_SIZE_LIMIT_EXCEEDED;
        return false;
    }
    if (t.file) {
        if (!plain.isEmpty() && t.file->write(plain) != plain.size()) {
            t.stop_result = RESULT_DOWNLOAD_FILE_WRITE_ERROR;
            return false;
        }
    } else {
        t.body += plain;
    }
    return true;
}

void HttpRequest::on_finished(int failure_code, int status, const RawHeaders &headers) {
    const auto failure = HttpConnection::Failure(failure_code);
    // Taken out first, because drop_connection() resets transfer_. Dropping the connection before
    // the signal lets a completion handler start the next request at once.
    std::unique_ptr<Transfer> t = std::move(transfer_);
    drop_connection();
    if (!t) {
        return;
    }

    int result = failure == HttpConnection::Failure::Stopped ? t->stop_result : result_of(failure);
    // A reply can be whole by its HTTP framing and still end inside a gzip member; that counts as
    // a failure.
    if (result == RESULT_SUCCESS && t->inflater && !t->inflater->finish()) {
        result = RESULT_BODY_DECOMPRESSION_FAILED;
    }
    // Commits last, once everything else has succeeded, so a failed transfer leaves an existing
    // file at the target path as it was.
    if (result == RESULT_SUCCESS && t->file && !t->file->commit()) {
        result = RESULT_DOWNLOAD_FILE_WRITE_ERROR;
    }
    if (result != RESULT_SUCCESS) {
        if (t->file) {
            t->file->cancelWriting();
        }
        // A failure carries nothing of a partial reply, so that no caller can
        // mistake a cut-off body for the service's answer.
        finish(result, 0, {}, {});
        return;
    }
    QStringList header_lines;
    header_lines.reserve(headers.size());
    for (const auto &h : headers) {
        header_lines.append(QString::fromLatin1(h.first) + QStringLiteral(": ") +
                            QString::fromUtf8(h.second));
    }
    finish(result, status, header_lines, t->file ? QByteArray() : t->body);
}

void HttpRequest::finish(int result, int status, const QStringList &headers, const QByteArray &body) {
    // Nothing may touch this object after the emit, since a handler may have deleted it.
    emit request_completed(result, status, headers, body);
}

void HttpRequest::drop_connection() {
    transfer_.reset();
    if (!connection_) {
        return;
    }
    // Clearing the pointer first makes is_busy() false, and disconnecting before close() keeps any
    // late signal from reaching this object.
    HttpConnection *connection = std::exchange(connection_, nullptr);
    connection->disconnect(this);
    connection->close();
    // This may run inside the connection's own signal; it goes once that
    // returns, and no longer as a child, so deleting this request in a
    // completion handler is safe.
    connection->setParent(nullptr);
    connection->deleteLater();
}
