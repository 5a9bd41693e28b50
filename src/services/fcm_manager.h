#pragma once

#include "platform/push_messaging_plugin.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class Config;
class GlobalSession;
class PlatformPlugins;
class ServiceRequest;
struct ServiceReply;

// Connects a phone build to its push-messaging plugin: registers the
// device's token with the service under "/register-fcm" once, and turns the
// head-to-head mode's push messages into session values. Reports only to
// the console; on a desktop build it does nothing after one line.
class FcmManager : public QObject {
    Q_OBJECT
public:
    FcmManager(Config &config, GlobalSession &session, PlatformPlugins &platform, QObject *parent = nullptr);

    // Looks the plugin up and asks for the token before listening to it, so
    // the plugin delivers the token only after get_token has returned.
    void start();

    // Withdraws the known token from the service (not waiting for the
    // answer) and forgets it.
    void unregister_token();
    QString get_fcm_token() const { return fcm_token_; }
    bool is_fcm_available() const { return plugin_ != nullptr; }

    // One push message as the plugin delivers it.
    void handle_message(const QJsonObject &message);

signals:
    void notification_received(const QString &type, const QJsonObject &data);
    // After each registration's answer (or its failure), for tests.
    void registration_finished();

private:
    void _on_token(const QString &token);
    void _on_registered(const ServiceReply &reply);

    Config &config_;
    GlobalSession &session_;
    PlatformPlugins &platform_;
    ServiceRequest *registration_ = nullptr;
    ServiceRequest *withdrawal_ = nullptr;
    QPointer<PushMessagingPlugin> plugin_;
    QString fcm_token_;
};
