#include "notices.h"

#include "api_error.h"
#include "database.h"
#include "json_body.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace devserver {

void Notices::add(qint64 user_id, const QString &title, const QString &body, const QJsonObject &data) {
    db_.run("INSERT INTO notifications (user_id, title, body, data, created_ms) VALUES (?, ?, ?, ?, ?)",
            {user_id, title, body,
             QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)), clock_()});
}

QJsonObject Notices::pending(qint64 user_id) {
    QSqlQuery &query = db_.run("SELECT id, title, body, data, created_ms FROM notifications "
                               "WHERE user_id = ? AND read_ms IS NULL ORDER BY id LIMIT ?",
                               {user_id, PAGE});
    QJsonArray notifications;
    while (query.next()) {
        notifications.append(QJsonObject{
            {"id", query.value(0).toLongLong()},
            {"title", query.value(1).toString()},
            {"body", query.value(2).toString()},
            {"data", QJsonDocument::fromJson(query.value(3).toString().toUtf8()).object()},
            {"created_at", QDateTime::fromMSecsSinceEpoch(query.value(4).toLongLong(), Qt::UTC)
                               .toString(Qt::ISODate)},
        });
    }
    query.finish();
    return QJsonObject{{"success", true}, {"notifications", notifications}};
}

QJsonObject Notices::mark_read(qint64 user_id, qint64 notice_id) {
    const QVariant owner = db_.scalar("SELECT user_id FROM notifications WHERE id = ?", {notice_id});
    if (!owner.isValid() || owner.toLongLong() != user_id)
        throw ApiError{404, QStringLiteral("Notification not found")};
    db_.run("UPDATE notifications SET read_ms = COALESCE(read_ms, ?) WHERE id = ?",
            {clock_(), notice_id});
    return QJsonObject{{"success", true}};
}

QJsonObject Notices::register_push_token(qint64 user_id, const JsonBody &body) {
    const QString token = body.text("token", 4096).trimmed();
    const QString app = body.optional_text("app", 64).value_or(QString());
    if (token.isEmpty())
        throw ApiError{400, QStringLiteral("Member \"token\" must not be empty")};
    // A device token belongs to whoever signed in on that device last.
    db_.run("INSERT INTO push_tokens (token, user_id, app, updated_ms) VALUES (?, ?, ?, ?) "
            "ON CONFLICT(token) DO UPDATE SET user_id = excluded.user_id, app = excluded.app, "
            "updated_ms = excluded.updated_ms",
            {token, user_id, app, clock_()});
    return QJsonObject{{"success", true}};
}

QJsonObject Notices::remove_push_token(qint64 user_id, const JsonBody &body) {
    const QString token = body.text("token", 4096).trimmed();
    db_.run("DELETE FROM push_tokens WHERE token = ? AND user_id = ?", {token, user_id});
    return QJsonObject{{"success", true}};
}

QJsonObject Notices::register_messaging_token(qint64 user_id, const QString &session_hash,
                                              const JsonBody &body) {
    const QString token = body.text("fcm_token", 4096).trimmed();
    if (token.isEmpty())
        throw ApiError{400, QStringLiteral("Member \"fcm_token\" must not be empty")};
    // A device has one token at a time, and a token one device.
    db_.run("DELETE FROM messaging_tokens WHERE session_hash = ? AND token <> ?", {session_hash, token});
    db_.run("INSERT INTO messaging_tokens (token, user_id, session_hash, updated_ms) VALUES (?, ?, ?, ?) "
            "ON CONFLICT(token) DO UPDATE SET user_id = excluded.user_id, "
            "session_hash = excluded.session_hash, updated_ms = excluded.updated_ms",
            {token, user_id, session_hash, clock_()});
    return QJsonObject{{"success", true}};
}

QJsonObject Notices::remove_messaging_token(qint64 user_id, const QString &session_hash) {
    db_.run("DELETE FROM messaging_tokens WHERE session_hash = ? AND user_id = ?", {session_hash, user_id});
    return QJsonObject{{"success", true}};
}

}  // namespace devserver
