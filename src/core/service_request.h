#pragma once

#include "core/http_request.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class Config;
class GlobalSession;

// What one call to the game service completed with, read once for every
// caller: the transport result, the status, the body parsed as JSON and
// the service's "message".
struct ServiceReply {
    enum class Json { None, Object, Array };

    // False when the request never went out; `start_error` says why and
    // nothing reached the service.
    bool sent = false;
    HttpRequest::Error start_error = HttpRequest::OK;
    int result = HttpRequest::RESULT_NO_RESPONSE;
    int status = 0;
    QByteArray body;
    Json json = Json::None;
    QJsonObject object;  // empty unless json is Object
    QJsonArray array;    // empty unless json is Array
    QString message;     // the object's "message" as text, or ""

    bool transport_ok() const { return sent && result == HttpRequest::RESULT_SUCCESS; }
    // The exchange worked and the service answered 200.
    bool ok() const { return transport_ok() && status == 200; }
    bool is_object() const { return transport_ok() && json == Json::Object; }
    // The object's "success" is the boolean true (a reply of any status).
    bool says_success() const;

    // Reads a finished exchange; a body that is not JSON leaves json None.
    static ServiceReply from_exchange(int result, int status, const QByteArray &body);
    static ServiceReply not_sent(HttpRequest::Error error);
};

// The one way a screen or a service calls the game service: one object
// per caller, a QObject child of it, so a reply that comes after the
// caller has gone is never handled. Every request is set up by
// Config::configure_http_request, carries the JSON content type and, unless
// turned off, the signed-in player's bearer token.
class ServiceRequest : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const ServiceReply &reply)>;

    enum class Policy {
        // Every call goes out and completes on its own.
        Parallel,
        // A call made while one is in flight is refused: nothing is sent and
        // its handler never runs (a second stake, a second check).
        OneAtATime,
        // A new call drops the one in flight, whose handler then never runs
        // (a list that is loaded again).
        NewerReplacesOlder,
        // Nobody waits for the answer (marking a notice read).
        FireAndForget,
    };

    // `session` gives the bearer token; without one no token is sent.
    ServiceRequest(Config &config, GlobalSession *session, QObject *parent, Policy policy = Policy::Parallel);
    ~ServiceRequest() override;

    // Not for calls that must reach the service anonymously (sign-in,
    // password reset, the public stake list).
    void set_sends_token(bool on) { sends_token_ = on; }
    // The bearer header goes out even while nobody is signed in, then with
    // an empty token (a registration the service reads as anonymous).
    void set_sends_empty_bearer(bool on) { sends_empty_bearer_ = on; }
    // A time-out of this caller's own in place of the request setup's,
    // for a call that is abandoned sooner (0: the setup's).
    void set_timeout(double seconds) { timeout_ = seconds; }
    // Used only when the request setup gives no time-out of its own: no
    // call may wait forever.
    static constexpr double FALLBACK_TIMEOUT_SECONDS = 15.0;

    // Sends the call. True when it is on its way; the handler then runs
    // exactly once, on a later turn of the loop. When the request cannot
    // start the handler runs at once with a reply that was not sent, and
    // the answer is false. A call refused by OneAtATime answers false and
    // runs nothing.
    bool call(HttpRequest::Method method, const QString &path, const std::optional<QJsonObject> &body,
              Handler handler);
    bool get(const QString &path, Handler handler) {
        return call(HttpRequest::Method::GET, path, std::nullopt, std::move(handler));
    }
    bool post(const QString &path, const QJsonObject &body, Handler handler = {}) {
        return call(HttpRequest::Method::POST, path, body, std::move(handler));
    }

    bool busy() const { return !in_flight_.isEmpty(); }
    // Drops every call in flight; no handler runs for them.
    void cancel();

private:
    QString token() const;

    Config &config_;
    QPointer<GlobalSession> session_;
    Policy policy_;
    bool sends_token_ = true;
    bool sends_empty_bearer_ = false;
    double timeout_ = 0.0;
    QList<QPointer<HttpRequest>> in_flight_;
};
