/*
 * Drives ToviNotices against a scripted FakeService and checks what the player and the service
 * would notice: banners, update cards, stored settings files, opened links and the request log. A
 * test sets the reply fields, usually signs in, starts a check, a poll or a push withdrawal, waits
 * for its signal or callback, and then compares. The route handlers read those fields when a
 * request arrives, so a test can change the next answer between two calls. Polls need a session
 * token, so sign_in() comes before run_poll(); the update check runs with or without one.
 */
#include "services/tovi_notices.h"

#include "core/game_screen_info.h"
#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/fake_push_addon.h"
#include "support/screen_pictures.h"
#include "support/test_files.h"
#include "widgets/notice_banner.h"
#include "widgets/overlay_layer.h"
#include "widgets/update_card.h"

#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// A screen that shows one ball-sort game, as the game screen does.
class GameScreen : public QWidget, public GameScreenInfo {
public:
    explicit GameScreen(qint64 game_id) : game_id_(game_id) {}
    // Matches exactly one game id, so a game_result notice for game 42 is held back over
    // GameScreen(42) but gets a banner over GameScreen(43).
    bool showing_game(qint64 game_id) const override { return game_id == game_id_; }

private:
    qint64 game_id_;
};

// Something to look at behind the overlay when no app screen is at hand.
class BackdropScreen : public QWidget {
protected:
    // The gradient is rebuilt from height() at each paint, so it spans the whole widget at
    // whatever size the window gives it.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(0x2a, 0x1b, 0x5e));
        gradient.setColorAt(1, QColor(0x14, 0x0f, 0x2e));
        painter.fillRect(rect(), gradient);
    }
};

// Leaving out data does not leave out the key: a default QJsonValue is null, not undefined, so the
// record then carries "data":null. Passing QJsonValue::Undefined explicitly, as the "no data" row
// does, is what produces a record without the key.
QJsonObject notice(qint64 id, const QString &title, const QString &body, const QJsonValue &data = {}) {
    // The id goes in as a double, which holds whole numbers exactly up to 2^53, far above the ids
    // used here.
    QJsonObject record{{QStringLiteral("id"), double(id)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("body"), body}};
    if (!data.isUndefined()) {
        record.insert(QStringLiteral("data"), data);
    }
    return record;
}

// The last request to `path` in the log, or an empty one.
FakeRequest last_request(const FakeService &service, const QByteArray &path) {
    const QList<FakeRequest> log = service.log();
    // Searches from the newest entry back, so after several registrations this finds the latest,
    // for example the one sent with tok-b and not the earlier one with tok-a. The path alone is
    // compared; the method is not.
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (it->path() == path) {
            return *it;
        }
    }
    return {};
}

// The "/read" ending matters: the fallback handler in init() recognises these requests by that
// suffix, whatever the id is.
QByteArray read_path(qint64 id) { return "/api/v1/notifications/" + QByteArray::number(id) + "/read"; }

// The bare path, for routing and counting. The request itself adds a query with the app and build,
// which update_check_sends_build_and_token compares in full.
const QByteArray UPDATE_PATH = "/api/v1/public/app-update";
const QByteArray PENDING_PATH = "/api/v1/notifications/pending";
// This is a prefix of REMOVE_PATH, so registrations and withdrawals can be told apart only by
// comparing whole paths, as last_request() does.
const QByteArray PUSH_PATH = "/api/v1/notifications/push-token";
const QByteArray REMOVE_PATH = "/api/v1/notifications/push-token/remove";

}  // namespace

// Qt Test runs each private slot as a test, in declaration order, and calls init() and cleanup()
// around each one. A slot named x_data() fills the table for x(), which then runs once per row,
// with init() and cleanup() around each row as well. One object serves the whole run, so fields
// keep their values unless init() resets them.
class TestToviNotices : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void texts_data();
    void texts();

    void update_decision_data();
    void update_decision();
    void update_check_sends_build_and_token();
    void update_check_runs_one_at_a_time();
    void required_card_blocks_the_app_for_the_run();
    void update_links_data();
    void update_links();
    void later_stores_the_build_and_hides_the_card();
    void later_without_latest_build_stores_zero();

    void notices_skip_missing_zero_and_seen_ids();
    void banner_look_follows_result_data();
    void banner_look_follows_result();
    void game_result_filter_data();
    void game_result_filter();
    void banners_stack_newest_lowest_and_close();
    void service_texts_are_plain();
    void no_requests_without_a_session_token();
    void poll_runs_one_at_a_time_and_drops_replies_of_a_signed_out_player();
    void failed_poll_shows_nothing();

    void push_registers_once_per_session_token();
    void push_token_not_saved_without_success();
    void new_sign_in_resends_known_push_token();
    void forget_push_completes_at_once_without_a_token();
    void forget_push_waits_for_the_service();
    void forget_push_waits_for_a_registration_in_flight();
    void push_errors_reach_the_console();
    void no_push_registration_without_the_add_on();

    void screens();

private:
    // The helpers are plain private methods and not slots, since Qt Test would otherwise run those
    // without parameters as tests of their own.
    void build_notices(bool with_push);
    void run_check();
    void run_poll();
    // Returns whatever card is up after the check, so the result is null when the reply led to no
    // card.
    UpdateCard *show_card(const QJsonObject &reply);
    void write_dismissed(const QByteArray &content);
    std::optional<QString> dismissed_build() const;
    void show_screen(QWidget *screen);
    void show_window();

    // Members are destroyed in reverse order, so even without cleanup() notices_ would go first,
    // then push_, and app_ last.
    std::unique_ptr<AppFixture> app_;
    std::unique_ptr<FakePushAddon> push_;
    std::unique_ptr<ToviNotices> notices_;

    // What the scripted service answers.
    QJsonObject update_reply_;
    // The service keeps listing what is in here even after a notice was marked read. Showing a
    // notice once therefore depends on ToviNotices remembering its id.
    QJsonArray pending_;
    // Each hold flag is copied into the reply when a request arrives. Setting one later does not
    // affect a request that was already answered.
    bool hold_pending_ = false;
    bool hold_push_ = false;
    bool hold_remove_ = false;
    bool push_success_ = true;
};

