#include "support/app_fixture.h"

#include "build_settings.h"

#include <QStandardPaths>
#include <QWidget>

class AppFixture::RecordingHost : public ScreenHost {
public:
    RecordingHost(AppFixture &fixture) : fixture_(fixture) {}
    bool change_screen(const QString &screen_id) override {
        fixture_.requested_screens.append(screen_id);
        return fixture_.window->change_screen(screen_id);
    }
    void present_screen(QWidget *screen) override { fixture_.window->present_screen(screen); }
    QWidget *current_screen() const override { return fixture_.window->current_screen(); }

private:
    AppFixture &fixture_;
};

ConfigSettings AppFixture::local_settings(quint16 port) {
    ConfigSettings s;
    s.use_network_ip = false;
    s.network_ip = QStringLiteral("game.tovi.invalid");
    s.use_ssl = false;
    s.port = QString::number(port);
    s.debug_build = true;
    return s;
}

AppFixture::AppFixture(const QString &locale, quint16 service_port) {
    QStandardPaths::setTestModeEnabled(true);
    device.locale = locale;
    if (!data.isValid() || !service.listen()) {
        return;
    }
    // The test Config never reads the process environment.
    config = std::make_unique<Config>(local_settings(service_port != 0 ? service_port : service.port()), [](const char *) { return QString(); });
    session = std::make_unique<GlobalSession>(
        data.path(), GlobalSession::session_pass_phrase(device.unique_id(), device.app_name(),
                                                        QString::fromUtf8(build_settings::session_word)));
    translations = std::make_unique<GlobalTranslations>(data.path(), device.locale_name());
    tones = std::make_unique<ToneOutput>();
    tones->set_device_output(false);
    context = std::make_unique<AppContext>(AppContext{*config, *session, *translations, *tones, device, urls,
                                                      data.path(), nullptr, nullptr, &vibrator});
    register_app_screens(registry);
    window = std::make_unique<MainWindow>(*context, registry);
    window->resize(720, 1280);
    host_ = std::make_unique<RecordingHost>(*this);
    session->set_screen_host(host_.get());
    ok_ = true;
}

AppFixture::~AppFixture() {
    if (session) {
        session->set_screen_host(nullptr);
    }
    // The window (and the screen on display) goes before the services the
    // screen holds references to.
    window.reset();
}

void AppFixture::sign_in(const QJsonObject &user, const QString &token) {
    QJsonObject record = user;
    if (record.isEmpty()) {
        record = QJsonObject{{QStringLiteral("id"), QStringLiteral("7")},
                             {QStringLiteral("phone"), QStringLiteral("+50937000000")},
                             {QStringLiteral("played_balance"), 25.0},
                             {QStringLiteral("real_balance"), 4.5}};
    }
    session->save_session(record, token);
}

QWidget *AppFixture::open(const QString &screen_id) {
    if (!window->change_screen(screen_id)) {
        return nullptr;
    }
    return window->current_screen();
}
