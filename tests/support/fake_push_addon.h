#pragma once

#include "platform/push_addon.h"

#include <QList>
#include <QStringList>

// A push add-on driven by the test: it records every start and permission
// request, and delivers tokens and errors when told to (on a later turn of
// the main loop, as the real one does).
class FakePushAddon : public PushAddon {
    Q_OBJECT
public:
    using PushAddon::PushAddon;

    // The five texts of each start call, in order.
    QList<QStringList> start_calls;
    int permission_requests = 0;
    // When set, every start call is answered with this token.
    QString token_on_start;

    void start(const QString &app_id, const QString &api_key, const QString &project_id,
               const QString &sender, const QString &channel_name) override;
    void request_permissions() override { ++permission_requests; }

    void deliver_token(const QString &value);
    void deliver_error(const QString &error);
};