// Gives each test and each data row a new app, service and ToviNotices. The handlers capture this
// and read the reply fields per request, so tests normally change a field and leave the routes
// alone; those that need raw text, a dropped connection or a held update reply install their own
// route.
void TestToviNotices::init() {
    app_ = std::make_unique<AppFixture>();
    // Checked before the fixture is used any further: a failure returns from init(), and Qt Test
    // then skips the test function.
    QVERIFY(app_->ok());
    update_reply_ = {};
    pending_ = {};
    // The same test object is reused, so a flag left on by an earlier test would keep the requests
    // of this one waiting.
    hold_pending_ = hold_push_ = hold_remove_ = false;
    push_success_ = true;

    FakeService &service = app_->service;
    service.route("GET", UPDATE_PATH, [this](const FakeRequest &) { return FakeReply::json(update_reply_); });
    service.route("GET", PENDING_PATH, [this](const FakeRequest &) {
        FakeReply reply = FakeReply::json(QJsonObject{{QStringLiteral("notifications"), pending_}});
        // A held request is logged but stays unanswered until the test calls release() with its
        // index and the reply to send. That makes "while a poll is running" a state a test can
        // stay in for as long as it needs.
        reply.hold = hold_pending_;
        return reply;
    });
    service.route("POST", PUSH_PATH, [this](const FakeRequest &) {
        FakeReply reply = FakeReply::json(QJsonObject{{QStringLiteral("success"), push_success_}});
        reply.hold = hold_push_;
        return reply;
    });
    service.route("POST", REMOVE_PATH, [this](const FakeRequest &) {
        // The scripted answer is a success; a test that wants a failed withdrawal holds the
        // request and releases it with an error, or replaces the route.
        FakeReply reply = FakeReply::json(QJsonObject{{QStringLiteral("success"), true}});
        reply.hold = hold_remove_;
        return reply;
    });
    // Read paths contain the notice id, so one suffix check answers them all, such as
    // /api/v1/notifications/5/read. Other requests that end up here get a 404 with success false.
    service.set_handler([](const FakeRequest &request) {
        if (request.method == "POST" && request.path().endsWith("/read")) {
            return FakeReply::json(QJsonObject{{QStringLiteral("success"), true}});
        }
        return FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}, 404);
    });

    // The push add-on is present by default; a test that needs it absent calls
    // build_notices(false) afterwards.
    build_notices(true);
}

// Takes things down from user to used: notices_ was built on the context and overlay of app_ and
// works with push_, so it has to go before both.
void TestToviNotices::cleanup() {
    notices_.reset();
    push_.reset();
    app_.reset();
}

// Can be called again in the middle of a test to swap the setup. The old ToviNotices is destroyed
// before its add-on, and both are gone before the new pair is built.
void TestToviNotices::build_notices(bool with_push) {
    notices_.reset();
    push_.reset();
    if (with_push) {
        push_ = std::make_unique<FakePushAddon>();
    }
    // Null without the add-on, which is how the rest of the app sees that push is unavailable. It
    // is set before ToviNotices is constructed, so the constructor already meets the final value.
    app_->context->push = push_.get();
    notices_ = std::make_unique<ToviNotices>(*app_->context, *app_->window->overlay());
    // push_registers_once_per_session_token expects these four strings, in this order, as the
    // first arguments of the add-on's start call. Change both places together.
    notices_->set_push_project({QStringLiteral("1:123456789012:android:0123456789abcdef012345"),
                                QStringLiteral("test-api-key"), QStringLiteral("tovi-test-prj"),
                                QStringLiteral("123456789012")});
    // The context holds a plain pointer, so it has to be pointed at the new object after every
    // rebuild.
    app_->context->notices = notices_.get();
}

// Runs one whole update check. The spy exists before the call, so a signal sent from inside
// check_update() is counted too. A failed QVERIFY leaves just this helper and the calling test
// carries on, which is why callers still check the card they get.
void TestToviNotices::run_check() {
    QSignalSpy finished(notices_.get(), &ToviNotices::update_check_finished);
    notices_->check_update();
    // The count comes first because wait() looks for a further signal: if the check had already
    // finished, waiting would run into the timeout.
    QVERIFY(finished.count() == 1 || finished.wait());
}

// Same pattern as run_check(), for one poll. Call it with a signed-in player; without a session
// token no request goes out. On return the reply has been handled, but the read requests it
// triggers may still be on their way, so tests wait for those with QTRY_COMPARE.
void TestToviNotices::run_poll() {
    QSignalSpy finished(notices_.get(), &ToviNotices::notices_poll_finished);
    notices_->poll_notices();
    QVERIFY(finished.count() == 1 || finished.wait());
}

// The reply stays in update_reply_, so a later run_check() gets the same answer again unless the
// test edits the field.
UpdateCard *TestToviNotices::show_card(const QJsonObject &reply) {
    update_reply_ = reply;
    run_check();
    return notices_->update_card();
}

// Writes the file behind the back of ToviNotices, as if an earlier run had left it, so it has to
// happen before the check that should take it into account.
void TestToviNotices::write_dismissed(const QByteArray &content) {
    write_file(notices_->dismiss_file_path(), content);
}

// Tells three cases apart: nullopt when the file cannot be opened, an empty string when the
// section or the key is missing, and otherwise the stored value as text.
std::optional<QString> TestToviNotices::dismissed_build() const {
    QFile file(notices_->dismiss_file_path());
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // The section header has to be the very first thing in the file; a blank line before it
    // already gives the empty result.
    if (!text.startsWith(QLatin1String("[update]\n"))) {
        return QString();
    }
    // The value starts 16 characters on, the length of "dismissed_build=". From
    // "[update]\ndismissed_build=8\n" this takes "8\n" and trims it to "8". Everything up to the
    // end of the file is taken, so the key has to be the last one, and quotes around the number
    // would stay in and fail the comparison.
    const qsizetype at = text.indexOf(QLatin1String("dismissed_build="));
    if (at < 0) {
        return QString();
    }
    // Written as the whole number it is: dismissed_build=8, no quotes.
    return text.mid(at + 16).trimmed();
}

// Callers pass a newly created widget and do not delete it themselves.
void TestToviNotices::show_screen(QWidget *screen) { app_->window->present_screen(screen); }

// Needed before a test sends input through windowHandle(), which is null until the window has a
// native handle. Tests that click buttons directly or just read labels do without it.
void TestToviNotices::show_window() {
    app_->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_->window.get()));
}

// --- Texts ------------------------------------------------------------------

void TestToviNotices::texts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");

    // Qt Test turns plain literals into QString, read as UTF-8, which fits the QString columns
    // here and keeps the accented French text intact.
    QTest::newRow("en title") << "en" << "req_title" << "" << "Update required";
    QTest::newRow("ht later") << "ht" << "later" << "" << "Pita";
    QTest::newRow("es channel") << "es" << "channel" << "" << "Resultados de partidas";
    QTest::newRow("fr body with both placeholders")
        << "fr" << "opt_body" << "2.0"
        << "Tovi Ball Puzzle 2.0 est prête. Mettez à jour pour profiter des dernières améliorations.";
    QTest::newRow("unknown language uses English") << "de" << "update" << "" << "Update";
    QTest::newRow("unknown key is the key") << "fr" << "no_such_key" << "" << "no_such_key";
    // Guards against filling placeholders one after the other. If {v} were replaced by "{app}"
    // first and {app} afterwards, the result would read "Tovi Ball Puzzle Tovi Ball Puzzle is
    // ready"; the inserted value has to stay as it is.
    QTest::newRow("a value is not read for placeholders")
        << "en" << "opt_body" << "{app}" << "Tovi Ball Puzzle {app} is ready. Update now for the latest improvements.";
}

