#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

struct AppContext;
class PushAddon;
class ServiceRequest;

// Registers the device's push token with the service once per sign-in
// (kept in "push.cfg", readable by the app only) and withdraws it at
// logout.
class PushRegistration : public QObject {
    Q_OBJECT
public:
    static constexpr const char *PUSH_FILE = "push.cfg";

    // The push project's values, handed to the add-on unchanged. They belong
    // to the deployment and come from the build settings.
    struct Project {
        QString app_id;
        QString api_key;
        QString project_id;
        QString sender;

        static Project from_build();
    };

    // The add-on, when the context has one, is listened to from here on.
    explicit PushRegistration(AppContext &context, QObject *parent = nullptr);

    // Asks the add-on for the token once per signed-in player; a token
    // already known is registered again for a new player.
    void register_for_session();
    // Withdraws the registered token from the service and calls `done`
    // once the service has answered (or the request failed or timed out);
    // at once when there is nothing to withdraw. Calls made while a
    // withdrawal is under way share its answer.
    void forget(std::function<void()> done);

    void set_project(const Project &project) { project_ = project; }
    QString token() const { return token_; }
    QString file_path() const;

private:
    void _on_token(const QString &token);
    void _write_file(const QString &token);
    void _withdraw_when_ready();
    void _finish_forget();

    AppContext &context_;
    Project project_;
    QPointer<PushAddon> push_;
    ServiceRequest *call_ = nullptr;
    QString token_;
    QString registered_for_;
    int registrations_in_flight_ = 0;
    bool forgetting_ = false;
    QList<std::function<void()>> forget_waiters_;
};
