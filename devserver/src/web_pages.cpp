/*
 * Builds the download and invitation pages as complete HTML responses. The caller asks serves()
 * whether a path belongs here and then calls answer(), which checks the method, picks the page and
 * wraps it with its status. Both page builders assemble a body from escaped pieces and pass it to
 * page() for the common frame. No state is kept between requests.
 */
#include "web_pages.h"

#include "accounts.h"
#include "json_body.h"

#include <QUrl>

#include <algorithm>

namespace devserver {

namespace {

const QString APP_NAME = QStringLiteral("Tovi Ball Puzzle");

// The title is escaped here, but the body goes in as markup, so callers must escape any text they
// put into it. Both values are filled in by one arg() call, which keeps a "%2" inside the title
// from being taken for a placeholder.
QString page(const QString &title, const QString &body) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%1</title><style>"
               "body{font-family:sans-serif;background:#1a0b2e;color:#f4f0ff;margin:0;padding:24px;"
               "line-height:1.5}main{max-width:32em;margin:auto}h1{color:#ffb347}"
               "a{color:#7fd4ff}.code{font-family:monospace;font-size:1.6em;color:#ffd54a;"
               "word-break:break-all}</style></head>\n<body><main>\n%2</main></body></html>\n")
        .arg(WebPages::escaped(title), body);
}

HttpResponseData html(int status, const QString &text) {
    HttpResponseData response;
    response.status = status;
    response.content_type = "text/html; charset=utf-8";
    response.body = text.toUtf8();
    return response;
}

// Escaping cannot make a "javascript:" link harmless, so the scheme is checked as well. A relative
// address fails for want of a scheme and host.
bool is_web_address(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Format characters are refused along with control characters because they are invisible or, like
// the right-to-left override U+202E, change how the code reads on the page.
bool printable(const QString &text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

}  // namespace

bool WebPages::serves(const QString &path) {
    return path == QLatin1String(DOWNLOAD_PATH) || path == QLatin1String(JOIN_PATH);
}

// Call it only for paths that serves() accepts: any path other than the download page gets the
// invitation page. HEAD is given the same response as GET here, body included.
HttpResponseData WebPages::answer(const HttpRequestData &request, const ServiceSettings &settings) {
    if (request.method != "GET" && request.method != "HEAD")
        return html(405, page(QStringLiteral("Method not allowed"),
                              QStringLiteral("<h1>Method not allowed</h1>\n<p>This page can only be read.</p>\n")));
    if (request.path == QLatin1String(DOWNLOAD_PATH))
        return html(200, download_page(settings));
    return html(200, join_page(query_text(request.query, QStringLiteral("ref"))));
}

QString WebPages::download_page(const ServiceSettings &settings) {
    const QString release = QStringLiteral("%1 (build %2)")
                                .arg(settings.latest_version, QString::number(settings.latest_build));
    QString body = QStringLiteral("<h1>%1</h1>\n<p>Latest version: <strong>%2</strong></p>\n")
                       .arg(escaped(APP_NAME), escaped(release));
    // Without a usable address the page still shows the version but offers no link.
    if (is_web_address(settings.download_url)) {
        body += QStringLiteral("<p><a href=\"%1\">Download %2 %3</a></p>\n")
                    .arg(escaped(settings.download_url), escaped(APP_NAME), escaped(settings.latest_version));
    } else {
        body += QStringLiteral("<p>No download is published on this service yet. Ask the people who "
                               "run it for the installer.</p>\n");
    }
    return page(APP_NAME + QStringLiteral(" download"), body);
}

QString WebPages::join_page(const std::optional<QString> &code) {
    const QString trimmed = code.value_or(QString()).trimmed();
    QString body = QStringLiteral("<h1>You are invited to %1</h1>\n").arg(escaped(APP_NAME));
    // This arg() call fills %1 and %2 and leaves %3 open. Each branch below fills it with its own
    // last step, since a single arg() replaces the lowest placeholder remaining.
    const QString steps =
        QStringLiteral("<ol>\n<li><a href=\"%1\">Install %2</a> and open it.</li>\n"
                       "<li>Choose START GAME, then \"No account yet? Register\".</li>\n"
                       "<li>%3</li>\n</ol>\n")
            .arg(QLatin1String(DOWNLOAD_PATH), escaped(APP_NAME));
    // The code is judged by its form alone, not looked up, so an unknown code is shown too. After
    // trimming, 64 UTF-16 units are accepted and 65 are not.
    if (trimmed.isEmpty()) {
        body += QStringLiteral("<p>This invitation link carries no code. Ask the friend who invited "
                               "you for theirs; you can create an account without one too.</p>\n") +
                steps.arg(QStringLiteral("Fill in the form and create your account."));
    } else if (trimmed.size() > MAX_CODE_LENGTH || !printable(trimmed)) {
        body += QStringLiteral("<p>This invitation link does not carry a valid code. Ask the friend "
                               "who invited you to send it again.</p>\n") +
                steps.arg(QStringLiteral("Fill in the form and create your account."));
    } else {
        body += QStringLiteral("<p>Your invitation code:</p>\n<p class=\"code\">%1</p>\n").arg(escaped(trimmed)) +
                steps.arg(QStringLiteral("Type the code in the Referral Code field and create your account. "
                                         "A valid code brings you a bonus of %1 coins to play with, "
                                         "credited with your first deposit.")
                              .arg(Accounts::REFERRAL_BONUS_CENTS / 100));
    }
    return page(QStringLiteral("Invitation to ") + APP_NAME, body);
}

// Working character by character keeps the "&" of a replacement from being escaped again: "<b>"
// becomes "&lt;b&gt;". Calling it twice on a text would do just that, so escape each piece once,
// where it enters the markup.
QString WebPages::escaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace devserver