void TestToviNotices::texts() {
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, version);
    QFETCH(QString, expected);
    // Both values are passed for every row; texts without placeholders, such as "Pita", come back
    // unchanged.
    QCOMPARE(ToviNotices::lookup_text(
                 language, key, {{QStringLiteral("app"), ToviNotices::display_name()}, {QStringLiteral("v"), version}}),
             expected);
}

// --- Update check -----------------------------------------------------------

void TestToviNotices::update_decision_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("dismissed_file");  // "" for no file
    QTest::addColumn<QString>("card");               // "", "required" or "optional"

    // Adding this QByteArray to the literals makes the whole reply a QByteArray, as its column
    // demands. A bare literal would arrive as a QString and not match the column, so the rows that
    // do not use url wrap theirs in QByteArray().
    const QByteArray url = R"("download_url":"https://get.tovi.test/app.apk")";
    QTest::newRow("required") << R"({"success":true,"required":true,)" + url + "}" << QByteArray() << "required";
    // A required update needs a link: with a null or missing download_url there is no card, and
    // the app is not blocked either.
    QTest::newRow("required, null url") << QByteArray(R"({"success":true,"required":true,"download_url":null})")
                                        << QByteArray() << "";
    QTest::newRow("required, no url") << QByteArray(R"({"success":true,"required":true})") << QByteArray() << "";
    // success false overrules everything else in the reply, including required.
    QTest::newRow("required, no success") << R"({"success":false,"required":true,)" + url + "}" << QByteArray()
                                          << "";
    // Build 9 was dismissed and 9 is offered again, which would silence an optional card. A
    // required one ignores the stored build.
    QTest::newRow("required despite a dismissed build")
        << R"({"success":true,"required":true,"latest_build":9,)" + url + "}"
        << QByteArray("[update]\ndismissed_build=9\n") << "required";
    QTest::newRow("optional, nothing dismissed")
        << R"({"success":true,"available":true,"latest_build":8,)" + url + "}" << QByteArray() << "optional";
    // This row and the next mark the border: 7 against a dismissed 7 is not offered, 8 against a
    // dismissed 7 is.
    QTest::newRow("optional 7, dismissed 7")
        << R"({"success":true,"available":true,"latest_build":7,)" + url + "}"
        << QByteArray("[update]\ndismissed_build=7\n") << "";
    QTest::newRow("optional 8, dismissed 7")
        << R"({"success":true,"available":true,"latest_build":8,)" + url + "}"
        << QByteArray("[update]\ndismissed_build=7\n") << "optional";
    // A missing latest_build and a file without the key behave like 0 against 0, and 0 is not
    // above 0, so there is no card. With no file at all the same kind of reply does bring up a
    // card, which later_without_latest_build_stores_zero relies on.
    QTest::newRow("optional without a build, file without the key")
        << R"({"success":true,"available":true,)" + url + "}" << QByteArray("[update]\n") << "";
    // "soon" is not a number and counts as 0, so build 1 is above it and gets offered.
    QTest::newRow("optional, unreadable dismissed value counts as 0")
        << R"({"success":true,"available":true,"latest_build":1,)" + url + "}"
        << QByteArray("[update]\ndismissed_build=soon\n") << "optional";
    QTest::newRow("neither required nor available") << R"({"success":true,)" + url + "}" << QByteArray() << "";
    // Such a reply still has to end the check: run_check() waits for the finished signal and fails
    // if it does not come.
    QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << QByteArray() << "";
}

void TestToviNotices::update_decision() {
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, dismissed_file);
    QFETCH(QString, card);

    // An empty column means that no file is written, which is a different case from a file without
    // the key.
    if (!dismissed_file.isEmpty()) {
        write_dismissed(dismissed_file);
    }
    // Replaces the JSON route from init() with one that sends the row's bytes as they are, since
    // one row is not JSON at all.
    app_->service.clear_routes();
    app_->service.route("GET", UPDATE_PATH, FakeReply::text(reply));
    run_check();

    UpdateCard *shown = notices_->update_card();
    // Folds the card into the three words of the table, with no card as the empty string, so one
    // comparison covers both its presence and its kind.
    QCOMPARE(shown ? (shown->is_required() ? QStringLiteral("required") : QStringLiteral("optional")) : QString(),
             card);
    QCOMPARE(notices_->is_blocked(), card == QLatin1String("required"));
    if (shown) {
        // A required card offers no way to put it off, so later_button() is null there; on an
        // optional card it has to exist.
        QCOMPARE(shown->later_button() == nullptr, shown->is_required());
    }
}

// Checks once signed out and once signed in. The endpoint is public, so both requests go out with
// the same query, and the token is added when there is one.
void TestToviNotices::update_check_sends_build_and_token() {
    run_check();
    app_->sign_in({}, QStringLiteral("tok-1"));
    run_check();

    const QList<FakeRequest> log = app_->service.log();
    QCOMPARE(log.size(), 2);
    for (const FakeRequest &request : log) {
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, UPDATE_PATH + "?app=tovi-ball-puzzle&build=5");
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }
    // A header that was not sent reads as an empty value.
    QCOMPARE(log[0].header("Authorization"), QByteArray());
    QCOMPARE(log[1].header("Authorization"), QByteArray("Bearer tok-1"));
}

