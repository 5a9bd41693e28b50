/*
 * Sends JSON requests to the game service over one kept-open connection. `request` queues,
 * `start_next` moves the head of the queue into `current_`, and `run_exchange` checks it, fills
 * `out_` and hands it to the connection. The outcome arrives in `on_exchange_finished`, or through
 * `fail_soon` when nothing was sent. Both end in `finish_current`, which clears `current_` and
 * `busy_` before the completion runs and then starts the next request.
 */
#include "core/net_client.h"

#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// What may stand on the request line: visible ASCII, no spaces.
bool is_clean_path(const QString &path) {
    // An empty path fails at the leading slash, and "/a b" at its space, which would end the
    // target early on the request line.
    return path.startsWith(QLatin1Char('/')) &&
           std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// A header value must not be able to end its line.
bool is_clean_header_value(const QString &value) {
    // CR, LF and the other control characters below 0x20 fail, tab excepted. Characters above 0x7f
    // pass, as the token goes out in UTF-8.
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() == '\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7f);
    });
}

// isDigit alone also takes the digits of other scripts, and toUInt alone would take "+80" or
// blanks around a number.
bool all_digits(const QString &text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
}

// JSON out, the way QJsonDocument's compact form writes it. Gives up (false)
// on what it would not write byte for byte the same, and the caller then
// leaves the whole object to Qt; every text the client sends is ASCII.
class JsonWriter {
public:
    explicit JsonWriter(QByteArray &out) : out_(out) {}

    // Appends as it goes, so a false return leaves a half-written object in the buffer, which
    // `append_json` cuts away. `array` and `value` behave the same.
    bool object(const QJsonObject &o) {
        put('{');
        bool first = true;
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            if (!first) {
                put(',');
            }
            first = false;
            if (!string(it.key())) {
                return false;
            }
            put(':');
            if (!value(it.value())) {
                return false;
            }
        }
        put('}');
        return true;
    }

private:
    bool array(const QJsonArray &a) {
        put('[');
        bool first = true;
        for (const QJsonValue &v : a) {
            if (!first) {
                put(',');
            }
            first = false;
            if (!value(v)) {
                return false;
            }
        }
        put(']');
        return true;
    }

    bool value(const QJsonValue &v) {
        switch (v.type()) {
        case QJsonValue::Null:
            append("null");
            return true;
        case QJsonValue::Bool:
            if (v.toBool()) {
                append("true");
            } else {
                append("false");
            }
            return true;
        case QJsonValue::Double:
            return number(v);
        case QJsonValue::String:
            return string(v.toString());
        case QJsonValue::Array:
            return array(v.toArray());
        case QJsonValue::Object:
            return object(v.toObject());
        case QJsonValue::Undefined:
            break;
        }
        return false;
    }

    bool number(const QJsonValue &v) {
        // Qt keeps a whole number as an integer and writes it so; any other
        // number in its shortest round-trip form.
        if (v.toVariant().metaType().id() == QMetaType::LongLong) {
            // The longest 64-bit integer takes 20 characters with its sign, so to_chars cannot run
            // out of room.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, v.toInteger()).ptr;
            out_.append(digits, end - digits);
            return true;
        }
        const double d = v.toDouble();
        // JSON has no form for infinity or NaN.
        if (!qIsFinite(d)) {
            append("null");
        } else {
            out_.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
        }
        return true;
    }

    bool string(const QString &s) {
        // At most six bytes for a character ("\u001f") and the two quotes.
        const qsizetype at = out_.size();
        // Reserves the worst case once, writes through a raw pointer and trims at the end. The
        // three characters a"b reserve 3 * 6 + 2 = 20 bytes and keep 6: the outer quotes, a, b,
        // and a backslash with its quote.
        out_.resize(at + 6 * s.size() + 2);
        char *w = out_.data() + at;
        *w++ = '"';
        for (const QChar c : s) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                // Takes back this string only; what the enclosing object wrote before it is left
                // to `append_json`.
                out_.resize(at);
                return false;
            }
            if (u >= 0x20 && u != '"' && u != '\\') {
                *w++ = char(u);
                continue;
            }
            *w++ = '\\';
            switch (u) {
            case '"': *w++ = '"'; break;
            case '\\': *w++ = '\\'; break;
            case '\b': *w++ = 'b'; break;
            case '\f': *w++ = 'f'; break;
            case '\n': *w++ = 'n'; break;
            case '\r': *w++ = 'r'; break;
            case '\t': *w++ = 't'; break;
            // Control characters without a short form. For 0x1f, u >> 4 gives 1 and u & 0xf gives
            // f; the first two digits are 0, as u is below 0x20 here.
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                *w++ = 'u';
                *w++ = '0';
                *w++ = '0';
                *w++ = hex[u >> 4];
                *w++ = hex[u & 0xf];
            }
            }
        }
        *w++ = '"';
        out_.resize(w - out_.constData());
        return true;
    }

    void put(char c) { out_.append(c); }
    // N counts the literal's closing zero, which must stay out of the text: "null" has N = 5 and
    // adds 4 bytes.
    template <qsizetype N>
    void append(const char (&text)[N]) { out_.append(text, N - 1); }

    QByteArray &out_;
};

}  // namespace

