/*
 * Checks a registration, builds its request body and turns the reply into an outcome, all without
 * touching a widget. The chosen country travels as the picker's text: picker_text joins name and
 * prefix, and dial_prefix_of and country_name_of take them apart again, so the three must agree on
 * the format. first_problem is meant to run before request_body, which repeats none of its checks.
 * Both clean the phone and trim the password alike, so what was checked is what is sent.
 */
#include "screen/register_form.h"

#include "core/global_translations.h"
#include "core/http_request.h"
#include "core/json_util.h"
#include "core/local_text.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace register_form {

namespace {
// The form's checks and the registration's failures read the same in
// every language.
constexpr LocalText TEXTS[] = {
    {u"choose_country", u"Please select a country", u"", u"", u""},
    {u"phone_missing", u"Please enter your phone number", u"", u"", u""},
    {u"phone_not_digits", u"Phone number must contain only digits", u"", u"", u""},
    {u"phone_short", u"Phone number must be at least 7 digits", u"", u"", u""},
    {u"phone_long", u"Phone number is too long (max 15 digits)", u"", u"", u""},
    {u"email_missing", u"Please enter your email", u"", u"", u""},
    {u"email_invalid", u"Please enter a valid email address", u"", u"", u""},
    {u"password_missing", u"Please enter a password", u"", u"", u""},
    {u"password_short", u"Password must be at least 6 characters", u"", u"", u""},
    {u"network_error", u"Network error. Please check:\n", u"", u"", u""},
    {u"unreachable", u"• Cannot reach server\n• Check your internet connection\n• Server: {host}", u"", u"", u""},
    {u"timeout", u"• Connection timeout\n• Server might be down", u"", u"", u""},
    {u"connection_failed", u"• Connection failed\n• Check server is running", u"", u"", u""},
    {u"error_code", u"• Code: {code}", u"", u"", u""},
    {u"invalid_response", u"Invalid response from server\nResponse: {body}", u"", u"", u""},
    {u"failed", u"Registration failed", u"", u"", u""},
};
}  // namespace

// The order carries meaning: the page fills its picker in this order and selects by the index that
// index_for_device_country returns, and the first entry is the fallback. The list is built on the
// first call and lives until the program ends, so the reference stays valid.
const QList<Country> &countries() {
    static const QList<Country> list{
        {QStringLiteral("United States"), QStringLiteral("+1"), QStringLiteral("US")},
        {QStringLiteral("Canada"), QStringLiteral("+1"), QStringLiteral("CA")},
        {QStringLiteral("Mexico"), QStringLiteral("+52"), QStringLiteral("MX")},
        {QStringLiteral("Brazil"), QStringLiteral("+55"), QStringLiteral("BR")},
        {QStringLiteral("Chile"), QStringLiteral("+56"), QStringLiteral("CL")},
        {QStringLiteral("Haiti"), QStringLiteral("+509"), QStringLiteral("HT")},
        {QStringLiteral("Dominican Republic"), QStringLiteral("+1"), QStringLiteral("DO")},
    };
    return list;
}

// The name has to be part of the text, as the prefix alone does not identify a country: three
// entries share "+1".
QString picker_text(const Country &country) {
    return country.name + QStringLiteral(" (") + country.dial_prefix + QLatin1Char(')');
}

// Case is ignored, so "ht" finds Haiti at index 5. An empty or unlisted code gives 0, which means
// the result is a valid index whatever the input.
int index_for_device_country(const QString &iso_code) {
    const QList<Country> &list = countries();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].iso_code.compare(iso_code, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return 0;
}

// Searches from the end, so parentheses inside a country's name would do no harm. In "Haiti
// (+509)" they stand at 6 and 11, and mid(7, 4) gives "+509". Without a proper pair the result is
// empty.
QString dial_prefix_of(const QString &picker_text) {
    const qsizetype open = picker_text.lastIndexOf(QLatin1Char('('));
    const qsizetype close = picker_text.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open) {
        return QString();
    }
    return picker_text.mid(open + 1, close - open - 1);
}

// The cut falls before the blank: in "Haiti (+509)" it is at 5, leaving "Haiti". A text without "
// (" is returned whole.
QString country_name_of(const QString &picker_text) {
    const qsizetype cut = picker_text.lastIndexOf(QStringLiteral(" ("));
    return cut < 0 ? picker_text : picker_text.left(cut);
}

// A "+" is kept, as are letters, which first_problem then rejects. "12-34 (567)" becomes
// "1234567".
QString clean_phone(const QString &phone) {
    static const QRegularExpression separators(QStringLiteral("[\\s\\-().]"));
    QString cleaned = phone.trimmed();
    cleaned.remove(separators);
    return cleaned;
}

bool is_valid_email(const QString &email) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    return pattern.match(email.trimmed()).hasMatch();
}

