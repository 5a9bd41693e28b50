#pragma once

#include "core/app_context.h"
#include "core/config.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "platform/device_info.h"
#include "platform/tone_output.h"
#include "platform/url_opener.h"

#include <QString>
#include <QTemporaryDir>

// One player's phone against a service on loopback: the global services
// the app builds, in their own data directory, pointed at the service's
// port. The session is sealed with the pass phrase the app derives from
// the device.
struct ServicePhone {
    explicit ServicePhone(quint16 port);

    // Signs in through the client's own login call and keeps the session,
    // as the login screen does; false when no successful answer came
    // within `wait_ms`.
    bool sign_in(const QString &identifier, const QString &password, int wait_ms = 20'000);

    QTemporaryDir data;
    FixedDeviceInfo device;
    RecordingUrlOpener urls;
    Config config;
    GlobalSession session;
    GlobalTranslations translations;
    ToneOutput tones;
    AppContext context;
};