// `out` may already hold bytes, and they are kept: after a failed write it is cut back to its old
// length, and Qt writes the whole object from there.
void NetClient::append_json(const QJsonObject &object, QByteArray &out) {
    const qsizetype at = out.size();
    if (!JsonWriter(out).object(object)) {
        out.resize(at);
        out.append(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
}

NetClient::NetClient(Config &config, GlobalSession &session, QObject *parent)
    : QObject(parent), config_(config), session_(session), connection_(new HttpConnection(this)) {
    connection_->set_body_size_limit(MAX_BODY_BYTES);
    connection_->set_keep_reply_headers(false);  // the status and the JSON body are all it reads
    // Once `start` has accepted a request, only this signal moves the queue on.
    connect(connection_, &HttpConnection::finished, this, &NetClient::on_exchange_finished);
}

// The connection is a child: it goes with the channel, and the completions
// still queued go with it uncalled.
NetClient::~NetClient() = default;

// The `network` key sets this result apart from `not_json_failure`, where a reply did come but its
// body was no JSON object.
QJsonObject NetClient::network_failure() {
    return {{QStringLiteral("success"), false},
            {QStringLiteral("message"), QStringLiteral("Connection error")},
            {QStringLiteral("network"), true}};
}

QJsonObject NetClient::not_json_failure(int status) {
    return {{QStringLiteral("success"), false},
            {QStringLiteral("message"), QStringLiteral("Connection error (%1)").arg(status)}};
}

bool NetClient::is_connected() const { return connection_->is_open(); }

// Read when an exchange starts, so one under way keeps the deadline already worked out for it.
void NetClient::set_budgets(double fresh_seconds, double reused_seconds) {
    fresh_budget_ = fresh_seconds;
    reused_budget_ = reused_seconds;
}

// Peels the address from the left: scheme, one trailing slash, then host and port. After an https
// scheme, "game:8443/" gives host "game" and port 8443.
std::optional<HttpEndpoint> NetClient::parse_base_url(const QString &base_url) {
    HttpEndpoint endpoint;
    QString rest;
    if (base_url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        endpoint.tls = true;
        rest = base_url.mid(8);
    } else if (base_url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        rest = base_url.mid(7);
    } else {
        return std::nullopt;
    }
    if (rest.endsWith(QLatin1Char('/'))) {
        // Only one slash goes; a second one is caught by the check below.
        rest.chop(1);
    }
    // A path, query, fragment or user name refuses the whole address instead of being dropped
    // silently.
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#'), QLatin1Char('@')}) {
        if (rest.contains(c)) {
            return std::nullopt;
        }
    }
    QString port_text;
    if (rest.startsWith(QLatin1Char('['))) {  // an IPv6 literal
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        // The host loses its brackets: in "[::1]:8080" `close` is 4, so mid(1, 3) is "::1" and
        // `after` is ":8080".
        endpoint.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':'))) {
                return std::nullopt;
            }
            port_text = after.mid(1);
            if (port_text.isEmpty()) {
                return std::nullopt;
            }
        }
    } else {
        // An IPv6 address without brackets is split at its first colon, and the rest then fails as
        // a port.
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        endpoint.host = colon < 0 ? rest : rest.left(colon);
        if (colon >= 0) {
            port_text = rest.mid(colon + 1);
            if (port_text.isEmpty()) {
                return std::nullopt;
            }
        }
    }
    endpoint.port = endpoint.tls ? 443 : 80;
    if (!port_text.isEmpty()) {
        const uint port = port_text.toUInt();
        // toUInt gives 0 for text too large for it, so "99999999999" falls with port 0, while
        // 65536 is caught by the upper bound.
        if (!all_digits(port_text) || port == 0 || port > 65535) {
            return std::nullopt;
        }
        endpoint.port = quint16(port);
    }
    // Catches ":80" and "[]", which get through the steps above without a host.
    if (endpoint.host.isEmpty()) {
        return std::nullopt;
    }
    return endpoint;
}

// Method, path and token are checked only when the request's turn comes, so a bad one is also
// answered through its completion.
void NetClient::request(const QString &method, const QString &path,
                        const std::optional<QJsonObject> &payload, bool retry_safe, Completion done) {
    queue_.push_back({method, path, payload, retry_safe, std::move(done)});
    start_next();
}

