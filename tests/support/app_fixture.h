#pragma once

#include "core/app_context.h"
#include "core/config.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "platform/device_info.h"
#include "platform/tone_output.h"
#include "platform/url_opener.h"
#include "screen/main_window.h"
#include "screen/screen_registry.h"
#include "support/fake_service.h"
#include "support/fake_vibrator.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Everything a screen or service test needs: a temporary data directory, a
// scripted service on loopback, a Config pointed at it (local, no TLS), the
// global services built as the app builds them, and a real main window
// hosting the app's screens. Build it before the thing under test.
class AppFixture {
public:
    // `locale` is the device locale the translations start from.
    // With `service_port` the Config talks to that service on loopback (the
    // reference service of an end-to-end test) instead of the scripted one.
    explicit AppFixture(const QString &locale = QStringLiteral("en_US"), quint16 service_port = 0);
    ~AppFixture();

    bool ok() const { return ok_; }

    QTemporaryDir data;
    FakeService service;
    FixedDeviceInfo device;
    std::unique_ptr<Config> config;
    std::unique_ptr<GlobalSession> session;
    std::unique_ptr<GlobalTranslations> translations;
    std::unique_ptr<ToneOutput> tones;
    RecordingUrlOpener urls;
    FakeVibrator vibrator;
    std::unique_ptr<AppContext> context;
    ScreenRegistry registry;
    std::unique_ptr<MainWindow> window;

    // Every screen id asked for through the session's switch, known or not.
    QStringList requested_screens;

    // Signs a player in without the login screen.
    void sign_in(const QJsonObject &user = {}, const QString &token = QStringLiteral("test-token"));
    // Opens a registered screen in the window and answers it (nullptr when
    // the id is unknown).
    QWidget *open(const QString &screen_id);
    QString current_screen_id() const { return window->current_screen_id(); }
    QString data_file(const QString &name) const { return data.filePath(name); }

    // A debug build's settings for plain http to a service on loopback `port`;
    // the end-to-end tests point them at the reference service.
    static ConfigSettings local_settings(quint16 port);

private:
    class RecordingHost;
    std::unique_ptr<RecordingHost> host_;
    bool ok_ = false;
};
