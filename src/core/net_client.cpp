#include "core/net_client.h"

#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace {

// What may stand on the request line: visible ASCII, no spaces.
bool is_clean_path(const QString &path) {
    return path.startsWith(QLatin1Char('/')) &&
           std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// A header value must not be able to end its line.
bool is_clean_header_value(const QString &value) {
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() == '\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7f);
    });
}

bool all_digits(const QString &text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
}

}  // namespace

NetClient::NetClient(Config &config, GlobalSession &session, QObject *parent)
    : QObject(parent), config_(config), session_(session), connection_(new HttpConnection(this)) {
    connection_->set_body_size_limit(MAX_BODY_BYTES);
    connection_->set_keep_reply_headers(false);  // the status and the JSON body are all it reads
    connect(connection_, &HttpConnection::finished, this, &NetClient::on_exchange_finished);
}

// The connection is a child: it goes with the channel, and the completions
// still queued go with it uncalled.
NetClient::~NetClient() = default;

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

void NetClient::set_budgets(double fresh_seconds, double reused_seconds) {
    fresh_budget_ = fresh_seconds;
    reused_budget_ = reused_seconds;
}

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
        rest.chop(1);
    }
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
        if (!all_digits(port_text) || port == 0 || port > 65535) {
            return std::nullopt;
        }
        endpoint.port = quint16(port);
    }
    if (endpoint.host.isEmpty()) {
        return std::nullopt;
    }
    return endpoint;
}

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
    retried_ = false;
    run_exchange(!connection_->is_open());
}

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
    const QString token = session_.get_token();
    if (!is_clean_header_value(token)) {
        // Never sent, and never written out: it is a credential.
        fail_soon(QStringLiteral("session token not fit for a header"));
        return;
    }
    if (fresh) {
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

    HttpConnection::Request out;
    out.method = p.method == QLatin1String("GET") ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
    static constexpr char prefix[] = "/api/v1";
    out.target.reserve(qsizetype(sizeof prefix) - 1 + p.path.size());
    out.target.append(prefix, qsizetype(sizeof prefix) - 1);
    for (const QChar c : p.path) {
        out.target.append(char(c.unicode()));  // plain ASCII: checked above
    }
    out.headers = headers_for(token);
    if (p.payload) {
        out.body = QJsonDocument(*p.payload).toJson(QJsonDocument::Compact);
    }
    const double budget = fresh ? fresh_budget_ : reused_budget_;
    const QDeadlineTimer deadline(qint64(budget * 1000.0), Qt::PreciseTimer);
    if (!connection_->start(out, deadline)) {
        fail_soon(QStringLiteral("connection refused the request"));
    }
}

const HttpConnection::Headers &NetClient::headers_for(const QString &token) {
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
            retried_ = true;
            run_exchange(true);
            return;
        }
        console::warn(QStringLiteral("[NetClient] %1 %2 failed: %3")
                          .arg(current_->method, current_->path, connection_->error_text()));
        finish_current(network_failure());
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    finish_current(doc.isObject() ? doc.object() : not_json_failure(reply.status));
}

void NetClient::fail_soon(const QString &why) {
    console::warn(QStringLiteral("[NetClient] %1 not sent: %2").arg(current_->method, why));
    // The answer never comes from inside `request`.
    QMetaObject::invokeMethod(this, [this] { finish_current(network_failure()); }, Qt::QueuedConnection);
}

void NetClient::finish_current(const QJsonObject &result) {
    if (!current_) {
        return;
    }
    Completion done = std::move(current_->done);
    current_.reset();
    busy_ = false;
    QPointer<NetClient> alive(this);
    if (done) {
        done(result);
    }
    // The completion may have queued more, or discarded the channel.
    if (alive) {
        start_next();
    }
}
