/*
 * Converts an account between the service's JSON and the User fields, and signs a player in. A
 * sign-in posts the credentials through a ServiceRequest of its own, turns the reply into a
 * LoginResult and hands that to the caller's completion. The account inside a successful reply is
 * read by the same from_dict that serves any other account object.
 */
#include "core/user.h"

#include "core/config.h"
#include "core/console.h"
#include "core/json_util.h"
#include "core/service_request.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

// Both times come from one clock reading, so a new account starts with them equal. Members are
// initialised in declaration order, so created_at must stay declared before last_login, which
// copies it.
User::User(QString id_text, QString name, QString secret, QString phone_number, QString country_name)
    : id(std::move(id_text)),
      username(std::move(name)),
      password(std::move(secret)),
      phone(std::move(phone_number)),
      country(std::move(country_name)),
      created_at(now_text()),
      last_login(created_at) {}

QString User::now_text() {
    // Local time to the second, with no zone offset in the text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

User User::from_dict(const QJsonObject &data) {
    using namespace json_util;
    // The constructor stamps both times with the present moment; the assignments below replace
    // them with what the object holds.
    User u;
    u.id = text(data.value(QStringLiteral("id")));
    u.username = text(data.value(QStringLiteral("username")));
    u.email = text(data.value(QStringLiteral("email")));
    u.password = text(data.value(QStringLiteral("password")));
    u.country = text(data.value(QStringLiteral("country")));
    const QJsonValue phone = data.value(QStringLiteral("phone"));
    // A phone number or country code that the helper counts as empty, zero or null is stored as an
    // empty string, so a placeholder value does not show up as text.
    u.phone = is_empty_zero_or_null(phone) ? QString() : text(phone);
    const QJsonValue code = data.value(QStringLiteral("country_code"));
    u.country_code = is_empty_zero_or_null(code) ? QString() : text(code);
    u.created_at = text(data.value(QStringLiteral("created_at")));
    u.last_login = text(data.value(QStringLiteral("last_login")));
    u.wins = integer(data.value(QStringLiteral("wins")));
    u.losses = integer(data.value(QStringLiteral("losses")));
    u.draws = integer(data.value(QStringLiteral("draws")));
    u.pt_competition = integer(data.value(QStringLiteral("pt_competition")));
    u.real_balance = real(data.value(QStringLiteral("real_balance")));
    u.played_balance = real(data.value(QStringLiteral("played_balance")));
    return u;
}

QJsonObject User::to_dict() const {
    // The keys are the ones from_dict reads. A field added to the account has to be added in both
    // places to survive being written and read back.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("country"), country},
        {QStringLiteral("created_at"), created_at},
        {QStringLiteral("last_login"), last_login},
        {QStringLiteral("wins"), wins},
        {QStringLiteral("losses"), losses},
        {QStringLiteral("draws"), draws},
        {QStringLiteral("real_balance"), real_balance},
        {QStringLiteral("played_balance"), played_balance},
        {QStringLiteral("pt_competition"), pt_competition},
    };
}

double User::get_win_rate() const {
    const qint64 total = get_total_games();
    // Draws count as games played: 3 wins, 1 loss and 1 draw give 3 / 5 * 100 = 60. With no games
    // the answer is 0 instead of a division by zero.
    return total == 0 ? 0.0 : static_cast<double>(wins) / static_cast<double>(total) * 100.0;
}

void User::update_last_login() { last_login = now_text(); }

void User::login(Config &config, QObject *owner, const QString &identifier, const QString &password,
                 LoginDone done) {
    // Signing in is anonymous: no bearer token, whoever was signed in.
    auto *call = new ServiceRequest(config, nullptr, owner);
    console::print(QStringLiteral("Login URL: ") + config.get_api_url(QStringLiteral("/login")));
    const QJsonObject body{{QStringLiteral("identifier"), identifier}, {QStringLiteral("password"), password}};
    // The request object lives on the heap because the reply comes after this method has returned.
    // Its handler can also run inside post() itself, when the request cannot start.
    call->post(QStringLiteral("/login"), body, [call, owner, done](const ServiceReply &reply) {
        // Deletion waits for the event loop because the handler is still being run by this object.
        call->deleteLater();
        LoginResult out;
        if (!reply.sent) {
            console::print(QStringLiteral("Login request failed with error code: ") +
                           QString::number(reply.start_error));
            out.error = QStringLiteral("Failed to send request");
            // Answer on the next turn of the loop, like every other outcome,
            // so callers never see their completion run inside their own call.
            QMetaObject::invokeMethod(
                owner, [done, out] { done(out); }, Qt::QueuedConnection);
            return;
        }
        console::print(QStringLiteral("Login response code: ") + QString::number(reply.status));
        // Set before the checks, so every path below that does not end in success reports this
        // text: a wrong status, a body that is not JSON, or an object without a "user".
        out.error = QStringLiteral("Invalid credentials or server error");
        if (reply.ok()) {
            if (reply.json == ServiceReply::Json::None) {
                QJsonParseError error{};
                // The reply does not keep the parser's message, so the body is parsed again just
                // to log it. The caller still gets the general error.
                QJsonDocument::fromJson(reply.body, &error);
                console::print(QStringLiteral("JSON parse error: ") + error.errorString());
            } else if (reply.is_object() && reply.object.value(QStringLiteral("user")).isObject()) {
                // The "user" object alone decides success; the token is read afterwards and its
                // absence does not turn the result into a failure.
                out.success = true;
                out.error.clear();
                out.user = User::from_dict(reply.object.value(QStringLiteral("user")).toObject());
                out.token = json_util::text(reply.object.value(QStringLiteral("token")));
            }
        }
        // A direct call is enough here, since a request that was sent runs its handler on a later
        // turn of the loop.
        done(out);
    });
}
