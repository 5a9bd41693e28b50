/*
 * Serves the password reset form and handles its submission. A GET checks only the shape of the
 * token in the address and puts it into a hidden field; the POST brings it back with the password
 * typed twice. After the page's own checks the password goes to Accounts as the JSON body of a
 * confirm call, which decides whether the token is good. All pages are built by one template
 * function, and text is escaped on its way into the HTML.
 */
#include "reset_page.h"

#include "accounts.h"
#include "api_error.h"
#include "json_body.h"
#include "web_pages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>

namespace devserver {

namespace {

// Shared by every token refusal, so the reader is not told whether the token was malformed or
// turned down by Accounts.
const QString INVALID_LINK = QStringLiteral("This reset link is invalid or has expired. Ask for a new one "
                                            "from the app's login screen (\"Forgot Password?\").");

// The page may run no script, load nothing from elsewhere, post only back
// here, and never hand its address (which holds the token) to another site.
QString page(const QString &title, const QString &body) {
    // `body` goes in as finished HTML, so callers must escape what they put there, while the title
    // is escaped here. Both are filled in by a single arg() call, so a "%1" inside the body is not
    // taken for a placeholder.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
               "style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'\">"
               "<meta name=\"referrer\" content=\"no-referrer\">"
               "<title>%1</title><style>"
               "body{font-family:sans-serif;background:#1a0b2e;color:#f4f0ff;margin:0;padding:24px;"
               "line-height:1.5}main{max-width:28em;margin:auto}h1{color:#ffb347}"
               "label{display:block;margin-top:1em}input{width:100%;box-sizing:border-box;font-size:1.1em;"
               "padding:.5em;margin-top:.3em}button{margin-top:1.5em;font-size:1.1em;padding:.6em 1.4em;"
               "background:#f7941f;color:#fff;border:2px solid #ffe633;border-radius:12px}"
               ".note{color:#ff8a80}</style></head>\n<body><main>\n%2</main></body></html>\n")
        .arg(WebPages::escaped(title), body);
}

HttpResponseData html(int status, const QString &text) {
    HttpResponseData response;
    response.status = status;
    response.content_type = "text/html; charset=utf-8";
    response.body = text.toUtf8();
    return response;
}

// The token is checked first because the later refusals write it back into a form. Those two
// refusals return before Accounts is called, so a typing mistake does not use up the link, and
// neither password is echoed.
HttpResponseData set_password(const HttpRequestData &request, Accounts &accounts) {
    const QString token = ResetPage::form_field(request.body, QStringLiteral("token")).value_or(QString());
    if (!ResetPage::plausible_token(token))
        return html(400, ResetPage::message_page(QStringLiteral("Link not valid"), INVALID_LINK));
    const QString fresh = ResetPage::form_field(request.body, QStringLiteral("new_password")).value_or(QString());
    const QString again =
        ResetPage::form_field(request.body, QStringLiteral("new_password_again")).value_or(QString());
    if (fresh != again)
        return html(200, ResetPage::form_page(token, QStringLiteral("The two passwords differ. Type the same "
                                                                    "new password twice.")));
    if (fresh.size() < Accounts::MIN_PASSWORD || fresh.size() > Accounts::MAX_PASSWORD)
        return html(200, ResetPage::form_page(token, QStringLiteral("New password must be %1 to %2 characters")
                                                         .arg(Accounts::MIN_PASSWORD)
                                                         .arg(Accounts::MAX_PASSWORD)));
    QJsonObject result;
    try {
        // Built as JSON and parsed again so that the confirm call receives its input through
        // JsonBody, as it would from a request body.
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("token"), token},
                                                          {QStringLiteral("new_password"), fresh}})
                                    .toJson(QJsonDocument::Compact);
        result = accounts.confirm_password_reset(JsonBody::parse(body));
    } catch (const ApiError &) {
        // Only ApiError becomes a page; other exceptions pass on to the caller.
        return html(400, ResetPage::message_page(QStringLiteral("Link not valid"), INVALID_LINK));
    }
    // A refusal can also arrive as a normal result. A missing "success" reads as false, so the
    // password is reported as changed only on an explicit true.
    if (!result.value(QStringLiteral("success")).toBool())
        return html(200, ResetPage::message_page(QStringLiteral("Link not valid"), INVALID_LINK));
    return html(200, ResetPage::message_page(QStringLiteral("Password changed"),
                                             QStringLiteral("Your new password is set. Sign in with it in the "
                                                            "app; every device that was signed in has to sign "
                                                            "in again.")));
}

}  // namespace

