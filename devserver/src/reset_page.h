#pragma once

#include "http_message.h"

#include <QString>
#include <optional>

namespace devserver {

class Accounts;

// The page the link in a password reset mail opens: a plain form (no
// script) for the new password, typed twice, which the service sets
// through the same confirm call the app would use. The reset token rides
// in the form unseen and is never written on the page, in a log or in an
// answer; whatever the page echoes is escaped.
class ResetPage {
public:
    static constexpr const char *PATH = "/reset";
    // The service's tokens are 43 characters of URL-safe base64; anything
    // that could not be one is not put into the page at all.
    static constexpr int MAX_TOKEN_LENGTH = 128;

    static bool serves(const QString &path);
    // GET shows the form for the token in the address; POST (a form of
    // "token", "new_password" and "new_password_again") sets the password.
    // Run inside the request's transaction.
    static HttpResponseData answer(const HttpRequestData &request, Accounts &accounts);

    // A token as it may stand in the page: URL-safe base64 of a sane length.
    static bool plausible_token(const QString &token);
    // The form for `token`, with `note` (an earlier refusal) above it.
    static QString form_page(const QString &token, const QString &note = {});
    static QString message_page(const QString &title, const QString &text);
    // The fields of an "application/x-www-form-urlencoded" body.
    static std::optional<QString> form_field(const QByteArray &body, const QString &name);
};

}  // namespace devserver
