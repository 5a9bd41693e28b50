#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// The push-messaging plugin of a phone build, as the push token manager
// uses it. Every member is optional on a real device (a plugin of another
// version may lack any of them), so callers ask `offers` before using one.
class PushMessagingPlugin : public QObject {
    Q_OBJECT
public:
    enum class Member {
        GetToken,             // get_token()
        TokenReceived,        // the token_received event
        NotificationReceived, // the notification_received event
    };

    using QObject::QObject;

    virtual bool offers(Member member) const = 0;
    // Asks for the device's token; it arrives later through token_received,
    // never from within this call. Only when offers(GetToken).
    virtual void get_token() = 0;

signals:
    void token_received(const QString &token);
    // One push message: "type" and "data".
    void notification_received(const QJsonObject &message);
};