// Stops at the first failure, so the player sees one message at a time, from the top of the form
// down. The emptiness checks come before the format checks, so that a blank field is called
// missing and not invalid.
QString first_problem(const Input &input, const GlobalTranslations &texts) {
    const auto text = [&texts](const char *key) { return texts.t(TEXTS, QLatin1String(key)); };
    static const QRegularExpression whole_number(QStringLiteral("^\\+?[0-9]+$"));
    if (input.picker_text.isEmpty()) {
        return text("choose_country");
    }
    if (input.phone.trimmed().isEmpty()) {
        return text("phone_missing");
    }
    const QString phone = clean_phone(input.phone);
    // A phone made up of separators alone, such as "--", is not blank but is empty once cleaned;
    // it fails here, since the pattern wants at least one digit.
    if (!whole_number.match(phone).hasMatch()) {
        return text("phone_not_digits");
    }
    if (phone.size() < 7) {
        return text("phone_short");
    }
    if (phone.size() > 15) {
        return text("phone_long");
    }
    if (input.email.trimmed().isEmpty()) {
        return text("email_missing");
    }
    if (!is_valid_email(input.email)) {
        return text("email_invalid");
    }
    // Measured after trimming because request_body sends it trimmed: "  abc  " counts as 3
    // characters and is too short.
    const QString password = input.password.trimmed();
    if (password.isEmpty()) {
        return text("password_missing");
    }
    // Characters, not UTF-16 units: an emoji counts once.
    if (password.toUcs4().size() < 6) {
        return text("password_short");
    }
    return QString();
}

QJsonObject request_body(const Input &input) {
    const QString referral = input.referral.trimmed();
    return QJsonObject{
        {QStringLiteral("phone"), clean_phone(input.phone)},
        {QStringLiteral("email"), input.email.trimmed()},
        {QStringLiteral("password"), input.password.trimmed()},
        {QStringLiteral("country_code"), dial_prefix_of(input.picker_text)},
        {QStringLiteral("country"), country_name_of(input.picker_text)},
        {QStringLiteral("referral_code"), referral.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(referral)},
    };
}

// Each message is a common heading followed by bullet lines for the cause. A result without a case
// of its own is shown by its number, so that the player can still report it.
QString network_error(int result, const QString &host, const GlobalTranslations &texts) {
    const QString text = texts.t(TEXTS, QStringLiteral("network_error"));
    switch (result) {
    // A name that does not resolve is, for the player, a server that
    // cannot be reached: most often there is no connection at all.
    case HttpRequest::RESULT_CANT_CONNECT:
    case HttpRequest::RESULT_CANT_RESOLVE:
        return text + texts.t(TEXTS, QStringLiteral("unreachable"), {{QStringLiteral("host"), host}});
    case HttpRequest::RESULT_TIMEOUT:
        return text + texts.t(TEXTS, QStringLiteral("timeout"));
    case HttpRequest::RESULT_CONNECTION_ERROR:
        return text + texts.t(TEXTS, QStringLiteral("connection_failed"));
    default:
        return text + texts.t(TEXTS, QStringLiteral("error_code"), {{QStringLiteral("code"), QString::number(result)}});
    }
}

// Works from the outside in: transport first, then whether the body is a JSON object, then what it
// says. The kind starts as Error, so the paths that fail just fill in the message.
Outcome read_reply(int result, int status, const QByteArray &body, const QString &host,
                   const GlobalTranslations &texts) {
    Outcome outcome;
    if (result != HttpRequest::RESULT_SUCCESS) {
        outcome.message = network_error(result, host, texts);
        return outcome;
    }
    const std::optional<QJsonObject> reply = json_util::parse_object(body);
    if (!reply) {
        // The status is not looked at yet, so a page that is not JSON is quoted whatever its
        // status. A body of 1000 characters is cut to 300 plus the "…".
        QString quoted = QString::fromUtf8(body);
        if (quoted.size() > QUOTED_BODY_LIMIT) {
            quoted = quoted.left(QUOTED_BODY_LIMIT) + QStringLiteral("…");
        }
        outcome.message = texts.t(TEXTS, QStringLiteral("invalid_response"), {{QStringLiteral("body"), quoted}});
        return outcome;
    }
    const bool accepted = status == 200 || status == 201;
    // Both signs are required: a 201 without "success" set to true is still a failure, and so is a
    // "success" that comes with status 400.
    if (accepted && reply->value(QStringLiteral("success")).toBool(false)) {
        const QString token = json_util::text(reply->value(QStringLiteral("token")));
        // The registration was accepted but there is nothing to sign in with, so it is not
        // reported as an error.
        if (token.isEmpty()) {
            outcome.kind = Outcome::Kind::NoSession;
            return outcome;
        }
        outcome.kind = Outcome::Kind::SignedIn;
        outcome.token = token;
        outcome.user = reply->value(QStringLiteral("user")).toObject();
        return outcome;
    }
    // The service's own message is preferred; the general one is used when there is none.
    const QString message = json_util::text(reply->value(QStringLiteral("message")));
    outcome.message = message.isEmpty() ? texts.t(TEXTS, QStringLiteral("failed")) : message;
    return outcome;
}

}  // namespace register_form
