// The composition root: builds the global services once, in start-up order,
// hands them to the window and the screens, and opens the first screen.
#include "build_settings.h"
#include "debug_test_hook.h"
#include "core/app_context.h"
#include "core/colour_marks_setting.h"
#include "core/config.h"
#include "core/data_directory.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/sound_setting.h"
#include "platform/content_packages.h"
#include "platform/desktop_push_addon.h"
#include "platform/platform_plugins.h"
#include "platform/device_info.h"
#include "platform/tone_output.h"
#include "platform/url_opener.h"
#include "platform/vibrator.h"
#include "screen/main_window.h"
#include "screen/screen_registry.h"
#include "services/auto_updater.h"
#include "services/fcm_manager.h"
#include "services/simple_notification_manager.h"
#include "services/tovi_notices.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>

// Called once the first frame is up, before anything is printed: the
// start-up benchmark counts the instructions run until this call
// (callgrind --dump-before), not the quitting after it.
extern "C" [[gnu::noinline]] void first_frame_reached() {
    asm volatile("");
}

namespace {
// For the start-up benchmark: after the window's first paint, print the
// wall-clock time and the resident memory, then quit.
class FirstFrameProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, [] {
                first_frame_reached();
                std::printf("first_frame epoch_ms=%lld rss_kb=%lld\n",
                            static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), resident_kb());
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return false;
    }

private:
    static long long resident_kb() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) {
            return 0;
        }
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
        return 0;
    }
    bool seen_ = false;
};
// The value of a start option given as "NAME VALUE" or "NAME=VALUE".
QString start_option(const QStringList &arguments, const QString &name) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name && i + 1 < arguments.size()) {
            return arguments[i + 1];
        }
        if (arguments[i].startsWith(name + QLatin1Char('='))) {
            return arguments[i].mid(name.size() + 1);
        }
    }
    return QString();
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(build_settings::app_name));
    QApplication::setOrganizationName(QStringLiteral("ToviRulo"));
    console::install_plain_handler();

    const QString data_dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    data_directory::prepare(data_dir);
    DesktopDeviceInfo device;

    Config config(ConfigSettings::from_build());
    config.print_startup_lines();
    SoundSetting::load_into(config, data_dir);
    ColourMarksSetting::load_into(config, data_dir);

    GlobalSession session(data_dir, GlobalSession::session_pass_phrase(
                                        device.unique_id(), device.app_name(),
                                        QString::fromUtf8(build_settings::session_word)));
    GlobalTranslations translations(data_dir, device.locale_name());
    // The language holder that set_language makes goes at the root of the
    // object tree, which is the app. (Destroyed before the app, the
    // service leaves its parent on its own.)
    translations.setParent(&app);
    ToneOutput tones;
    DesktopUrlOpener urls;
    DesktopVibrator vibrator;
    AppContext context{config, session, translations, tones, device, urls, data_dir, nullptr, nullptr, &vibrator};

    ScreenRegistry registry;
    register_app_screens(registry);
    MainWindow window(context, registry);
    window.resize(450, 800);
    session.set_screen_host(&window);

    // The notices service needs the window's overlay layer, so it comes
    // after the window; it starts before the first screen shows.
    DesktopPushAddon push;
    context.push = &push;
    ToviNotices notices(context, *window.overlay());
    context.notices = &notices;
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &notices,
                     &ToviNotices::on_application_state_changed);
    notices.start();

    // The other background services. Which run where is the README's
    // start-up list: the patch updater and the push token manager in every
    // build (the latter says once that a desktop has no push plugin); the
    // notification poller only where the platform has a system notifier,
    // since elsewhere it would only show each notice a second time beside
    // the notices service's banner.
    DesktopPlatformPlugins platform;
    ContentPackages content;
    AutoUpdater updater(config, content, data_dir);
    QObject::connect(&updater, &AutoUpdater::patch_applied, &translations, [&translations, &content] {
        translations.load_texts_from(content.resolve(QString::fromLatin1(GlobalTranslations::TABLE_RESOURCE)));
    });
    updater.watch_close_of(window);
    updater.start();
    FcmManager fcm(config, session, platform);
    fcm.start();
    std::unique_ptr<SimpleNotificationManager> poller;
    if (std::unique_ptr<SystemNotifier> notifier = platform.create_system_notifier()) {
        poller = std::make_unique<SimpleNotificationManager>(config, session, window, *window.overlay(),
                                                             std::move(notifier));
        poller->start_polling();
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&updater, &poller] {
        updater.stop();
        if (poller) {
            poller->stop_polling();
        }
    });

    if (QCoreApplication::arguments().contains(QStringLiteral("--exit-after-first-frame"))) {
        window.installEventFilter(new FirstFrameProbe(&window));
    }
    // A tester's way into a screen no menu leads to, in every build:
    // "--open screen/beforePlayPage" (or --open=ID). The screen checks the
    // sign-in itself; when it sends a signed-out player to the login screen,
    // the player comes back to it once signed in and home.
    const QString open_id = start_option(QCoreApplication::arguments(), QStringLiteral("--open"));
    if (!open_id.isEmpty() && !registry.contains(open_id)) {
        console::error(QStringLiteral("❌ --open: no screen named ") + open_id);
    }
    // A debug build may be asked to open one game directly (the test hook).
    if (!DebugTestHook::open_from_environment(context)) {
        if (registry.contains(open_id)) {
            auto *way_back = new QObject(&window);
            QObject::connect(
                &session, &GlobalSession::session_saved, way_back,
                [&window, &session, open_id, way_back] {
                    QObject::connect(&window, &MainWindow::screen_changed, way_back,
                                     [&session, open_id, way_back](const QString &id) {
                                         if (id != QLatin1String("screen/homePage")) {
                                             return;
                                         }
                                         way_back->deleteLater();
                                         QTimer::singleShot(0, &session,
                                                            [&session, open_id] { session.safe_change_scene(open_id); });
                                     });
                },
                Qt::SingleShotConnection);
            session.safe_change_scene(open_id);
        } else {
            session.safe_change_scene(QStringLiteral("screen/startPage"));
        }
    }
    window.show();
    return app.exec();
}
