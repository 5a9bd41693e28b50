/*
 * Hands the device's push token to the service for the signed-in player and takes it back on
 * request. register_for_session() starts the add-on, whose token signal leads to _on_token(),
 * which posts the token and saves it on success. forget() raises forgetting_ and goes through
 * _withdraw_when_ready() to _finish_forget(), which calls the waiters. Both paths share token_ and
 * registrations_in_flight_, so a withdrawal is posted only once no registration is awaiting its
 * answer. The session must stay signed in until then, or nothing is withdrawn.
 */
#include "services/push_registration.h"

#include "build_settings.h"
#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/ini_file.h"
#include "core/service_request.h"
#include "platform/push_addon.h"
#include "services/notice_texts.h"
#include "services/update_check.h"

#include <QDir>

namespace {

const QString PUSH_SECTION = QStringLiteral("push");
const QString TOKEN_KEY = QStringLiteral("token");

}  // namespace

PushRegistration::Project PushRegistration::Project::from_build() {
    return {QString::fromUtf8(build_settings::firebase_app_id), QString::fromUtf8(build_settings::firebase_api_key),
            QString::fromUtf8(build_settings::firebase_project), QString::fromUtf8(build_settings::firebase_sender)};
}

PushRegistration::PushRegistration(AppContext &context, QObject *parent)
    : QObject(parent), context_(context), project_(Project::from_build()) {
    call_ = new ServiceRequest(context_.config, &context_.session, this);
    push_ = context_.push;
    if (push_) {
        connect(push_, &PushAddon::token, this, &PushRegistration::_on_token);
        connect(push_, &PushAddon::token_error, this,
                [](const QString &error) { console::warn(QStringLiteral("ToviPush: ") + error); });
    }
}

QString PushRegistration::file_path() const {
    return QDir(context_.data_dir).filePath(QString::fromLatin1(PUSH_FILE));
}

void PushRegistration::register_for_session() {
    const QString session = context_.session.signed_in_token();
    // The session token itself is the key: a new sign-in passes this check, a repeated call in the
    // same session does not.
    if (!push_ || session.isEmpty() || registered_for_ == session || forgetting_) {
        return;
    }
    // Recorded before any answer, so that calls made while the add-on is still working stop at the
    // check above.
    registered_for_ = session;
    push_->request_permissions();
    if (!token_.isEmpty()) {
        _on_token(token_);
        return;
    }
    push_->start(project_.app_id, project_.api_key, project_.project_id, project_.sender,
                 context_.translations.t(notice_texts(), QStringLiteral("channel")));
}

void PushRegistration::_on_token(const QString &token) {
    if (token.isEmpty()) {
        return;
    }
    // Kept even when nobody is signed in, so a later register_for_session() can post it without
    // starting the add-on again.
    token_ = token;
    // While a logout withdraws the token, registering it again would undo
    // the withdrawal.
    if (context_.session.signed_in_token().isEmpty() || forgetting_) {
        return;
    }
    ++registrations_in_flight_;
    const QJsonObject body{{QStringLiteral("token"), token},
                           {QStringLiteral("app"), QString::fromLatin1(UpdateCheck::APP_SLUG)}};
    call_->post(QStringLiteral("/notifications/push-token"), body, [this, token](const ServiceReply &reply) {
        --registrations_in_flight_;
        if (reply.says_success()) {
            _write_file(token);
        }
        // A forget() made during this request is still waiting. With two registrations in flight,
        // the first answer finds the count at 1 and goes no further; the second finds 0 and
        // withdraws.
        if (forgetting_) {
            _withdraw_when_ready();
        }
    });
}

void PushRegistration::_write_file(const QString &token) {
    // The token lets anyone push to this device: readable by the app only.
    if (!ini_file::write_value(file_path(), PUSH_SECTION, TOKEN_KEY, token, true)) {
        console::warn(QStringLiteral("⚠ Could not save ") + QString::fromLatin1(PUSH_FILE));
    }
}

void PushRegistration::forget(std::function<void()> done) {
    // Queued before the check below, so a call made during a withdrawal is answered by it too.
    if (done) {
        forget_waiters_.append(std::move(done));
    }
    if (forgetting_) {
        return;
    }
    forgetting_ = true;
    _withdraw_when_ready();
}

void PushRegistration::_withdraw_when_ready() {
    // A registration still on its way could reach the service after the
    // withdrawal and leave the device registered for a signed-out player;
    // its completion brings us back here.
    if (registrations_in_flight_ > 0) {
        return;
    }
    if (token_.isEmpty() || context_.session.signed_in_token().isEmpty()) {
        _finish_forget();
        return;
    }
    // The reply is not looked at: the waiters run after a failure as well, so a logout is not held
    // up by it.
    call_->post(QStringLiteral("/notifications/push-token/remove"), QJsonObject{{QStringLiteral("token"), token_}},
                [this](const ServiceReply &) { _finish_forget(); });
}

void PushRegistration::_finish_forget() {
    registered_for_.clear();
    forgetting_ = false;
    // The flag is reset and the list emptied before any waiter runs. A waiter may therefore call
    // forget() again without changing the list being walked.
    const QList<std::function<void()>> waiters = std::exchange(forget_waiters_, {});
    for (const auto &done : waiters) {
        done();
    }
}
