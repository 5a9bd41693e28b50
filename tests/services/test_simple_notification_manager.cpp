// The notification poller against the scripted service: which notices it
// takes, where it shows them, its one fetch at a time with its own
// abandonment, and its silence while nobody is signed in.
#include "core/config.h"
#include "core/global_session.h"
#include "core/notification_target.h"
#include "core/screen_host.h"
#include "core/screen_scale.h"
#include "services/simple_notification_manager.h"
#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/fake_platform_plugins.h"
#include "support/fake_service.h"
#include "support/screen_pictures.h"
#include "screen/main_window.h"
#include "widgets/floating_notification.h"
#include "widgets/overlay_layer.h"

#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Declared before any table uses it: a release build refuses it later.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Longest time in milliseconds for one wait; long enough for the panel's slide as well as for a
// request.
constexpr int WAIT_MS = 10'000;

// A screen with a notice panel of its own.
class PanelScreen : public QWidget, public NotificationTarget {
public:
    // Entries at the same index in the two lists come from the same call.
    QStringList messages;
    QList<double> durations;
    void show_notification(const QString &message, double duration_seconds) override {
        messages.append(message);
        durations.append(duration_seconds);
    }
};

// A host that shows whatever screen the test points it at. It refuses to change screens, so a
// notice cannot move the test elsewhere.
class OneScreenHost : public ScreenHost {
public:
    // Not owned. Tests swap it between calls, and the poller asks for the current screen each time
    // it shows a notice.
    QWidget *screen = nullptr;
    bool change_screen(const QString &) override { return false; }
    void present_screen(QWidget *) override {}
    QWidget *current_screen() const override { return screen; }
};

// Builds one record as the service sends it. The body follows from the title: "seven" gives "seven
// body". An undefined id leaves the key out altogether, which stands for a record without an id.
QJsonObject notice(const QJsonValue &id, const QString &title) {
    QJsonObject record{{"title", title}, {"body", title + QStringLiteral(" body")}, {"data", QJsonObject{}}};
    if (!id.isUndefined())
        record.insert("id", id);
    return record;
}

FakeReply pending(const QJsonArray &notices) {
    return FakeReply::json(QJsonObject{{"success", true}, {"notifications", notices}});
}

// A signed-out device. The poller is declared last because it refers to the members above it, and
// so it is destroyed first. Without a notifier record it gets a null system notifier and notices
// appear inside the app.
struct Phone {
    explicit Phone(FakeService &service, std::shared_ptr<FakeSystemNotifier::Record> notifier = {})
        : config(AppFixture::local_settings(service.port()), [](const char *) { return QString(); }),
          session(data.path(), QStringLiteral("pass phrase of this test")),
          poller(config, session, host, overlay,
                 notifier ? std::make_unique<FakeSystemNotifier>(notifier) : nullptr) {
        // Nothing lays the overlay out here, and the floating panel takes its width and its scale
        // from this size.
        overlay.resize(412, 915);
        // A plain QWidget is not a NotificationTarget, so by default notices go to the overlay.
        host.screen = &plain_screen;
    }
    void sign_in() { session.save_session(QJsonObject{{"id", 1}}, QStringLiteral("tok")); }

    QTemporaryDir data;
    Config config;
    GlobalSession session;
    OverlayLayer overlay;
    QWidget plain_screen;
    OneScreenHost host;
    SimpleNotificationManager poller;
};

}  // namespace

