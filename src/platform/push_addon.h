#pragma once

#include <QObject>
#include <QString>

// The maker's push add-on as the notices service sees it: it is started once
// with the push project's values and the name of its notification channel,
// obtains the device's push token in its own way (asking the system and the
// push vendor as it needs), and reports the token, or an error, later.
// Android builds ship the real add-on; the desktop build has one that never
// reports a token; tests deliver tokens by hand.
class PushAddon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Must not report synchronously: `token` and `token_error` come on a
    // later turn of the main loop, so a caller may connect before or after.
    virtual void start(const QString &app_id, const QString &api_key, const QString &project_id,
                       const QString &sender, const QString &channel_name) = 0;

    // Asks the system for the runtime permissions that let push messages be
    // shown (Android). Platforms without such permissions do nothing.
    virtual void request_permissions() {}

signals:
    void token(const QString &token);
    void token_error(const QString &error);
};