void TestToviNotices::update_check_runs_one_at_a_time() {
    app_->service.clear_routes();
    // The usual update route has no hold flag, so this test brings its own route that holds the
    // request.
    app_->service.route("GET", UPDATE_PATH, [](const FakeRequest &) {
        FakeReply reply = FakeReply::json(QJsonObject{{QStringLiteral("success"), true}});
        reply.hold = true;
        return reply;
    });
    notices_->check_update();
    // Waits until the request has reached the service, so the two calls below surely fall into a
    // running check.
    QTRY_COMPARE(app_->service.held_count(), 1);
    notices_->check_update();
    // Coming back to the app starts a check as well, so it has to respect the running one in the
    // same way.
    notices_->on_app_resumed();
    QVERIFY(notices_->is_checking());

    QSignalSpy finished(notices_.get(), &ToviNotices::update_check_finished);
    // Index 0 is the first request in the log, the one held above.
    app_->service.release(0, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    QVERIFY(finished.wait());
    QVERIFY(!notices_->is_checking());
    // Counted after the check has ended, which shows that the two extra calls were dropped and not
    // queued for later.
    QCOMPARE(app_->service.count("GET", UPDATE_PATH), 1);
}

void TestToviNotices::required_card_blocks_the_app_for_the_run() {
    auto *screen = new BackdropScreen;
    auto *play = new QPushButton(QStringLiteral("Play"), screen);
    play->setGeometry(200, 600, 320, 80);
    auto *field = new QLineEdit(screen);
    field->setGeometry(200, 800, 320, 60);
    show_screen(screen);
    show_window();

    // While the layer is empty, taps and keys reach the screen.
    QSignalSpy played(play, &QPushButton::clicked);
    // Used as a window position, which works because the screen starts at the window's top left
    // corner. For the rectangle 200, 600, 320 x 80 the centre is (359, 639).
    const QPoint on_play = play->geometry().center();
    // Input goes to the window and not to the button, so Qt looks up the widget under the point as
    // it does for a real tap. Clicking the button directly would bypass the overlay and prove
    // nothing about it.
    QTest::mouseClick(app_->window->windowHandle(), Qt::LeftButton, {}, on_play);
    QCOMPARE(played.count(), 1);
    field->setFocus();
    QTest::keyClick(app_->window->windowHandle(), Qt::Key_A);
    QCOMPARE(field->text(), QStringLiteral("a"));

    // Signed in so that the poll at the end is refused because of the card and not for want of a
    // session token.
    app_->sign_in();
    update_reply_ = QJsonObject{{QStringLiteral("success"), true},
                                {QStringLiteral("required"), true},
                                {QStringLiteral("download_url"), QStringLiteral("https://get.tovi.test/app.apk")}};
    UpdateCard *card = show_card(update_reply_);
    QVERIFY(card);
    QVERIFY(card->isVisible());
    QVERIFY(notices_->is_blocked());
    QCOMPARE(card->title_label()->text(), QStringLiteral("Update required"));
    QVERIFY(card->body_label()->text().contains(QLatin1String("Tovi Ball Puzzle")));

    // Taps and keys stop at the dim.
    QTest::mouseClick(app_->window->windowHandle(), Qt::LeftButton, {}, on_play);
    QCOMPARE(played.count(), 1);
    // Focus is put back on the field on purpose: even then the key must not arrive, so the text
    // stays "a".
    field->setFocus();
    QTest::keyClick(app_->window->windowHandle(), Qt::Key_B);
    QCOMPARE(field->text(), QStringLiteral("a"));

    // Its Update button is reachable through the layer and opens the link;
    // the card stays.
    const QPoint on_update = card->update_button()->mapTo(app_->window.get(), card->update_button()->rect().center());
    QTest::mouseClick(app_->window->windowHandle(), Qt::LeftButton, {}, on_update);
    QCOMPARE(app_->urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://get.tovi.test/app.apk"))});
    QCOMPARE(notices_->update_card(), card);

    // No further checks, and no polls the player could not read.
    app_->service.clear_log();
    // Resuming, checking and polling are tried one after another; none of them may start a request
    // while the required card is up.
    notices_->on_app_resumed();
    notices_->check_update();
    notices_->poll_notices();
    QCOMPARE(app_->service.log().size(), 0);
    // The log alone would not settle it, since a request just sent might not have arrived yet.
    // These two show that nothing was started.
    QVERIFY(!notices_->is_checking());
    QVERIFY(!notices_->is_polling());
}

void TestToviNotices::update_links_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://get.tovi.test/app.apk" << true;
    QTest::newRow("http") << "http://get.tovi.test/app.apk" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // Only http and https links are opened, so an address meant for a store app is refused as
    // well.
    QTest::newRow("store scheme") << "market://details?id=tovi" << false;
    // An empty link still leads to an optional card, unlike the null link of a required update in
    // update_decision_data; its button just opens nothing.
    QTest::newRow("empty") << "" << false;
}

void TestToviNotices::update_links() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    UpdateCard *card = show_card({{QStringLiteral("success"), true},
                                  {QStringLiteral("available"), true},
                                  {QStringLiteral("latest_build"), 8},
                                  {QStringLiteral("download_url"), url}});
    QVERIFY(card);
    // click() triggers the button directly, so the window does not have to be shown. The link is
    // handed over during the click, which is why the list can be compared without waiting.
    card->update_button()->click();
    QCOMPARE(app_->urls.opened.size(), opened ? 1 : 0);
    if (opened) {
        QCOMPARE(app_->urls.opened.first(), QUrl(url));
    }
    QCOMPARE(notices_->update_card(), card);
}

void TestToviNotices::later_stores_the_build_and_hides_the_card() {
    const QJsonObject reply{{QStringLiteral("success"), true},
                            {QStringLiteral("available"), true},
                            {QStringLiteral("latest_build"), 8},
                            {QStringLiteral("latest_version"), QStringLiteral("1.4.0")},
                            {QStringLiteral("notes"), QStringLiteral("Faster boards")},
                            {QStringLiteral("download_url"), QStringLiteral("https://get.tovi.test/app.apk")}};
    UpdateCard *card = show_card(reply);
    QVERIFY(card);
    QCOMPARE(card->title_label()->text(), QStringLiteral("New version available"));
    // latest_version fills the version placeholder of the text, here "1.4.0".
    QCOMPARE(card->body_label()->text(),
             QStringLiteral("Tovi Ball Puzzle 1.4.0 is ready. Update now for the latest improvements."));
    QVERIFY(card->notes_label());
    QCOMPARE(card->notes_label()->text(), QStringLiteral("Faster boards"));
    QVERIFY(!notices_->is_blocked());

    // The card is deleted some time after the click, so a plain pointer could not be used to watch
    // it. The QPointer turns null once the object is gone.
    QPointer<UpdateCard> gone = card;
    card->later_button()->click();
    // ToviNotices lets go of the card during the click itself; the deletion follows in the event
    // loop, hence the waiting check after this one.
    QCOMPARE(notices_->update_card(), nullptr);
    QTRY_VERIFY(!gone);
    QCOMPARE(dismissed_build(), std::optional<QString>(QStringLiteral("8")));

    // The same build is not offered again; a newer one is.
    run_check();
    QCOMPARE(notices_->update_card(), nullptr);
    // Build 8 was just stored, so 8 is not above it and stays silent, while 9 is offered.
    update_reply_.insert(QStringLiteral("latest_build"), 9);
    run_check();
    QVERIFY(notices_->update_card());
}

// No dismissed file exists at first, so a reply without latest_build still gets a card. Later then
// stores 0, and from then on the same reply compares 0 with 0 and is not offered again.
void TestToviNotices::later_without_latest_build_stores_zero() {
    UpdateCard *card = show_card({{QStringLiteral("success"), true},
                                  {QStringLiteral("available"), true},
                                  {QStringLiteral("notes"), QJsonValue::Null},
                                  {QStringLiteral("download_url"), QStringLiteral("https://get.tovi.test/a")}});
    QVERIFY(card);
    // Null notes leave the card without a notes label at all, rather than with an empty one.
    QCOMPARE(card->notes_label(), nullptr);
    card->later_button()->click();
    QCOMPARE(dismissed_build(), std::optional<QString>(QStringLiteral("0")));
    run_check();
    QCOMPARE(notices_->update_card(), nullptr);
}