void NetClient::start_next() {
    if (busy_ || queue_.empty()) {
        return;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // The one retry is counted per request.
    retried_ = false;
    run_exchange(!connection_->is_open());
}

// Runs once for each request, and again with `fresh` for a retry; `current_` must be set. Every
// early return goes through `fail_soon`: a bare return would leave `busy_` set and the queue
// stuck.
void NetClient::run_exchange(bool fresh) {
    const Pending &p = *current_;
    attempt_reused_ = !fresh;
    if (p.method != QLatin1String("GET") && p.method != QLatin1String("POST")) {
        fail_soon(QStringLiteral("unsupported method"));
        return;
    }
    if (!is_clean_path(p.path)) {
        fail_soon(QStringLiteral("path not fit for a request line"));
        return;
    }
    // Read at each attempt, so a request that waited goes out with the present token.
    const QString token = session_.get_token();
    if (!is_clean_header_value(token)) {
        // Never sent, and never written out: it is a credential.
        fail_soon(QStringLiteral("session token not fit for a header"));
        return;
    }
    if (fresh) {
        // The base address is read only here, so a changed one takes effect at the next fresh
        // connection, not on one still open.
        connection_->close();
        const std::optional<HttpEndpoint> endpoint = parse_base_url(config_.get_base_url());
        if (!endpoint) {
            fail_soon(QStringLiteral("base address is not http[s]://host[:port]"));
            return;
        }
        QList<QByteArray> trusted;
        if (endpoint->tls && config_.settings().use_ssl) {
            if (const std::optional<QByteArray> ca = config_._pinned_ca()) {
                trusted.append(*ca);
            }
        }
        connection_->set_endpoint(*endpoint, trusted);
    }

    // The same buffers every time: a stream of moves allocates nothing here.
    HttpConnection::Request &out = out_;
    out.method = p.method == QLatin1String("GET") ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
    static constexpr char prefix[] = "/api/v1";
    // Without the closing zero the prefix is 7 bytes, so the path "/move" makes a target of 12.
    constexpr qsizetype prefix_size = qsizetype(sizeof prefix) - 1;
    out.target.resize(prefix_size + p.path.size());
    char *target = out.target.data();
    std::memcpy(target, prefix, prefix_size);
    target += prefix_size;
    for (const QChar c : p.path) {
        *target++ = char(c.unicode());  // plain ASCII: checked above
    }
    out.headers = headers_for(token);
    // Emptied even when there is no payload, or the previous request's body would go out with this
    // one. resize keeps the buffer, where clear would let it go.
    out.body.resize(0);
    if (p.payload) {
        append_json(*p.payload, out.body);
    }
    // A retry gets the full fresh budget on top of the reused one: with the defaults, 4000 ms and
    // then 15000 ms.
    const double budget = fresh ? fresh_budget_ : reused_budget_;
    const QDeadlineTimer deadline(qint64(budget * 1000.0), Qt::PreciseTimer);
    if (!connection_->start(out, deadline)) {
        fail_soon(QStringLiteral("connection refused the request"));
    }
}

const HttpConnection::Headers &NetClient::headers_for(const QString &token) {
    // An empty token equals the initial `headers_token_`, so it takes `headers_made_` to have the
    // list built the first time.
    if (!headers_made_ || token != headers_token_) {
        headers_.clear();
        headers_.emplaceBack("Content-Type", "application/json");
        headers_.emplaceBack("Connection", "keep-alive");
        headers_.emplaceBack("Authorization", "Bearer " + token.toUtf8());
        headers_token_ = token;
        headers_made_ = true;
    }
    return headers_;
}

void NetClient::on_exchange_finished(HttpConnection::Failure failure, const HttpConnection::Reply &reply) {
    if (!current_) {
        return;
    }
    if (failure != HttpConnection::Failure::None) {
        // Only a request that may safely arrive twice is sent again, and only
        // after a kept-open connection failed (the service may have dropped
        // it while idle); a fresh connection's failure is the answer.
        if (attempt_reused_ && current_->retry_safe && !retried_) {
            // Set before the second attempt, so that its failure is final.
            retried_ = true;
            run_exchange(true);
            return;
        }
        // The error text is read before `finish_current`, which may start the next exchange or see
        // the channel destroyed.
        console::warn(QStringLiteral("[NetClient] %1 %2 failed: %3")
                          .arg(current_->method, current_->path, connection_->error_text()));
        finish_current(network_failure());
        return;
    }
    // An object is passed on whatever the status, so an error reply in JSON keeps its own message.
    // An empty body, broken JSON or an array becomes `not_json_failure`.
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    finish_current(doc.isObject() ? doc.object() : not_json_failure(reply.status));
}

// The request stays current and `busy_` stays set until the queued call runs, so no other
// overtakes it. With `this` as context, the call is dropped if the channel is destroyed first.
void NetClient::fail_soon(const QString &why) {
    console::warn(QStringLiteral("[NetClient] %1 not sent: %2").arg(current_->method, why));
    // The answer never comes from inside `request`.
    QMetaObject::invokeMethod(this, [this] { finish_current(network_failure()); }, Qt::QueuedConnection);
}

void NetClient::finish_current(const QJsonObject &result) {
    if (!current_) {
        return;
    }
    // Moved out, and the state cleared, before the call: the completion may destroy the channel,
    // and the function being run must outlive `current_`.
    Completion done = std::move(current_->done);
    current_.reset();
    busy_ = false;
    QPointer<NetClient> alive(this);
    if (done) {
        done(result);
    }
    // The completion may have queued more, or discarded the channel.
    if (alive) {
        // Returns at once if the completion called `request`, which has then already started the
        // front of the queue.
        start_next();
    }
}
