#pragma once

#include "platform/platform_plugins.h"
#include "platform/push_messaging_plugin.h"
#include "platform/system_notifier.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QTimer>
#include <memory>

// A push-messaging plugin that offers any subset of its members. Asked for
// a token, it hands out `token` on a later turn of the loop, as a real one
// does.
class FakePushPlugin : public PushMessagingPlugin {
    Q_OBJECT
public:
    QSet<Member> members{Member::GetToken, Member::TokenReceived, Member::NotificationReceived};
    QString token = QStringLiteral("device-token-1");
    int token_requests = 0;

    bool offers(Member member) const override { return members.contains(member); }
    void get_token() override {
        ++token_requests;
        QTimer::singleShot(0, this, [this] { emit token_received(token); });
    }
};

// A system notifier that records what it was asked to post.
class FakeSystemNotifier : public SystemNotifier {
public:
    struct Record {
        bool attached = false;
        QList<QPair<QString, QString>> shown;
    };
    explicit FakeSystemNotifier(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    void attach(QObject &) override { record_->attached = true; }
    void show_notification(const QString &title, const QString &body) override {
        record_->shown.append({title, body});
    }

private:
    std::shared_ptr<Record> record_;
};

// The platform of a phone build, with whatever components a test gives it.
class FakePlatformPlugins : public PlatformPlugins {
public:
    bool android = true;
    FakePushPlugin *plugin = nullptr;  // not owned
    std::shared_ptr<FakeSystemNotifier::Record> notifier;  // null: no notifier
    int plugin_lookups = 0;

    bool is_android() const override { return android; }
    std::unique_ptr<SystemNotifier> create_system_notifier() override {
        return notifier ? std::make_unique<FakeSystemNotifier>(notifier) : nullptr;
    }
    PushMessagingPlugin *push_messaging_plugin() override {
        ++plugin_lookups;
        return plugin;
    }
};