// --- Notices ------------------------------------------------------------------

void TestToviNotices::notices_skip_missing_zero_and_seen_ids() {
    app_->sign_in();
    QJsonObject no_id = notice(0, QStringLiteral("No id"), QStringLiteral("x"));
    no_id.remove(QStringLiteral("id"));
    // Of these five entries one banner remains: a missing id and id 0 are skipped, the first
    // record with id 5 wins over the second, and an entry that is not an object is passed over.
    pending_ = {no_id, notice(0, QStringLiteral("Zero"), QStringLiteral("x")),
                notice(5, QStringLiteral("Five"), QStringLiteral("x")),
                notice(5, QStringLiteral("Five again"), QStringLiteral("x")), QStringLiteral("not a record")};
    run_poll();
    QCOMPARE(notices_->banners().size(), 1);
    QCOMPARE(notices_->banners().first()->title_label()->text(), QStringLiteral("Five"));
    // The read request goes out on its own after the poll has finished, so it has to be waited
    // for.
    QTRY_COMPARE(app_->service.count("POST", read_path(5)), 1);
    // A skipped id is not remembered as seen either.
    QVERIFY(!notices_->has_seen(0));

    // The next reply still lists 5; only 6 is new.
    pending_.append(notice(6, QStringLiteral("Six"), QStringLiteral("x")));
    run_poll();
    QTRY_COMPARE(app_->service.count("POST", read_path(6)), 1);
    QCOMPARE(notices_->banners().size(), 2);
    QCOMPARE(notices_->banners().last()->title_label()->text(), QStringLiteral("Six"));
    // 5 was listed three times over two polls but reported as read once.
    QCOMPARE(app_->service.count("POST", read_path(5)), 1);
    QCOMPARE(app_->service.count("POST", read_path(0)), 0);

    const FakeRequest read = last_request(app_->service, read_path(6));
    QCOMPARE(read.body, QByteArray("{}"));
    QCOMPARE(read.header("Authorization"), QByteArray("Bearer test-token"));
}

void TestToviNotices::banner_look_follows_result_data() {
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("colour");

    const auto result = [](const char *value) {
        return QJsonValue(QJsonObject{{QStringLiteral("result"), QString::fromLatin1(value)}});
    };
    QTest::newRow("win") << result("win") << "🏆" << "#4ee38f";
    QTest::newRow("loss") << result("loss") << "✖" << "#ff5d73";
    QTest::newRow("draw") << result("draw") << "🤝" << "#a39fc4";
    QTest::newRow("refunded") << result("refunded") << "↩" << "#ffd93d";
    // Results are matched with their exact case, so "WIN" falls back to the general bell look.
    QTest::newRow("other result") << result("WIN") << "🔔" << "#7c5cff";
    // The explicit undefined value makes notice() leave the key out altogether; omitting the
    // argument would send null.
    QTest::newRow("no data") << QJsonValue(QJsonValue::Undefined) << "🔔" << "#7c5cff";
    // data may also arrive as a string holding a JSON object, which is parsed and then treated
    // like the object itself.
    QTest::newRow("data as text") << QJsonValue(QStringLiteral(R"({"result":"win","type":"game_result"})")) << "🏆"
                                  << "#4ee38f";
    // The closing brace is missing, so the text does not parse. As in the two rows after it, the
    // banner falls back to the bell instead of being dropped.
    QTest::newRow("data as broken text") << QJsonValue(QStringLiteral(R"({"result":"win")")) << "🔔" << "#7c5cff";
    QTest::newRow("data as text of an array") << QJsonValue(QStringLiteral(R"(["win"])")) << "🔔" << "#7c5cff";
    QTest::newRow("data as a number") << QJsonValue(3) << "🔔" << "#7c5cff";
}

void TestToviNotices::banner_look_follows_result() {
    QFETCH(QJsonValue, data);
    QFETCH(QString, icon);
    QFETCH(QString, colour);
    app_->sign_in();
    pending_ = {notice(11, QStringLiteral("Result"), QStringLiteral("Your game is over"), data)};
    run_poll();
    QCOMPARE(notices_->banners().size(), 1);
    const NoticeBanner *banner = notices_->banners().first();
    QCOMPARE(banner->icon_label()->text(), icon);
    QCOMPARE(banner->look().colour.name(), colour);
    QCOMPARE(banner->body_label()->text(), QStringLiteral("Your game is over"));
}

void TestToviNotices::game_result_filter_data() {
    QTest::addColumn<qint64>("screen_game");  // 0: a screen that shows no game
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("banner");

    const QJsonObject game_42{{QStringLiteral("type"), QStringLiteral("game_result")},
                              {QStringLiteral("game_id"), 42},
                              {QStringLiteral("result"), QStringLiteral("win")}};
    // Same game and same screen with another type: a matching game_id alone does not hold a notice
    // back.
    QJsonObject other_type = game_42;
    other_type.insert(QStringLiteral("type"), QStringLiteral("promo"));
    QTest::newRow("the game on screen") << qint64(42) << QJsonValue(game_42) << false;
    // The filter has to read data given as text too, as the banner look does.
    QTest::newRow("the game on screen, data as text")
        << qint64(42) << QJsonValue(QString::fromUtf8(QJsonDocument(game_42).toJson())) << false;
    QTest::newRow("another game") << qint64(43) << QJsonValue(game_42) << true;
    QTest::newRow("another screen") << qint64(0) << QJsonValue(game_42) << true;
    QTest::newRow("not a game result") << qint64(42) << QJsonValue(other_type) << true;
}

void TestToviNotices::game_result_filter() {
    QFETCH(qint64, screen_game);
    QFETCH(QJsonValue, data);
    QFETCH(bool, banner);

    // The cast gives both branches of the conditional a common type; pointers to two unrelated
    // widget classes would not compile.
    show_screen(screen_game ? static_cast<QWidget *>(new GameScreen(screen_game)) : new BackdropScreen);
    app_->sign_in();
    pending_ = {notice(30, QStringLiteral("You won"), QStringLiteral("+10 HTG"), data)};
    run_poll();
    QCOMPARE(notices_->banners().size(), banner ? 1 : 0);
    // A notice held back because its game is on screen still counts as delivered: it is reported
    // as read and remembered, so it does not turn up later.
    QTRY_COMPARE(app_->service.count("POST", read_path(30)), 1);
    QVERIFY(notices_->has_seen(30));
}

