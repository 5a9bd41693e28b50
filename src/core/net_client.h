#pragma once

#include "core/http_connection.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

class Config;
class GlobalSession;

// A request channel that keeps one HTTP connection to the game service open
// and sends JSON requests over it strictly one at a time. The game screen
// owns one, so a stream of moves pays connection and TLS set-up once.
// A request is never sent twice unless the caller marked it retry-safe.
class NetClient : public QObject {
    Q_OBJECT
public:
    static constexpr double TIMEOUT = 15.0;
    static constexpr double REUSED_TIMEOUT = 4.0;
    // A board reply is a few kilobytes; anything near this is not one.
    static constexpr qint64 MAX_BODY_BYTES = 16 * 1024 * 1024;

    // Completion with the reply's JSON object unchanged (whatever its HTTP
    // status) or one of the channel's own failure results. Called on the
    // main loop, never from inside `request`, and never after the channel
    // is destroyed.
    using Completion = std::function<void(const QJsonObject &result)>;

    NetClient(Config &config, GlobalSession &session, QObject *parent = nullptr);
    ~NetClient() override;

    // `method` is "GET" or "POST"; `path` is below the API prefix and starts
    // with "/". Requests issued while one is in progress wait their turn.
    void request(const QString &method, const QString &path,
                 const std::optional<QJsonObject> &payload, bool retry_safe,
                 Completion done);

    bool is_busy() const { return busy_; }
    bool is_connected() const;

    // The time budgets of an exchange on a fresh and on a reused connection,
    // in seconds; tests shorten them so that faults show quickly.
    void set_budgets(double fresh_seconds, double reused_seconds);

    // Scheme, host and port of a base address "http[s]://host[:port]" (a
    // trailing "/" is allowed); none when it is not of that form.
    static std::optional<HttpEndpoint> parse_base_url(const QString &base_url);

    // Appends `object` in JSON's compact form, byte for byte what
    // QJsonDocument writes, without building a document for it: a move's
    // body is a handful of bytes and goes out several times a second.
    static void append_json(const QJsonObject &object, QByteArray &out);

    // The results the channel gives when there is no usable reply.
    static QJsonObject network_failure();
    static QJsonObject not_json_failure(int status);

private:
    struct Pending {
        QString method;
        QString path;
        std::optional<QJsonObject> payload;
        bool retry_safe = false;
        Completion done;
    };
    void start_next();
    void run_exchange(bool fresh);
    void on_exchange_finished(HttpConnection::Failure failure, const HttpConnection::Reply &reply);
    void fail_soon(const QString &why);
    void finish_current(const QJsonObject &result);
    const HttpConnection::Headers &headers_for(const QString &token);

    Config &config_;
    GlobalSession &session_;
    HttpConnection *connection_ = nullptr;
    std::deque<Pending> queue_;
    std::optional<Pending> current_;
    bool busy_ = false;
    bool attempt_reused_ = false;
    bool retried_ = false;
    // The headers of every request, made again only when the token changes.
    QString headers_token_;
    HttpConnection::Headers headers_;
    bool headers_made_ = false;
    // Filled again for every exchange; its buffers keep their room.
    HttpConnection::Request out_;
    double fresh_budget_ = TIMEOUT;
    double reused_budget_ = REUSED_TIMEOUT;
};
