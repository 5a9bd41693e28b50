#pragma once

#include "service_settings.h"

#include <QJsonObject>
#include <QString>

namespace devserver {

class Database;
class JsonBody;

// In-app notices waiting for a player, and the push tokens of the
// player's devices. Runs inside the caller's transaction.
class Notices {
public:
    static constexpr int PAGE = 50;

    Notices(Database &db, Clock clock) : db_(db), clock_(std::move(clock)) {}

    void add(qint64 user_id, const QString &title, const QString &body, const QJsonObject &data);
    QJsonObject pending(qint64 user_id);
    QJsonObject mark_read(qint64 user_id, qint64 notice_id);
    QJsonObject register_push_token(qint64 user_id, const JsonBody &body);
    QJsonObject remove_push_token(qint64 user_id, const JsonBody &body);
    // The messaging tokens of the head-to-head mode, one per signed-in
    // device: the sign-in (its token hash) stands for the device, since the
    // withdrawal names no token.
    QJsonObject register_messaging_token(qint64 user_id, const QString &session_hash, const JsonBody &body);
    QJsonObject remove_messaging_token(qint64 user_id, const QString &session_hash);

private:
    Database &db_;
    Clock clock_;
};

}  // namespace devserver