void TestToviNotices::banners_stack_newest_lowest_and_close() {
    show_screen(new BackdropScreen);
    show_window();
    app_->sign_in();
    pending_ = {notice(1, QStringLiteral("First"), QStringLiteral("a")),
                notice(2, QStringLiteral("Second"), QStringLiteral("b"))};
    run_poll();
    // The first two stay in the list, so the second poll also shows that known notices do not get
    // a second banner.
    pending_.append(notice(3, QStringLiteral("Third"), QStringLiteral("c")));
    run_poll();

    const QList<NoticeBanner *> banners = notices_->banners();
    QCOMPARE(banners.size(), 3);
    const int width = app_->window->width();
    for (int i = 0; i < banners.size(); ++i) {
        // panel_rect() is relative to the banner, so the banner's own position is added before
        // comparing.
        const QRect panel = banners[i]->panel_rect().translated(banners[i]->pos());
        // Each banner sits 84 pixels below the one before, 76 for the panel and 8 for the gap, so
        // the tops are at 14, 98 and 182. The panel keeps 12 pixels free on either side.
        QCOMPARE(panel, QRect(12, 14 + i * (76 + 8), width - 24, 76));
    }
    QCOMPARE(banners[0]->title_label()->text(), QStringLiteral("First"));
    QCOMPARE(banners[2]->title_label()->text(), QStringLiteral("Third"));

    // A tap on the first one removes it at once; the others move up.
    QPointer<NoticeBanner> first = banners[0];
    const QPoint on_first = first->mapTo(app_->window.get(), first->panel_rect().center());
    QTest::mouseClick(app_->window->windowHandle(), Qt::LeftButton, {}, on_first);
    QCOMPARE(notices_->banners().size(), 2);
    QCOMPARE(notices_->banners().first()->title_label()->text(), QStringLiteral("Second"));
    // The second banner moves from 98 to 14 as soon as the first is gone from the list.
    QCOMPARE(notices_->banners().first()->panel_rect().translated(notices_->banners().first()->pos()).top(), 14);
    QTRY_VERIFY(!first);

    // The end of a banner's life fades it out, then it is gone.
    QPointer<NoticeBanner> second = notices_->banners().first();
    // Calls the end of life directly, so the test does not have to sit through the time a banner
    // stays up.
    second->expire();
    QVERIFY(second->is_closing());
    QTRY_VERIFY(!second);
    QCOMPARE(notices_->banners().size(), 1);

    // Taps below the banners reach the screen.
    auto *screen = new BackdropScreen;
    auto *button = new QPushButton(QStringLiteral("Under"), screen);
    // The button covers y 400 to 499, well below the one banner left at y 14 to 89, so the tap at
    // y 450 falls on no banner.
    button->setGeometry(0, 400, width, 100);
    show_screen(screen);
    // Not a tap that opened the screen: the quick-tap guard stays out of it.
    app_->window->tap_guard().set_interval_ms(0);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(app_->window->windowHandle(), Qt::LeftButton, {}, QPoint(width / 2, 450));
    QCOMPARE(clicked.count(), 1);
}

void TestToviNotices::service_texts_are_plain() {
    app_->sign_in();
    pending_ = {notice(8, QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"http://evil.test/a.png\">"))};
    run_poll();
    QCOMPARE(notices_->banners().size(), 1);
    const NoticeBanner *banner = notices_->banners().first();
    for (const QLabel *label : {banner->title_label(), banner->body_label()}) {
        // By default a QLabel guesses the format and would render such text as HTML. Plain text
        // makes it show the tags literally.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(banner->title_label()->text(), QStringLiteral("<b>x</b>"));

    // Without latest_build the card still appears, because no build has been dismissed in this
    // test. The notes are filled in so that notes_label() is not null in the loop below.
    UpdateCard *card = show_card({{QStringLiteral("success"), true},
                                  {QStringLiteral("available"), true},
                                  {QStringLiteral("latest_version"), QStringLiteral("<b>x</b>")},
                                  {QStringLiteral("notes"), QStringLiteral("<b>x</b>")},
                                  {QStringLiteral("download_url"), QStringLiteral("https://get.tovi.test/a")}});
    QVERIFY(card);
    for (const QLabel *label : {card->title_label(), card->body_label(), card->notes_label()}) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(card->notes_label()->text(), QStringLiteral("<b>x</b>"));
    QVERIFY(card->body_label()->text().contains(QLatin1String("<b>x</b>")));
}

void TestToviNotices::no_requests_without_a_session_token() {
    pending_ = {notice(1, QStringLiteral("Hello"), QStringLiteral("x"))};
    notices_->poll_notices();
    notices_->on_app_resumed();  // the update check is public and still runs
    QTRY_COMPARE(app_->service.count("GET", UPDATE_PATH), 1);
    QVERIFY(!notices_->is_polling());
    QCOMPARE(app_->service.count("GET", PENDING_PATH), 0);
    // Push starts with a signed-in poll, so the add-on has not been started and the player has not
    // been asked for permission.
    QVERIFY(push_->start_calls.isEmpty());
    QCOMPARE(push_->permission_requests, 0);

    // Signed in, with an empty token: still nobody to ask for.
    app_->sign_in({}, QString());
    notices_->poll_notices();
    QVERIFY(!notices_->is_polling());
    QVERIFY(push_->start_calls.isEmpty());
    // The one request is the public update check from above; neither poll added any.
    QCOMPARE(app_->service.log().size(), 1);
}

void TestToviNotices::poll_runs_one_at_a_time_and_drops_replies_of_a_signed_out_player() {
    app_->sign_in();
    hold_pending_ = true;
    notices_->poll_notices();
    QTRY_COMPARE(app_->service.held_count(), 1);
    notices_->poll_notices();
    QVERIFY(notices_->is_polling());

    // Looked up in the log while the request is held, since release() needs the index of that very
    // request.
    const int held = last_request(app_->service, PENDING_PATH).index;
    // The session ends while the reply is still out. The notices in it belong to the old player,
    // so they must be neither shown nor remembered nor marked as read.
    app_->session->clear_session();
    QSignalSpy finished(notices_.get(), &ToviNotices::notices_poll_finished);
    app_->service.release(held, FakeReply::json(QJsonObject{
                                    {QStringLiteral("notifications"),
                                     QJsonArray{notice(4, QStringLiteral("For the old player"), QStringLiteral("x"))}}}));
    // The finished signal comes even when the reply is thrown away, so polling does not stay
    // stuck.
    QVERIFY(finished.wait());
    QVERIFY(!notices_->is_polling());
    QCOMPARE(notices_->banners().size(), 0);
    QVERIFY(!notices_->has_seen(4));
    QCOMPARE(app_->service.count("GET", PENDING_PATH), 1);
    QCOMPARE(app_->service.count("POST", read_path(4)), 0);
}

