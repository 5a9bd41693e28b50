/*
 * Builds one client's services over a temporary directory and signs it in by waiting on the
 * asynchronous login call.
 */
#include "support/service_phone.h"

#include "models/user.h"
#include "support/app_fixture.h"

#include <QTest>
#include <optional>

ServicePhone::ServicePhone(quint16 port)
    : config(AppFixture::local_settings(port), [](const char *) { return QString(); }),
      session(data.path(),
              GlobalSession::session_pass_phrase(device.unique_id(), device.app_name(), QStringLiteral("rulotov"))),
      translations(data.path(), device.locale_name()),
      context{config, session, translations, tones, device, urls, data.path()} {}

bool ServicePhone::sign_in(const QString &identifier, const QString &password, int wait_ms) {
    std::optional<LoginResult> result;
    QObject owner;
    User::login(config, &owner, identifier, password, [&](const LoginResult &r) { result = r; });
    // On a timeout `result` is still empty, and the || returns before it is read. A refused login
    // also leaves here, so the session is saved only after a success.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, wait_ms) || !result->success)
        return false;
    session.save_session(result->user.to_dict(), result->token);
    return true;
}
