/*
 * Builds the account record from JSON, writes it back to JSON, and runs the login call that yields
 * one. login posts the credentials, and its completion handler turns a reply holding a user object
 * into a filled LoginResult; other replies leave an error text in it. A request that cannot be
 * started is answered through a queued call instead.
 */
#include "models/user.h"

#include "core/config.h"
#include "core/console.h"
#include "core/http_request.h"
#include "core/json_util.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

// Members are initialised in the order the class declares them, so created_at must be declared
// ahead of last_login, which copies it. Copying instead of asking the clock twice keeps both texts
// equal on a new record.
User::User(QString id, QString username, QString password, QString phone, QString country)
    : id(std::move(id)),
      username(std::move(username)),
      password(std::move(password)),
      phone(std::move(phone)),
      country(std::move(country)),
      created_at(now_text()),
      last_login(created_at) {}

// Local time to the second, with no zone mark, so texts made in different time zones do not
// compare as moments.
QString User::now_text() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

User User::from_dict(const QJsonObject &data) {
    using namespace json_util;
    User u;
    u.id = text(data.value(QStringLiteral("id")));
    u.username = text(data.value(QStringLiteral("username")));
    u.email = text(data.value(QStringLiteral("email")));
    u.password = text(data.value(QStringLiteral("password")));
    u.country = text(data.value(QStringLiteral("country")));
    const QJsonValue phone = data.value(QStringLiteral("phone"));
    // A value the helper matches is stored as an empty string without going through text;
    // country_code below follows the same rule.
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

// A percentage: 3 wins in a total of 4 give 3 / 4 * 100 = 75. The casts matter, as whole-number
// division would give 0, and a total of 0 is answered before it could divide.
double User::get_win_rate() const {
    const qint64 total = get_total_games();
    return total == 0 ? 0.0 : static_cast<double>(wins) / static_cast<double>(total) * 100.0;
}

void User::update_last_login() { last_login = now_text(); }

void User::login(Config &config, QObject *owner, const QString &identifier, const QString &password,
                 LoginDone done) {
    auto *request = new HttpRequest(owner);
    request->set_timeout(10.0);
    request->set_use_threads(true);
    config.configure_http_request(*request);

    const QString url = config.get_api_url(QStringLiteral("/login"));
    console::print(QStringLiteral("Login URL: ") + url);
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("identifier"), identifier},
                                                      {QStringLiteral("password"), password}})
                                .toJson(QJsonDocument::Compact);

    // The request is both sender and context, so deleting it drops this handler. done is captured
    // by copy because the failure branch below needs it too.
    QObject::connect(request, &HttpRequest::request_completed, request,
                     [request, done](int result, int status, const QStringList &, const QByteArray &reply) {
                         // Deletion is deferred because this runs inside a signal the request
                         // itself is emitting.
                         request->deleteLater();
                         console::print(QStringLiteral("Login response code: ") + QString::number(status));
                         LoginResult out;
                         // The failure text is set first and cleared on the single path that
                         // succeeds, so a transport error, another status, bad JSON and a reply
                         // without a user object all end alike.
                         out.error = QStringLiteral("Invalid credentials or server error");
                         if (result == HttpRequest::RESULT_SUCCESS && status == 200) {
                             QJsonParseError error;
                             const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
                             if (error.error != QJsonParseError::NoError) {
                                 console::print(QStringLiteral("JSON parse error: ") + error.errorString());
                             } else if (doc.isObject() && doc.object().value(QStringLiteral("user")).isObject()) {
                                 const QJsonObject obj = doc.object();
                                 out.success = true;
                                 out.error.clear();
                                 out.user = User::from_dict(obj.value(QStringLiteral("user")).toObject());
                                 // Success rests on the user object alone; the token is not
                                 // checked here, so callers that need one must test it.
                                 out.token = json_util::text(obj.value(QStringLiteral("token")));
                             }
                         }
                         done(out);
                     });

    const HttpRequest::Error error = request->request(
        url, {QStringLiteral("Content-Type: application/json")}, HttpRequest::Method::POST, body);
    if (error != HttpRequest::OK) {
        console::print(QStringLiteral("Login request failed with error code: ") + QString::number(error));
        // Deleting the request also removes the handler connected above, so done cannot run a
        // second time through it.
        delete request;
        // The queued call has owner as its context, so it is dropped if owner is destroyed before
        // the loop reaches it.
        LoginResult out;
        out.error = QStringLiteral("Failed to send request");
        // Answer on the next turn of the loop, like every other outcome, so
        // callers never see their completion run inside their own call.
        QMetaObject::invokeMethod(
            owner, [done, out] { done(out); }, Qt::QueuedConnection);
    }
}