bool ResetPage::serves(const QString &path) { return path == QLatin1String(PATH); }

// The ASCII bound is needed because isLetterOrNumber() also accepts letters such as "é". What
// passes contains no quote, "<", "&" or "%", and "=" padding is refused too.
bool ResetPage::plausible_token(const QString &token) {
    return !token.isEmpty() && token.size() <= MAX_TOKEN_LENGTH &&
           std::all_of(token.begin(), token.end(), [](QChar c) {
               return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'));
           });
}

// Opening the link does not consult Accounts, so an expired but well-formed token still gets the
// form and is turned down when it is submitted. HEAD is answered like GET.
HttpResponseData ResetPage::answer(const HttpRequestData &request, Accounts &accounts) {
    if (request.method == "POST")
        return set_password(request, accounts);
    if (request.method != "GET" && request.method != "HEAD")
        return html(405, message_page(QStringLiteral("Method not allowed"),
                                      QStringLiteral("Open the link from the reset mail.")));
    const QString token = query_text(request.query, QStringLiteral("token")).value_or(QString());
    if (!plausible_token(token))
        return html(400, message_page(QStringLiteral("Link not valid"), INVALID_LINK));
    return html(200, form_page(token));
}

QString ResetPage::form_page(const QString &token, const QString &note) {
    QString body = QStringLiteral("<h1>Choose a new password</h1>\n");
    if (!note.isEmpty())
        body += QStringLiteral("<p class=\"note\">%1</p>\n").arg(WebPages::escaped(note));
    // The first arg() call fills %1 and %2 together, and each later one fills the lowest number
    // left, so the order must stay minimum, maximum, minutes. Each length replaces both of its
    // places. A plausible token has no "%" that a later call could mistake for a placeholder.
    body += QStringLiteral(
                "<form method=\"post\" action=\"%1\">\n"
                "<input type=\"hidden\" name=\"token\" value=\"%2\">\n"
                "<label>New password <input type=\"password\" name=\"new_password\" minlength=\"%3\" "
                "maxlength=\"%4\" autocomplete=\"new-password\" required></label>\n"
                "<label>Type it again <input type=\"password\" name=\"new_password_again\" minlength=\"%3\" "
                "maxlength=\"%4\" autocomplete=\"new-password\" required></label>\n"
                "<button type=\"submit\">Set the new password</button>\n</form>\n"
                "<p>The link works once, for %5 minutes after it was asked for.</p>\n")
                .arg(QLatin1String(PATH), WebPages::escaped(token))
                .arg(Accounts::MIN_PASSWORD)
                .arg(Accounts::MAX_PASSWORD)
                .arg(Accounts::RESET_MINUTES);
    return page(QStringLiteral("Reset your Tovi password"), body);
}

// Takes plain text: the title is escaped here for the heading and separately in page() for the
// title element, so passing escaped text would show the entities.
QString ResetPage::message_page(const QString &title, const QString &text) {
    return page(title, QStringLiteral("<h1>%1</h1>\n<p>%2</p>\n").arg(WebPages::escaped(title), WebPages::escaped(text)));
}

std::optional<QString> ResetPage::form_field(const QByteArray &body, const QString &name) {
    // Forms send a space as "+", which a URL query would keep as is.
    QByteArray spaced = body;
    // Must happen before decoding, while a typed plus is still "%2B": "a+b%2Bc" becomes
    // "a%20b%2Bc" and then "a b+c". Done afterwards, it would turn pluses in a password into
    // spaces.
    spaced.replace('+', "%20");
    const QUrlQuery fields(QString::fromUtf8(spaced));
    // Tells an absent field from an empty one: "token=" gives an empty string, a body without
    // "token" gives nullopt.
    if (!fields.hasQueryItem(name))
        return std::nullopt;
    return fields.queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace devserver