void TestToviNotices::failed_poll_shows_nothing() {
    app_->sign_in();
    app_->service.clear_routes();
    // The connection closes without an answer. The poll still has to report its end, or run_poll()
    // would time out.
    app_->service.route("GET", PENDING_PATH, [](const FakeRequest &) {
        FakeReply reply;
        reply.close_without_reply = true;
        return reply;
    });
    run_poll();
    QVERIFY(!notices_->is_polling());
    QCOMPARE(notices_->banners().size(), 0);

    // A reply without "notifications" shows nothing either, and the next
    // poll goes out as usual.
    app_->service.clear_routes();
    app_->service.route("GET", PENDING_PATH, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    run_poll();
    // Two requests prove that the failed poll did not block the one after it.
    QCOMPARE(app_->service.count("GET", PENDING_PATH), 2);
    QCOMPARE(notices_->banners().size(), 0);
}

// --- Push ---------------------------------------------------------------------

void TestToviNotices::push_registers_once_per_session_token() {
    // Set before the poll, because the name of the notification channel is passed to the add-on in
    // the current language when push starts.
    app_->context->translations.set_language(QStringLiteral("fr"));
    app_->sign_in({}, QStringLiteral("tok-a"));
    run_poll();
    QCOMPARE(push_->start_calls.size(), 1);
    QCOMPARE(push_->start_calls.first(),
             (QStringList{QStringLiteral("1:123456789012:android:0123456789abcdef012345"),
                          QStringLiteral("test-api-key"), QStringLiteral("tovi-test-prj"),
                          QStringLiteral("123456789012"), QStringLiteral("Résultats des parties")}));
    QCOMPARE(push_->permission_requests, 1);

    // Starting the add-on does not yield a token here; it is delivered separately, and its arrival
    // is what triggers the registration.
    push_->deliver_token(QStringLiteral("device-token-1"));
    QTRY_COMPARE(app_->service.count("POST", PUSH_PATH), 1);
    const FakeRequest sent = last_request(app_->service, PUSH_PATH);
    QCOMPARE(sent.json(), (QJsonObject{{QStringLiteral("token"), QStringLiteral("device-token-1")},
                                       {QStringLiteral("app"), QStringLiteral("tovi-ball-puzzle")}}));
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok-a"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));

    QFile file(notices_->push_file_path());
    // The file is written after the service has confirmed the registration, so it may appear a
    // little later than the request in the log.
    QTRY_VERIFY(file.exists());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte by byte: the token is stored in quotes, unlike the bare number in the
    // dismissed build file.
    QCOMPARE(file.readAll(), QByteArray("[push]\ntoken=\"device-token-1\"\n"));
    // The token file must not be readable for the group or for others; the masked permissions have
    // to be empty.
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QCOMPARE(notices_->push_token(), QStringLiteral("device-token-1"));

    // Later polls with the same session token leave push alone.
    run_poll();
    run_poll();
    QCOMPARE(push_->start_calls.size(), 1);
    QCOMPARE(app_->service.count("POST", PUSH_PATH), 1);
}

void TestToviNotices::push_token_not_saved_without_success() {
    push_success_ = false;
    // With this set, the fake add-on delivers the token as part of its start, so one poll is
    // enough to bring about the registration.
    push_->token_on_start = QStringLiteral("device-token-2");
    app_->sign_in();
    run_poll();
    QTRY_COMPARE(app_->service.count("POST", PUSH_PATH), 1);
    // One more round trip, so the registration's reply has surely been read.
    run_poll();
    // Three entries are the first poll, the registration and the second poll.
    QTRY_VERIFY(app_->service.log().size() >= 3);
    QVERIFY(!QFile::exists(notices_->push_file_path()));
    // Not retried until the next sign-in.
    QCOMPARE(app_->service.count("POST", PUSH_PATH), 1);
}

void TestToviNotices::new_sign_in_resends_known_push_token() {
    push_->token_on_start = QStringLiteral("device-token-3");
    app_->sign_in({}, QStringLiteral("tok-a"));
    run_poll();
    QTRY_COMPARE(app_->service.count("POST", PUSH_PATH), 1);

    bool done = false;
    // The callback writes to a local variable by reference, so the test has to wait for it before
    // returning.
    notices_->forget_push([&done] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(app_->service.count("POST", REMOVE_PATH), 1);
    const FakeRequest removal = last_request(app_->service, REMOVE_PATH);
    QCOMPARE(removal.json(), (QJsonObject{{QStringLiteral("token"), QStringLiteral("device-token-3")}}));
    // The withdrawal is sent with the token of the session that is ending, so a logout has to call
    // forget_push() before clear_session().
    QCOMPARE(removal.header("Authorization"), QByteArray("Bearer tok-a"));
    app_->session->clear_session();

    app_->sign_in({}, QStringLiteral("tok-b"));
    run_poll();
    QTRY_COMPARE(app_->service.count("POST", PUSH_PATH), 2);
    const FakeRequest again = last_request(app_->service, PUSH_PATH);
    QCOMPARE(again.json().value(QStringLiteral("token")).toString(), QStringLiteral("device-token-3"));
    QCOMPARE(again.header("Authorization"), QByteArray("Bearer tok-b"));
    // The new session reuses the token already known: a second registration goes out, but the
    // add-on is not started again.
    QCOMPARE(push_->start_calls.size(), 1);

    // Switching accounts without a logout registers for the new one too.
    app_->sign_in({}, QStringLiteral("tok-c"));
    run_poll();
    QTRY_COMPARE(app_->service.count("POST", PUSH_PATH), 3);
    QCOMPARE(push_->start_calls.size(), 1);
}

void TestToviNotices::forget_push_completes_at_once_without_a_token() {
    // No push token yet.
    app_->sign_in();
    int done = 0;
    notices_->forget_push([&done] { ++done; });
    // Compared without waiting: with nothing to withdraw, the callback runs before forget_push()
    // returns.
    QCOMPARE(done, 1);

    // A push token, but no session token.
    push_->deliver_token(QStringLiteral("device-token-4"));
    QTRY_COMPARE(notices_->push_token(), QStringLiteral("device-token-4"));
    // The token is being registered for the signed-in player; a withdrawal
    // waits for that answer, and only then finds no session to withdraw for.
    app_->session->clear_session();
    notices_->forget_push([&done] { ++done; });
    QTRY_COMPARE(done, 2);
    notices_->forget_push({});  // no callback at all is fine
    // Neither a missing push token nor a missing session leads to a removal request.
    QCOMPARE(app_->service.count("POST", REMOVE_PATH), 0);
}

void TestToviNotices::forget_push_waits_for_the_service() {
    push_->token_on_start = QStringLiteral("device-token-5");
    app_->sign_in();
    run_poll();
    QTRY_COMPARE(app_->service.count("POST", PUSH_PATH), 1);

    hold_remove_ = true;
    int done = 0;
    notices_->forget_push([&done] { ++done; });
    notices_->forget_push([&done] { ++done; });  // a second tap shares the first answer
    QTRY_COMPARE(app_->service.held_count(), 1);
    QCOMPARE(done, 0);
    // A 500 with success false still runs the callbacks. A failed withdrawal must not keep a
    // logout waiting.
    app_->service.release(last_request(app_->service, REMOVE_PATH).index,
                          FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}, 500));
    // Both callers are answered by the single request counted in the next line.
    QTRY_COMPARE(done, 2);
    QCOMPARE(app_->service.count("POST", REMOVE_PATH), 1);

    // A service that hangs up also ends the wait.
    hold_remove_ = false;
    app_->service.clear_routes();
    app_->service.route("POST", REMOVE_PATH, [](const FakeRequest &) {
        FakeReply reply;
        reply.close_without_reply = true;
        return reply;
    });
    notices_->forget_push([&done] { ++done; });
    QTRY_COMPARE(done, 3);
}

