#include "screen/password_change.h"

#include "core/http_request.h"
#include "core/json_util.h"

namespace password_change {

QString first_problem(const QString &current, const QString &fresh, const QString &confirm) {
    const QString new_password = fresh.trimmed();
    if (current.trimmed().isEmpty() || new_password.isEmpty() || confirm.trimmed().isEmpty()) {
        return QStringLiteral("⚠️ All password fields are required");
    }
    if (new_password.toUcs4().size() < 6) {
        return QStringLiteral("⚠️ New password must be at least 6 characters");
    }
    if (new_password != confirm.trimmed()) {
        return QStringLiteral("❌ New passwords do not match");
    }
    return QString();
}

Outcome read_reply(int result, int status, const QByteArray &body) {
    const std::optional<QJsonObject> reply =
        result == HttpRequest::RESULT_SUCCESS ? json_util::parse_object(body) : std::nullopt;
    if (!reply) {
        return {false, QStringLiteral("Failed to change password")};
    }
    if (status == 200 && reply->value(QStringLiteral("success")).toBool(false)) {
        return {true, QStringLiteral("✅ Password changed successfully!")};
    }
    const QString message = json_util::text(reply->value(QStringLiteral("message")));
    return {false, QStringLiteral("❌ ") + (message.isEmpty() ? QStringLiteral("Failed to change password") : message)};
}

}  // namespace password_change
