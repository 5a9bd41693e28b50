#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The rules of the registration form, widget-free: the country list, the
// checks run before anything is sent, the request body, and what a reply
// means. The screen only moves texts between these and its controls.
class GlobalTranslations;

namespace register_form {

struct Country {
    QString name;
    QString dial_prefix;
    QString iso_code;
};

// The seven countries the form offers, in the order the picker lists them.
const QList<Country> &countries();
// The picker's text of an entry: "Haiti (+509)".
QString picker_text(const Country &country);
// The entry for a device's two-letter country code; the first entry
// (United States) when the code names none of them.
int index_for_device_country(const QString &iso_code);
// The dial prefix inside the parentheses of a picker text ("+509") and the
// name before " (" ("Haiti").
QString dial_prefix_of(const QString &picker_text);
QString country_name_of(const QString &picker_text);

// The phone as it is sent: trimmed, without blanks, "-", "(", ")" or ".".
QString clean_phone(const QString &phone);
// The whole trimmed text against the address pattern of the form.
bool is_valid_email(const QString &email);

struct Input {
    QString picker_text;  // empty when no country is selected
    QString phone;
    QString email;
    QString password;
    QString referral;
};

// The message of the first check that fails, in the order the form runs
// them, or an empty text when the input may be sent.
QString first_problem(const Input &input, const GlobalTranslations &texts);
// The body of the registration request; "referral_code" is JSON null when
// the trimmed referral code is empty.
QJsonObject request_body(const Input &input);

// A reply, as the screen acts on it.
struct Outcome {
    enum class Kind {
        Error,        // show `message`
        SignedIn,     // store `user` and `token`, open home
        NoSession,    // open home without storing anything
    };
    Kind kind = Kind::Error;
    QString message;
    QJsonObject user;
    QString token;
};

// `result` is the transport result of the request (HttpRequest::Result);
// `host` is the service host named when it cannot be reached.
Outcome read_reply(int result, int status, const QByteArray &body, const QString &host,
                   const GlobalTranslations &texts);
// The message for a request that failed in transport.
QString network_error(int result, const QString &host, const GlobalTranslations &texts);

// A body quoted back on the error line is cut to this many characters: an
// error page of a proxy must not push the form off the screen.
inline constexpr int QUOTED_BODY_LIMIT = 300;

}  // namespace register_form
