#pragma once

#include "platform/push_addon.h"

// Desktop machines have no push service: the add-on is there so the app runs
// the same code everywhere, and it simply never reports a token.
class DesktopPushAddon : public PushAddon {
    Q_OBJECT
public:
    using PushAddon::PushAddon;

    void start(const QString &app_id, const QString &api_key, const QString &project_id,
               const QString &sender, const QString &channel_name) override;
};