class TestSimpleNotificationManager : public QObject {
    Q_OBJECT

private slots:
    // A notice is taken if its id is above the highest one seen so far, which starts at 0. In
    // reply order, 7 is taken, then 9; 8 is dropped because 9 came before it, and the record
    // without an id is dropped too. Sorting the reply first would change this result.
    void takes_only_newer_ids_in_reply_order() {
        FakeService service;
        QVERIFY(service.listen());
        service.route("GET", "/api/v1/notifications/pending",
                      pending({notice(7, "seven"), notice(9, "nine"), notice(8, "eight"),
                               notice(QJsonValue::Undefined, "no id")}));
        service.route("POST", "/api/v1/notifications/7/read", FakeReply::json(QJsonObject{{"success", true}}));
        service.route("POST", "/api/v1/notifications/9/read", FakeReply::json(QJsonObject{{"success", true}}));
        // The notifier itself moves into the poller, so what it was asked to show is kept in this
        // shared record.
        auto record = std::make_shared<FakeSystemNotifier::Record>();
        Phone phone(service, record);
        phone.sign_in();
        ConsoleCapture console;
        QSignalSpy received(&phone.poller, &SimpleNotificationManager::notification_received);
        QSignalSpy fetched(&phone.poller, &SimpleNotificationManager::fetch_finished);
        phone.poller.start_polling();
        QVERIFY(record->attached);
        QVERIFY(console.contains(QStringLiteral("✓ Notification polling started")));
        // Polls at once and does not wait for the first tick of the timer.
        phone.poller.poll();
        QVERIFY(fetched.wait(WAIT_MS));

        QCOMPARE(received.count(), 2);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("seven"));
        QCOMPARE(received.at(1).at(0).toString(), QStringLiteral("nine"));
        QCOMPARE(phone.poller.last_notification_id(), 9);
        QCOMPARE(record->shown, (QList<QPair<QString, QString>>{{"seven", "seven body"}, {"nine", "nine body"}}));
        QVERIFY(console.contains(QStringLiteral("📬 Notification: seven")));
        QVERIFY(console.contains(QStringLiteral("🔔 nine: nine body")));
        // One fetch and one read mark for each of the two notices taken.
        QVERIFY(service.wait_for_requests(3, WAIT_MS));
        QCOMPARE(service.count("POST", "/api/v1/notifications/7/read"), 1);
        QCOMPARE(service.count("POST", "/api/v1/notifications/9/read"), 1);
        QCOMPARE(service.count("POST", "/api/v1/notifications/8/read"), 0);
        // Index 0 is the fetch, so this is the first read mark. It sends an empty JSON object and
        // the bearer of the session.
        const FakeRequest read = service.log().value(1);
        QCOMPARE(read.body, QByteArray("{}"));
        QCOMPARE(read.header("authorization"), QByteArray("Bearer tok"));

