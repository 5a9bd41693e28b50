#include "fake_push_addon.h"

#include <QTimer>

void FakePushAddon::start(const QString &app_id, const QString &api_key, const QString &project_id,
                          const QString &sender, const QString &channel_name) {
    start_calls.append({app_id, api_key, project_id, sender, channel_name});
    if (!token_on_start.isEmpty()) {
        deliver_token(token_on_start);
    }
}

void FakePushAddon::deliver_token(const QString &value) {
    QTimer::singleShot(0, this, [this, value] { emit token(value); });
}

void FakePushAddon::deliver_error(const QString &error) {
    QTimer::singleShot(0, this, [this, error] { emit token_error(error); });
}