// If the withdrawal overtook the registration, the service could handle the registration last and
// keep the token. So the removal is held back until the registration has been answered.
void TestToviNotices::forget_push_waits_for_a_registration_in_flight() {
    hold_push_ = true;
    push_->token_on_start = QStringLiteral("device-token-6");
    app_->sign_in();
    run_poll();
    QTRY_COMPARE(app_->service.held_count(), 1);
    const int registration = last_request(app_->service, PUSH_PATH).index;

    bool done = false;
    notices_->forget_push([&done] { done = true; });
    // A token refresh during the logout is remembered, not registered.
    push_->deliver_token(QStringLiteral("device-token-7"));
    QTRY_COMPARE(notices_->push_token(), QStringLiteral("device-token-7"));
    // The registration is still held, so no removal may have been sent yet.
    QCOMPARE(app_->service.count("POST", REMOVE_PATH), 0);

    app_->service.release(registration, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    QTRY_VERIFY(done);
    QCOMPARE(app_->service.count("POST", REMOVE_PATH), 1);
    // Just the first token was ever registered; device-token-7 arrived during the logout and
    // appears in the removal instead, as the newest token known.
    QCOMPARE(app_->service.count("POST", PUSH_PATH), 1);
    QCOMPARE(last_request(app_->service, REMOVE_PATH).json().value(QStringLiteral("token")).toString(),
             QStringLiteral("device-token-7"));
}

void TestToviNotices::push_errors_reach_the_console() {
    // Created before the error is delivered, so that it catches the message.
    ConsoleCapture console;
    push_->deliver_error(QStringLiteral("SERVICE_NOT_AVAILABLE"));
    QTRY_VERIFY(console.errors().contains(QStringLiteral("ToviPush: SERVICE_NOT_AVAILABLE")));
}

void TestToviNotices::no_push_registration_without_the_add_on() {
    // Replaces the setup from init() with one whose context has no push add-on. Banners and read
    // requests have to work as before, and forget_push() has to complete on the spot.
    build_notices(false);
    app_->sign_in();
    pending_ = {notice(2, QStringLiteral("Hi"), QStringLiteral("x"))};
    run_poll();
    QCOMPARE(notices_->banners().size(), 1);
    QTRY_COMPARE(app_->service.count("POST", read_path(2)), 1);
    QCOMPARE(app_->service.count("POST", PUSH_PATH), 0);
    bool done = false;
    notices_->forget_push([&done] { done = true; });
    QVERIFY(done);
}

// --- Pictures -----------------------------------------------------------------

// Renders the banners and both cards over a real screen.
void TestToviNotices::screens() {
    // Falls back to the plain backdrop when the start page cannot be opened, so the pictures can
    // still be made.
    if (!app_->open(QStringLiteral("screen/startPage"))) {
        show_screen(new BackdropScreen);
    }
    show_window();
    app_->sign_in();

    // Waits until every banner has finished fading in; a picture taken earlier would show it half
    // transparent. It relies on each banner carrying an opacity effect.
    const auto settle = [this] {
        for (NoticeBanner *banner : notices_->banners()) {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(banner->graphicsEffect());
            QTRY_COMPARE(effect->opacity(), 1.0);
        }
    };
    // One notice for each of the win, loss, refund and bell looks, the last with a body long
    // enough to test how the text is laid out. No screen shows game 4521 here, so its result is
    // not held back.
    pending_ = {
        notice(101, QStringLiteral("You won!"), QStringLiteral("Game #4521: +18.00 HTG added to your balance."),
               QJsonObject{{QStringLiteral("type"), QStringLiteral("game_result")},
                           {QStringLiteral("game_id"), 4521},
                           {QStringLiteral("result"), QStringLiteral("win")}}),
        notice(102, QStringLiteral("Game lost"),
               QStringLiteral("Your opponent finished game #4519 faster. Better luck next time!"),
               QJsonObject{{QStringLiteral("result"), QStringLiteral("loss")}}),
        notice(103, QStringLiteral("Stake refunded"), QStringLiteral("No opponent was found for game #4517."),
               QJsonObject{{QStringLiteral("result"), QStringLiteral("refunded")}}),
        notice(104, QStringLiteral("Weekend tournament"),
               QStringLiteral("The prize pool is open: play before Sunday night to climb the ranking and share 5,000 HTG with the best players."))};
    run_poll();
    settle();
    keep_screen_picture(app_->window->grab().toImage(), QStringLiteral("notice_banner.png"));

    show_card({{QStringLiteral("success"), true},
               {QStringLiteral("available"), true},
               {QStringLiteral("latest_build"), 6},
               {QStringLiteral("latest_version"), QStringLiteral("1.1.0")},
               {QStringLiteral("notes"), QStringLiteral("• Faster boards\n• New sounds for hidden balls")},
               {QStringLiteral("download_url"), QStringLiteral("https://get.tovi.test/app.apk")}});
    QVERIFY(notices_->update_card());
    keep_screen_picture(app_->window->grab().toImage(), QStringLiteral("update_optional.png"));

    // The required card comes last, since no further check starts once it is up. The optional card
    // is still open at this point, so this also shows a required one taking its place.
    show_card({{QStringLiteral("success"), true},
               {QStringLiteral("required"), true},
               {QStringLiteral("latest_version"), QStringLiteral("2.0.0")},
               {QStringLiteral("download_url"), QStringLiteral("https://get.tovi.test/app.apk")}});
    QVERIFY(notices_->update_card() && notices_->update_card()->is_required());
    keep_screen_picture(app_->window->grab().toImage(), QStringLiteral("update_required.png"));
}

// The macro supplies main() with an application object and runs the tests. The moc include below
// it is needed because the Q_OBJECT class is declared in a .cpp file; without it the meta-object
// code would be missing at link time.
QTEST_MAIN(TestToviNotices)
#include "test_tovi_notices.moc"