        // The same notices again are not shown again.
        phone.poller.poll();
        // Waits for a second fetch_finished. The highest id is now 9, and none of 7, 9 and 8 is
        // above it.
        QVERIFY(fetched.wait(WAIT_MS));
        QCOMPARE(received.count(), 2);
    }

    void shown_where_the_screen_wants_it() {
        FakeService service;
        QVERIFY(service.listen());
        Phone phone(service);
        PanelScreen panel_screen;
        phone.host.screen = &panel_screen;
        // Calling this directly needs no sign-in and no service reply.
        phone.poller.show_notification(QStringLiteral("Match"), QStringLiteral("found"), {});
        // A screen with its own panel gets title and body as one text with a line break between
        // them, for 5 seconds, and the overlay stays empty.
        QCOMPARE(panel_screen.messages, QStringList{QStringLiteral("Match\nfound")});
        QCOMPARE(panel_screen.durations, QList<double>{5.0});
        QVERIFY(phone.overlay.findChildren<FloatingNotification *>().isEmpty());

        // Elsewhere: the floating panel, full width, 80 px, which slides in,
        // stays, slides out and removes itself.
        phone.host.screen = &phone.plain_screen;
        phone.poller.show_notification(QStringLiteral("Win"), QStringLiteral("+10"), {});
        // A second notice does not wait for the first to leave: both panels exist at the same
        // time.
        phone.poller.show_notification(QStringLiteral("Second"), QStringLiteral("at once"), {});
        const auto panels = phone.overlay.findChildren<FloatingNotification *>();
        QCOMPARE(panels.size(), 2);
        // findChildren() lists children in the order they were added, so this is the panel for
        // "Win".
        FloatingNotification *panel = panels.first();
        QCOMPARE(panel->title_label()->text(), QStringLiteral("Win"));
        QCOMPARE(panel->body_label()->text(), QStringLiteral("+10"));
        // The texts come from the service, so markup in them must be shown as it is and not
        // interpreted.
        QCOMPARE(panel->title_label()->textFormat(), Qt::PlainText);
        QCOMPARE(panel->size(), QSize(412, ScreenScale::for_window(phone.overlay.size()).px(
                                               FloatingNotification::PANEL_HEIGHT)));
        QTRY_COMPARE_WITH_TIMEOUT(panel->pos(), QPoint(0, 0), WAIT_MS);
        // QPointer turns null when the panel is deleted, which shows that it removes itself and is
        // not just hidden.
        QPointer<FloatingNotification> gone(panel);
        // Starts the slide out now instead of waiting for the time the panel normally stays.
        panel->leave();
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), WAIT_MS);
        QCOMPARE(phone.overlay.findChildren<FloatingNotification *>().size(), 1);
    }

    void picture_over_a_screen() {
        AppFixture app;
        QVERIFY(app.ok());
        app.window->resize(412, 915);
        app.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
        QVERIFY(app.open(QStringLiteral("screen/startPage")));
        // The real main window acts as the host here, and its own overlay carries the panel.
        SimpleNotificationManager poller(*app.config, *app.session, *app.window, *app.window->overlay(), nullptr);
        poller.show_notification(QStringLiteral("Tournament starts soon"),
                                 QStringLiteral("The Diamond pool opens at 20:00"), {});
        const auto panels = app.window->overlay()->findChildren<FloatingNotification *>();
        QCOMPARE(panels.size(), 1);
        // The panel slides in, so the picture must wait until it has reached its place.
        QTRY_COMPARE_WITH_TIMEOUT(panels.first()->pos(), QPoint(0, 0), WAIT_MS);
        keep_screen_picture(app.window->grab().toImage(), QStringLiteral("floating_notification.png"));
    }

    void hung_fetch_is_abandoned_and_the_next_tick_fetches_again() {
        FakeService service;
        QVERIFY(service.listen());
        service.route("GET", "/api/v1/notifications/pending", FakeReply::held());
        Phone phone(service);
        // Keeps the normal poll interval and shortens the abandonment to 0.2 seconds, so the held
        // fetch is given up quickly.
        phone.poller.set_intervals(SimpleNotificationManager::POLL_SECONDS, 0.2);
        phone.sign_in();
        QSignalSpy fetched(&phone.poller, &SimpleNotificationManager::fetch_finished);
        phone.poller.poll();
        // The flag is set within poll() itself. That is what makes the next call return without
        // sending.
        QVERIFY(phone.poller.fetch_in_flight());
        // While it hangs, ticks send nothing.
        phone.poller.poll();
        QVERIFY(service.wait_for_requests(1, WAIT_MS));
        // The service does not answer, so this signal can come only from the abandonment. It must
        // also clear the flag, or polling would stop for good after one hung request.
        QVERIFY(fetched.wait(WAIT_MS));
        QVERIFY(!phone.poller.fetch_in_flight());
        QCOMPARE(service.count("GET", "/api/v1/notifications/pending"), 1);
        // A new request reaches the service, which brings the log to two.
        phone.poller.poll();
        QVERIFY(service.wait_for_requests(2, WAIT_MS));
    }

    void signed_out_sends_nothing() {
        FakeService service;
        QVERIFY(service.listen());
        Phone phone(service);
        // Ticks every 10 milliseconds, so three of them take little time.
        phone.poller.set_intervals(0.01, 1.0);
        phone.poller.start_polling();
        QVERIFY(phone.poller.poll_timer());
        // Counting ticks shows that the timer really ran; without this an empty log could simply
        // mean that no poll was attempted.
        QSignalSpy ticks(phone.poller.poll_timer(), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, WAIT_MS);
        QCOMPARE(service.log().size(), 0);
        phone.poller.stop_polling();
        QVERIFY(!phone.poller.is_polling());
    }

    void failed_fetches_show_nothing_data() {
        QTest::addColumn<FakeReply>("reply");
        // The rows with status 500 and "success": false both carry a notice with id 5, which would
        // be taken from a good reply. Their failure, not an empty list, is what keeps it back.
        QTest::newRow("status 500") << FakeReply::json(
            QJsonObject{{"success", true}, {"notifications", QJsonArray{notice(5, "x")}}}, 500);
        QTest::newRow("not JSON") << FakeReply::text("<html>");
        QTest::newRow("success false")
            << FakeReply::json(QJsonObject{{"success", false}, {"notifications", QJsonArray{notice(5, "x")}}});
    }
    void failed_fetches_show_nothing() {
        QFETCH(FakeReply, reply);
        FakeService service;
        QVERIFY(service.listen());
        service.route("GET", "/api/v1/notifications/pending", reply);
        Phone phone(service);
        phone.sign_in();
        QSignalSpy received(&phone.poller, &SimpleNotificationManager::notification_received);
        QSignalSpy fetched(&phone.poller, &SimpleNotificationManager::fetch_finished);
        phone.poller.poll();
        // fetch_finished is emitted for failed fetches as well.
        QVERIFY(fetched.wait(WAIT_MS));
        QCOMPARE(received.count(), 0);
        // The highest id must stay 0. If a failed reply raised it to 5, the same notice would be
        // dropped when a later fetch succeeds.
        QCOMPARE(phone.poller.last_notification_id(), 0);
    }
};

// Panels and screens are widgets, so this test needs a full QApplication.
QTEST_MAIN(TestSimpleNotificationManager)
#include "test_simple_notification_manager.moc"
