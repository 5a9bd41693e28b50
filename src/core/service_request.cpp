/*
 * Makes HTTP calls to the service, each on an HttpRequest of its own, and turns every outcome it
 * reports into a ServiceReply. `call` applies the policy, sets timeout and headers and starts the
 * request; the completion builds the reply with `from_exchange` and passes it to the handler. A
 * request stays in `in_flight_` from its start until it completes or `cancel` drops it.
 */
#include "core/service_request.h"

#include "core/config.h"
#include "core/global_session.h"
#include "core/json_util.h"

#include <QJsonDocument>
#include <QJsonParseError>

bool ServiceReply::says_success() const {
    // Only a JSON true counts; the text "true", the number 1 or a missing key give false.
    const QJsonValue success = object.value(QLatin1String("success"));
    return success.isBool() && success.toBool();
}

ServiceReply ServiceReply::from_exchange(int result, int status, const QByteArray &body) {
    ServiceReply reply;
    reply.sent = true;
    reply.result = result;
    reply.status = status;
    reply.body = body;
    // The status and body of a failed exchange are kept, but the body is not parsed.
    if (result != HttpRequest::RESULT_SUCCESS) {
        return reply;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        return reply;
    }
    if (document.isObject()) {
        reply.json = Json::Object;
        reply.object = document.object();
        reply.message = json_util::text(reply.object.value(QLatin1String("message")));
    } else if (document.isArray()) {
        reply.json = Json::Array;
        reply.array = document.array();
    }
    return reply;
}

ServiceReply ServiceReply::not_sent(HttpRequest::Error error) {
    ServiceReply reply;
    reply.start_error = error;
    return reply;
}

ServiceRequest::ServiceRequest(Config &config, GlobalSession *session, QObject *parent, Policy policy)
    : QObject(parent), config_(config), session_(session), policy_(policy) {}

ServiceRequest::~ServiceRequest() = default;

QString ServiceRequest::token() const {
    return sends_token_ && session_ ? session_->signed_in_token() : QString();
}

void ServiceRequest::cancel() {
    // The member list is emptied before the loop. Disconnecting comes before cancelling, so a
    // cancelled call never reaches its handler.
    for (const QPointer<HttpRequest> &request : std::exchange(in_flight_, {})) {
        if (request) {
            request->disconnect(this);
            request->cancel_request();
            request->deleteLater();
        }
    }
}

bool ServiceRequest::call(HttpRequest::Method method, const QString &path, const std::optional<QJsonObject> &body,
                          Handler handler) {
    // Refused without calling the handler, unlike a failed start below, which calls it and returns
    // false as well.
    if (policy_ == Policy::OneAtATime && busy()) {
        return false;
    }
    if (policy_ == Policy::NewerReplacesOlder) {
        cancel();
    }
    auto *request = new HttpRequest(this);
    config_.configure_http_request(*request);
    // This object's own timeout wins over the configured one; the fallback applies when neither is
    // above 0.
    if (timeout_ > 0.0) {
        request->set_timeout(timeout_);
    } else if (request->timeout() <= 0.0) {
        request->set_timeout(FALLBACK_TIMEOUT_SECONDS);
    }
    QStringList headers{QStringLiteral("Content-Type: application/json")};
    if (const QString bearer = token(); !bearer.isEmpty() || sends_empty_bearer_) {
        headers.append(QStringLiteral("Authorization: Bearer ") + bearer);
    }
    if (policy_ == Policy::FireAndForget) {
        handler = {};
    }
    connect(request, &HttpRequest::request_completed, this,
            [this, request, handler](int result, int status, const QStringList &, const QByteArray &bytes) {
                // Taken off the list before the handler runs, so a new call made there does not
                // cancel this finished one. deleteLater is needed because the request is still
                // emitting its signal.
                in_flight_.removeAll(request);
                request->deleteLater();
                if (handler) {
                    handler(ServiceReply::from_exchange(result, status, bytes));
                }
            });
    const QByteArray payload = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
    const HttpRequest::Error error = request->request(config_.get_api_url(path), headers, method, payload);
    if (error != HttpRequest::OK) {
        // Never listed in `in_flight_`, so it can go at once. The handler then runs before `call`
        // returns.
        delete request;
        if (handler) {
            handler(ServiceReply::not_sent(error));
        }
        return false;
    }
    in_flight_.append(request);
    return true;
}
