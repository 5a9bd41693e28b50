/*
 * Checks a password form before it is sent and turns the service's answer into a toast. The caller
 * runs first_problem, sends the change when that returns an empty string, and hands the answer to
 * read_reply; nothing is kept between the two calls.
 */
#include "screen/password_change.h"

#include "core/global_translations.h"
#include "core/http_request.h"
#include "core/json_util.h"
#include "core/local_text.h"

namespace password_change {

namespace {
// The password change reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"fields_required", u"⚠️ All password fields are required", u"", u"", u""},
    {u"too_short", u"⚠️ New password must be at least 6 characters", u"", u"", u""},
    {u"mismatch", u"❌ New passwords do not match", u"", u"", u""},
    {u"failed", u"Failed to change password", u"", u"", u""},
    {u"changed", u"✅ Password changed successfully!", u"", u"", u""},
    {u"refused", u"❌ {message}", u"", u"", u""},
};
}  // namespace

QString first_problem(const QString &current, const QString &fresh, const QString &confirm,
                      const GlobalTranslations &texts) {
    const QString new_password = fresh.trimmed();
    if (current.trimmed().isEmpty() || new_password.isEmpty() || confirm.trimmed().isEmpty()) {
        return texts.t(TEXTS, QStringLiteral("fields_required"));
    }
    // Counts code points, not UTF-16 units: three emoji take six QChars but count as 3 here, so
    // they are refused as too short.
    if (new_password.toUcs4().size() < 6) {
        return texts.t(TEXTS, QStringLiteral("too_short"));
    }
    if (new_password != confirm.trimmed()) {
        return texts.t(TEXTS, QStringLiteral("mismatch"));
    }
    return QString();
}

Outcome read_reply(int result, int status, const QByteArray &body, const GlobalTranslations &texts) {
    const QString failed = texts.t(TEXTS, QStringLiteral("failed"));
    // A transport failure and a body that does not parse both leave the optional empty and share
    // the plain failure text.
    const std::optional<QJsonObject> reply =
        result == HttpRequest::RESULT_SUCCESS ? json_util::parse_object(body) : std::nullopt;
    if (!reply) {
        return {false, failed};
    }
    if (status == 200 && reply->value(QStringLiteral("success")).toBool(false)) {
        return {true, texts.t(TEXTS, QStringLiteral("changed"))};
    }
    // A refusal without a message falls back to the failure text, which gives "❌ Failed to change
    // password".
    const QString message = json_util::text(reply->value(QStringLiteral("message")));
    return {false, texts.t(TEXTS, QStringLiteral("refused"), {{QStringLiteral("message"), message.isEmpty() ? failed : message}})};
}

}  // namespace password_change
