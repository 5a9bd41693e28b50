// Every screen, overlay and dialog of the app at the phone sizes, checked
// by LayoutCheck (tests/support/layout_check.h): no text cut or too small to
// read, no two controls over one another, nothing cut off or outside the
// window, dialogs drawn inside it, and at 360x640 nothing to tap lower than
// 44 px.
//
// Adding a screen is one row of SCENES:
//
//     {"stakes: confirmation", [](LayoutStage &s) -> QWidget * {
//          QWidget *screen = open_stakes(s);
//          return screen ? s.click_for(screen, "stake_button", "stake_confirm_dialog") : nullptr;
//      }},
//
// The function brings the scene up with representative data on the stage
// (an app fixture whose window already has the row's size, with a scripted
// service) and returns what to check: the screen, an overlay inside it, or a
// dialog it opened; nullptr when the scene could not be reached (the row
// fails). Every row runs at each of PHONE_SIZES. A third field lists the
// sizes at which a scene is known not to fit yet: those rows pass as
// expected failures, and a row that starts to fit fails until its size is
// taken off the list.
#include "screen/ball_sort_game.h"
#include "screen/match_endings.h"
#include "screen/play_page.h"
#include "support/app_fixture.h"
#include "support/board_json.h"
#include "support/layout_check.h"
#include "widgets/card_row.h"
#include "widgets/floating_notification.h"
#include "widgets/floating_signs.h"
#include "widgets/overlay_layer.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A small phone, a common one, the size the app opens at, the size the
// screens are drawn at (the README's pictures), and a tall large phone.
constexpr QSize SMALL(360, 640);
constexpr QSize COMMON(412, 915);
constexpr QSize OPENING(450, 800);
constexpr QSize DRAWN(720, 1280);
constexpr QSize LARGE(1080, 2400);
// A row name carries its size from here, and scene_data() runs the full scene table once per
// entry, so one more size adds one row for each scene. SMALL is the entry that also turns on the
// tap height rule in scene().
const QList<QSize> PHONE_SIZES{SMALL, COMMON, OPENING, DRAWN, LARGE};
constexpr int MIN_TOUCH_HEIGHT = 44;  // at the smallest size
// The lower bound in pixels for text in scenes and in the checker's own sheets. A note at 11 px is
// reported; the 16 px line of the painted card passes.
constexpr int MIN_TEXT_PX = 14;

// The stage a scene is built on.
class LayoutStage {
public:
    // Leaves ready_ false when the fixture did not start, when the window is not exposed in time,
    // or when it ended up at another size than asked for. The last case matters because a window
    // held larger by its contents would otherwise be measured at a size the row's name does not
    // state. Tests must check ready() before building a scene.
    explicit LayoutStage(const QSize &size) {
        if (!app.ok()) {
            return;
        }
        // Sized before it is shown, so the window first appears at the row's size instead of being
        // laid out at another one and then resized.
        app.window->resize(size);
        app.window->show();
        ready_ = QTest::qWaitForWindowExposed(app.window.get()) && app.window->size() == size;
    }

    bool ready() const { return ready_; }

    // The player of most scenes: a long phone number, balances with
    // thousands, and enough to play every stake but the last.
    void sign_in() {
        // Called by the builders before they open their screen, so the screen finds a signed-in
        // player from its first moment. The id 7 is the one the scripted games use for this
        // player's side, as in recent_game() and open_match().
        app.sign_in(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")},
                                {QStringLiteral("phone"), QStringLiteral("+50937000000")},
                                {QStringLiteral("country"), QStringLiteral("HT")},
                                {QStringLiteral("played_balance"), 1250.75},
                                {QStringLiteral("real_balance"), 9842.5}});
    }

    // Takes the path without its "/api/v1" prefix and a JSON object as the body. Replies that are
    // arrays, or that need a status code, go through app.service.route() with the full path
    // instead. Script a reply before the step that sends the request: mostly before open(), or
    // before the click or move that triggers it.
    void answer(const QByteArray &method, const QByteArray &path, const QJsonObject &reply) {
        app.service.route(method, "/api/v1" + path, FakeReply::json(reply));
    }
    // Routes the request to a held reply, for scenes that should be looked at while that request
    // has no scripted answer.
    void hold(const QByteArray &method, const QByteArray &path) {
        app.service.route(method, "/api/v1" + path, FakeReply::held());
    }

    QWidget *open(const QString &screen_id) { return app.open(screen_id); }

    // Shows a screen built by the test (the game screen takes its game's
    // values from its opener).
    QWidget *present(QWidget *screen) {
        // The screen is handed over as a raw pointer and then compared with what the window shows.
        // If something else is current, the result is nullptr, which the builders pass on so the
        // row fails instead of measuring the wrong screen.
        app.session->present_screen(screen);
        return app.window->current_screen() == screen ? screen : nullptr;
    }

    // Runs the event loop while polling, for at most 5 seconds, and returns false when the time is
    // up. Replies, timers and posted layout events are delivered meanwhile. It returns before its
    // caller goes on, so conditions may capture locals by reference.
    bool wait_for(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }

    // The visible widget of that name anywhere in the app, dialogs in their
    // own windows included.
    QWidget *shown(const QString &name) const {
        // findChildren() does not return the widget it is called on, hence the separate test of
        // the top-level widget's own name. Hidden widgets are passed over, so a closed dialog that
        // still exists does not hide a visible one of the same name.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == name) {
                return top;
            }
            for (QWidget *w : top->findChildren<QWidget *>(name)) {
                if (w->isVisible()) {
                    return w;
                }
            }
        }
        return nullptr;
    }

    QWidget *wait_shown(const QString &name) {
        QWidget *found = nullptr;
        // The assignment inside the condition keeps the result of the last poll: the widget on
        // success, nullptr after a timeout. Callers can therefore return this value directly as
        // the scene's scope.
        wait_for([&] { return (found = shown(name)) != nullptr; });
        return found;
    }

    // Clicks the first enabled button of that name in `in` and waits for
    // the widget named `result` to show.
    QWidget *click_for(QWidget *in, const char *button, const char *result) {
        // Looks for the button inside the given widget but for the result in the whole app,
        // because a dialog may open as a window of its own. Only a QPushButton is found; other
        // kinds of button need their own lookup, as in deposit_dialog().
        for (QPushButton *b : in->findChildren<QPushButton *>(QString::fromLatin1(button))) {
            if (b->isVisible() && b->isEnabled()) {
                // click() runs the connected slots before it returns. The function leaves the loop
                // right after it, so the remaining pointers of the list are not touched if the
                // click removed some of the buttons.
                b->click();
                return wait_shown(QString::fromLatin1(result));
            }
        }
        // Names the missing button in the log, as the failed row itself only says that the scene
        // could not be brought up.
        qWarning("no enabled button %s", button);
        return nullptr;
    }

    // Public so that scenes can reach the service, session, window and context directly. It is
    // built before the constructor's body runs and goes away with the stage, so widgets returned
    // by a builder must not be used after the stage is gone.
    AppFixture app;

private:
    bool ready_ = false;
};

// The wallet and ranking screens, filled as a busy player sees them.
QWidget *open_withdraw(LayoutStage &s) {
    s.sign_in();
    // Both withdraw replies are bare JSON arrays, which answer() does not accept, so they are
    // routed with the full path.
    s.app.service.route("GET", "/api/v1/withdraws/methods",
                        FakeReply::json(QJsonArray{
                            QJsonObject{{"id", 1}, {"name", "mobile_wallet"}, {"display_name", "Mobile Wallet"}},
                            QJsonObject{{"id", 2}, {"name", "bank_transfer"}, {"display_name", "Bank Transfer"}}}));
    QJsonArray list;
    for (const char *status : {"pending", "completed", "cancelled"}) {
        // The size is read before the append, so the ids come out as 1, 2 and 3.
        list.append(QJsonObject{{"id", list.size() + 1},   {"method_name", "bank_transfer"},
                                {"amount", 12345.75},       {"phone_number", "+509 3700 0000 12"},
                                {"created_at", "2026-12-30T07:21:14Z"}, {"status", status}});
    }
    s.app.service.route("GET", "/api/v1/withdraws/list", FakeReply::json(list));
    QWidget *screen = s.open(QStringLiteral("screen/withdrawPage"));
    // The lists arrive after the screen has opened. The counts must follow the scripted data,
    // three withdrawals and two methods; change one without the other and the wait runs out and
    // the row fails.
    if (!screen || !s.wait_for([screen] {
            return screen->findChildren<QWidget *>(QStringLiteral("withdrawal_item")).size() == 3 &&
                   screen->findChildren<QWidget *>(QStringLiteral("method_button")).size() == 2;
        })) {
        return nullptr;
    }
    return screen;
}

// Five transactions built from two parallel arrays, so a new type needs a status at the same index
// and a new count in the loop and in the wait below.
QWidget *open_history(LayoutStage &s) {
    s.sign_in();
    QJsonArray transactions;
    const char *types[] = {"withdraw", "game", "game", "deposit", "cancellation"};
    const char *statuses[] = {"pending", "", "", "completed", ""};
    for (int i = 0; i < 5; ++i) {
        // Index 2 is the second "game" entry and the one negative amount, so a game appears once
        // with 12345.25 and once with -250.5.
        QJsonObject item{{"type", types[i]}, {"amount", i == 2 ? -250.5 : 12345.25},
                         {"description", "Withdrawal #1234 via Bank Transfer to the number on file"},
                         {"created_at", "2026-12-30T07:21:14Z"}};
        // An empty string here means that the item gets no status key at all, not a key with an
        // empty value.
        if (*statuses[i])
            item.insert("status", statuses[i]);
        transactions.append(item);
    }
    s.answer("GET", "/transactions/history",
             {{"transactions", transactions},
              {"current_balances", QJsonObject{{"played_balance", 1250.75}, {"real_balance", 9842.5}}}});
    QWidget *screen = s.open(QStringLiteral("screen/historyPage"));
    if (!screen || !s.wait_for([screen] {
            return screen->findChildren<QWidget *>(QStringLiteral("history_item")).size() == 5;
        })) {
        return nullptr;
    }
    return screen;
}

// Builds both states of the ranking from one reply. Without a pool the field is sent as JSON null
// while the leaderboard and the player's own rank stay in the reply, so the difference between the
// two scenes comes from the pool alone.
QWidget *open_ranking(LayoutStage &s, bool with_pool) {
    s.sign_in();
    // Names cut to 19 characters and "...", masked, and of 30 and 22.
    const char *names[] = {"averyveryverylongname@example.com", "al**e@example.com", "averyveryverylongname@mail.com",
                           "averylongname@mail.com"};
    QJsonArray board;
    for (int rank = 1; rank <= 15; ++rank) {
        // The rank picks the name modulo 4: rank 1 takes the masked address, rank 4 the first name
        // of the array, rank 5 the masked one again. Fifteen rows thus show each form at least
        // three times.
        board.append(QJsonObject{{"rank", rank}, {"user_id", 100 + rank},
                                 {"email", names[rank % 4]},
                                 {"games_played", 120}, {"wins", 95}, {"tournament_score", 2345678},
                                 {"prize_coins", 1234567}, {"prize_pct", 33.333}});
    }
    const QJsonObject pool{{"name", "The Grand Winter Championship"}, {"status", "active"},
                           {"end_time", "2027-01-06T07:21:14Z"}, {"prize_pool_total", 12345678}};
    s.answer("GET", "/pools/active-pool",
             {{"success", true}, {"pool", with_pool ? QJsonValue(pool) : QJsonValue()}, {"leaderboard", board},
              {"my_rank", QJsonObject{{"rank", 231}, {"games_played", 3}, {"wins", 1}, {"tournament_score", 3}}}});
    QWidget *screen = s.open(QStringLiteral("screen/rankingPage"));
    // The widget that tells that the reply has been worked in differs by state, so the wait looks
    // for the one that belongs to it. It asks whether the widget exists, not whether it is
    // visible.
    const char *shown = with_pool ? "own_rank_row" : "no_tournament";
    if (!screen || !s.wait_for([screen, shown] { return screen->findChild<QWidget *>(QString::fromLatin1(shown)); })) {
        return nullptr;
    }
    return screen;
}

using SceneBuilder = std::function<QWidget *(LayoutStage &)>;

// One row of SCENES. The name is shown in the test output, becomes part of the picture's file name
// and is the key find_scene() looks up, so two scenes must not share one: the second would run the
// builder of the first.
struct Scene {
    const char *name;
    // Must return nullptr for a scene it could not reach; scene() checks the pointer before it
    // measures anything.
    SceneBuilder build;
    // Sizes at which the scene is known not to fit yet.
    QList<QSize> known_faults = {};
};

// -- representative data -----------------------------------------------------

QJsonObject stakes_reply() {
    // Five stakes with ids 1 to 5, which is the count that open_stakes() and open_match_stakes()
    // wait for. Prices run from one digit to four, and the last name holds an ampersand, a
    // character that Qt button captions take as a shortcut mark unless it is doubled.
    QJsonArray stakes;
    const QList<QPair<QString, double>> offered{{QStringLiteral("Starter"), 1},  {QStringLiteral("Bronze"), 5},
                                                {QStringLiteral("Silver"), 10},  {QStringLiteral("Gold"), 25},
                                                {QStringLiteral("Diamond & Co"), 5000}};
    for (qsizetype i = 0; i < offered.size(); ++i) {
        stakes.append(QJsonObject{{QStringLiteral("id"), double(i + 1)},
                                  {QStringLiteral("name"), offered.at(i).first},
                                  {QStringLiteral("price"), offered.at(i).second}});
    }
    return {{QStringLiteral("success"), true}, {QStringLiteral("play_prices"), stakes}};
}

// A first level (five tubes of four) and the last (fourteen of five, with
// hidden balls).
const BallTubes FIRST_BOARD{{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}, {}, {}};
// Twelve filled tubes and two empty ones. In each filled tube the first two places are -1 and the
// other three hold a colour.
BallTubes last_board() {
    BallTubes tubes;
    for (int t = 0; t < 12; ++t) {
        BallTube tube;
        for (int b = 0; b < 5; ++b) {
            // For tube 0 this gives -1, -1, 2, 3, 4 and for tube 11 it gives -1, -1, 1, 2, 3. Each
            // of the 12 colours is visible three times, and the 24 hidden places leave two more
            // for each, which matches tubes of five.
            tube.append(b < 2 ? -1 : (t + b) % 12);
        }
        tubes.append(tube);
    }
    // The two empty tubes bring the row to fourteen, the widest board the scenes lay out.
    tubes.append(BallTube{});
    tubes.append(BallTube{});
    return tubes;
}

QJsonObject board_reply(const BallTubes &tubes, int capacity, const QJsonObject &extra = {}) {
    // The number passed along with the tubes is 60 for a capacity of five and 1 for any other, so
    // a new capacity would be treated as a first level. The extra fields go into the game object,
    // not beside it.
    QJsonObject game = game_json(tubes, true, capacity == 5 ? 60 : 1, extra);
    // insert() replaces a value already under that key, so the capacity given here holds whatever
    // game_json() or the extra fields put there.
    game.insert(QStringLiteral("capacity"), capacity);
    return game_reply_json(game);
}

// One entry of the recent games list, with the signed-in player (id 7) as player 1 and id 99 as
// player 2. Times are QJsonValue so that an unfinished game can carry null. The callers pass 7 for
// a won game, 99 for a lost one and 0 where there is no winner yet.
QJsonObject recent_game(qint64 id, const QString &status, const QJsonValue &my_time, const QJsonValue &their_time,
                        qint64 winner) {
    return {{QStringLiteral("id"), double(id)},
            {QStringLiteral("status"), status},
            {QStringLiteral("level"), 48},
            {QStringLiteral("stake"), 2500},
            {QStringLiteral("play_price_id"), 4},
            {QStringLiteral("player1_id"), 7},
            {QStringLiteral("player2_id"), 99},
            {QStringLiteral("player1_username"), QStringLiteral("+50937000000")},
            {QStringLiteral("player2_username"), QStringLiteral("a.very.long.name@example.com")},
            {QStringLiteral("player1_time"), my_time},
            {QStringLiteral("player2_time"), their_time},
            {QStringLiteral("winner_id"), double(winner)},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-30T08:15:00Z")}};
}

// -- scenes --------------------------------------------------------------------

QWidget *open_login(LayoutStage &s) {
    // Runs without sign_in(), as the login screen is for a player who has no session yet.
    QWidget *screen = s.open(QStringLiteral("screen/loginPage"));
    if (!screen) {
        return nullptr;
    }
    // A remembered identifier and the error line of a missing password.
    screen->findChild<QLineEdit *>(QStringLiteral("identifier_field"))->setText(QStringLiteral("player@example.com"));
    screen->findChild<QPushButton *>(QStringLiteral("login_button"))->click();
    // The label is only the sign that the error is up. The whole screen is returned, so the check
    // sees how the fields and buttons make room for the extra line.
    return s.wait_shown(QStringLiteral("error_label")) ? screen : nullptr;
}

// Returns as soon as the screen is open, with no wait for data: the profile request has a held
// reply, and the player's details come from sign_in(). The settings scene and the test of the
// balls build on this too.
QWidget *open_home(LayoutStage &s) {
    s.sign_in();
    s.hold("GET", "/users/profile");
    return s.open(QStringLiteral("screen/homePage"));
}

QWidget *open_stakes(LayoutStage &s) {
    s.sign_in();
    s.answer("GET", "/play-prices", stakes_reply());
    QWidget *screen = s.open(QStringLiteral("screen/ball_sort_before_play"));
    if (!screen || !s.wait_for([screen] {
            const QList<QPushButton *> stakes = screen->findChildren<QPushButton *>(QStringLiteral("stake_button"));
            // The size is tested first, which also keeps last() from being called on an empty
            // list. Buttons can exist before they are shown, so the wait goes on until the last
            // one is visible.
            return stakes.size() == 5 && stakes.last()->isVisible();
        })) {
        return nullptr;
    }
    return screen;
}

// Builds the game screen by hand and waits until its client has taken in the scripted board. The
// board decides the scene: first level, last level, or a game the player has already finished.
QWidget *open_game(LayoutStage &s, const QJsonObject &board) {
    s.sign_in();
    s.answer("GET", "/ball-sort/game/5/board", board);
    // The 5 is the game id in the scripted board path above and in the move path of the result
    // scene; they have to stay the same.
    auto *screen = new BallSortGame(*s.app.context, 5, 1, 3, true);
    if (!s.present(screen)) {
        return nullptr;
    }
    // The spies are attached after the screen is presented, so this relies on the board reply
    // arriving later, from the event loop. A reply handled inside present() would go unnoticed and
    // the wait would time out.
    QSignalSpy loaded(&screen->client(), &BallSortClient::board_loaded);
    QSignalSpy finished(&screen->client(), &BallSortClient::finished_on_load);
    // Either signal ends the wait, because a board that comes back as finished may be announced by
    // finished_on_load in place of board_loaded.
    return s.wait_for([&] { return !loaded.isEmpty() || !finished.isEmpty(); }) ? screen : nullptr;
}

QWidget *open_first_level(LayoutStage &s) { return open_game(s, board_reply(FIRST_BOARD, 4)); }

// The deposit screen with every kind of choice and a history of each status.
QWidget *open_deposit(LayoutStage &s) {
    s.sign_in();
    // Takes the extra fields by value and completes that copy, so the shared crypto objects below
    // are not altered by the methods built from them.
    const auto method = [](const char *name, const char *shown, const char *type, double low, double high,
                           QJsonObject extra) {
        extra.insert(QStringLiteral("name"), QLatin1String(name));
        // The shown names contain a middle dot, which is more than one byte in UTF-8; reading them
        // as Latin-1 would put a wrong character on the screen. The other strings are plain ASCII.
        extra.insert(QStringLiteral("display_name"), QString::fromUtf8(shown));
        extra.insert(QStringLiteral("method_type"), QLatin1String(type));
        extra.insert(QStringLiteral("minimum_deposit"), low);
        extra.insert(QStringLiteral("maximum_deposit"), high);
        return extra;
    };
    const QJsonObject crypto{{QStringLiteral("currency"), QStringLiteral("USDT")},
                             {QStringLiteral("network"), QStringLiteral("TRC20-testnet")},
                             {QStringLiteral("exchange_rate"), 100},
                             {QStringLiteral("wallet_address"), QStringLiteral("tovitest1a4c9e0b7d2f5a8c1e3b6d9f0a2c4e6b8d0f1a3c5")},
                             {QStringLiteral("instructions"), QStringLiteral("Test network only: send to the address above, "
                                                                             "then paste the transaction hash.")}};
    // A copy, so the insert leaves the base object as it was. The three crypto methods share their
    // fields and differ in one flag: personal_address, auto_confirm, or neither.
    QJsonObject personal = crypto;
    personal.insert(QStringLiteral("personal_address"), true);
    QJsonObject exact = crypto;
    exact.insert(QStringLiteral("auto_confirm"), true);
    s.answer("GET", "/deposits/methods",
             {{QStringLiteral("success"), true},
              {QStringLiteral("country"), QStringLiteral("HT")},
              {QStringLiteral("methods"),
               QJsonArray{method("mobile_wallet", "Mobile Wallet", "mobile_money", 5, 5000, {}),
                          method("bank_card", "Bank Card", "card", 5, 10000, {}),
                          method("crypto_address", "USDT · personal address (test network)", "crypto", 100, 100000, personal),
                          method("crypto_exact", "USDT · exact amount (test network)", "crypto", 100, 100000, exact),
                          method("crypto_hash", "USDT · transaction hash (test network)", "crypto", 100, 100000, crypto)}}});
    QJsonArray history;
    // One deposit for each status, four in all, which is the number of cards awaited below.
    for (const char *status : {"completed", "pending", "failed", "below_minimum"})
        history.append(QJsonObject{{QStringLiteral("method_name"), QStringLiteral("crypto_address")},
                                   {QStringLiteral("amount"), 12345.5},
                                   {QStringLiteral("status"), QLatin1String(status)},
                                   {QStringLiteral("created_at"), QStringLiteral("2026-12-30T07:21:14Z")}});
    s.answer("GET", "/deposits/list", {{QStringLiteral("success"), true}, {QStringLiteral("deposits"), history}});
    // This reply and the next serve the dialogs that deposit_dialog() opens. They are scripted
    // here, ahead of any click, so that the requests find an answer whichever method is chosen.
    s.answer("GET", "/deposits/crypto/address",
             {{QStringLiteral("success"), true},
              {QStringLiteral("address"), QStringLiteral("tovitest13f9a0c2b71d84e56a90b3c7d12e4f5a6b8c9d0e1")},
              {QStringLiteral("currency"), QStringLiteral("USDT")},
              {QStringLiteral("network"), QStringLiteral("TRC20-testnet")},
              {QStringLiteral("exchange_rate"), 100},
              {QStringLiteral("minimum_crypto"), 1}});
    // The reply fits the 250 typed in the exact amount scene: at the scripted rate of 100 that is
    // 2.5, and the amount to pay carries a tail down to six decimals, which gives the dialog a
    // long figure to lay out.
    s.answer("POST", "/deposits/crypto/intent",
             {{QStringLiteral("success"), true},
              {QStringLiteral("pay_amount"), QStringLiteral("2.504169")},
              {QStringLiteral("wallet_address"), QStringLiteral("tovitest1a4c9e0b7d2f5a8c1e3b6d9f0a2c4e6b8d0f1a3c5")},
              {QStringLiteral("reference_id"), QStringLiteral("INT-7Q2M")},
              {QStringLiteral("coins"), 250}});
    QWidget *screen = s.open(QStringLiteral("screen/depositPage"));
    // Methods and history come from separate requests that may finish in either order, so both
    // counts have to be right before the screen is measured.
    if (!screen || !s.wait_for([screen] {
            return screen->findChildren<QAbstractButton *>(QStringLiteral("method_choice")).size() == 5 &&
                   screen->findChildren<QWidget *>(QStringLiteral("deposit_card")).size() == 4;
        })) {
        return nullptr;
    }
    return screen;
}

// Ticks the deposit choice of that method (with `amount` typed), presses
// Deposit when asked, and waits for the dialog named `result`.
QWidget *deposit_dialog(LayoutStage &s, const char *method, const char *amount, bool press, const char *result) {
    // Drives the deposit screen up to one of its dialogs. A method name that matches no choice
    // clicks nothing, so the wait at the end times out and the scene is reported as not reached.
    QWidget *screen = open_deposit(s);
    if (!screen) {
        return nullptr;
    }
    // Typed before the choice is clicked, since for the personal address the click alone has to
    // bring the dialog up and nothing may follow it.
    screen->findChild<QLineEdit *>(QStringLiteral("amount_field"))->setText(QLatin1String(amount));
    for (QAbstractButton *choice : screen->findChildren<QAbstractButton *>(QStringLiteral("method_choice"))) {
        if (choice->property("method_name").toString() == QLatin1String(method)) {
            choice->click();
        }
    }
    // False for the personal address, where Deposit is not pressed; the other two dialogs are
    // reached by pressing it with an amount in the field.
    if (press) {
        screen->findChild<QPushButton *>(QStringLiteral("deposit_button"))->click();
    }
    return s.wait_shown(QLatin1String(result));
}

QWidget *open_recent_games(LayoutStage &s) {
    s.sign_in();
    // One game won in 61.2 against 75.9, one lost with 1800.0 against 44.4, and two without times,
    // one in progress and one still waiting for a match. The cards therefore have to cope with
    // long, short and absent times.
    const QJsonArray games{recent_game(41, QStringLiteral("completed"), 61.2, 75.9, 7),
                           recent_game(42, QStringLiteral("completed"), 1800.0, 44.4, 99),
                           recent_game(43, QStringLiteral("in_progress"), QJsonValue::Null, QJsonValue::Null, 0),
                           recent_game(44, QStringLiteral("pending_match"), QJsonValue::Null, QJsonValue::Null, 0)};
    s.answer("GET", "/ball-sort/recent-games",
             {{QStringLiteral("success"), true}, {QStringLiteral("games"), games}});
    QWidget *screen = s.open(QStringLiteral("screen/recent_games"));
    // Waits for the four scripted games, and for the last card to be visible and not merely
    // created.
    if (!screen || !s.wait_for([screen] {
            const QList<QWidget *> cards = screen->findChildren<QWidget *>(QStringLiteral("recent_game_card"));
            return cards.size() == 4 && cards.last()->isVisible();
        })) {
        return nullptr;
    }
    return screen;
}

QWidget *open_register(LayoutStage &s) {
    QWidget *screen = s.open(QStringLiteral("screen/registerPage"));
    if (!screen) {
        return nullptr;
    }
    // The error line of a phone with a letter in it.
    screen->findChild<QLineEdit *>(QStringLiteral("phone_field"))->setText(QStringLiteral("509 37a0 0000"));
    screen->findChild<QPushButton *>(QStringLiteral("register_button"))->click();
    // As in open_login(), the label only signals that the message is up, and the screen with the
    // message in place is what gets checked.
    return s.wait_shown(QStringLiteral("error_label")) ? screen : nullptr;
}

// A long e-mail address, a long country name and balances in the
// thousands.
QWidget *open_profile(LayoutStage &s) {
    s.sign_in();
    // The figures agree with one another: 120 wins out of 120 + 80 + 12 games is 56.6 percent.
    // Keep them so when changing one, or the scene shows a profile that could not exist.
    s.answer("GET", "/users/profile",
             {{QStringLiteral("id"), 7},
              {QStringLiteral("email"), QStringLiteral("a.very.long.name@example.com")},
              {QStringLiteral("phone"), QStringLiteral("+50937000000")},
              {QStringLiteral("country_code"), QStringLiteral("+1")},
              {QStringLiteral("country"), QStringLiteral("Dominican Republic")},
              {QStringLiteral("created_at"), QStringLiteral("2026-11-30T00:05:00Z")},
              {QStringLiteral("last_login"), QStringLiteral("2026-12-30T08:15:00Z")},
              {QStringLiteral("played_balance"), 1250.75},
              {QStringLiteral("real_balance"), 9842.5},
              {QStringLiteral("pt_competition"), 1234},
              {QStringLiteral("wins"), 120},
              {QStringLiteral("losses"), 80},
              {QStringLiteral("draws"), 12},
              {QStringLiteral("win_rate"), 56.6},
              {QStringLiteral("referral_code"), QStringLiteral("AB2CD3EF")},
              {QStringLiteral("referral_count"), 14},
              {QStringLiteral("referral_earnings"), 700}});
    QWidget *screen = s.open(QStringLiteral("screen/profilePage"));
    // The name appearing marks the reply as shown. The screen is returned and not the label, so
    // the lower part of the profile is measured as well.
    return screen && s.wait_shown(QStringLiteral("display_name")) ? screen : nullptr;
}

// The head-to-head counterpart of open_stakes(): the same price list, another screen, and buttons
// named play_button.
QWidget *open_match_stakes(LayoutStage &s) {
    s.sign_in();
    s.answer("GET", "/play-prices", stakes_reply());
    QWidget *screen = s.open(QStringLiteral("screen/beforePlayPage"));
    if (!screen || !s.wait_for([screen] {
            const QList<QPushButton *> plays = screen->findChildren<QPushButton *>(QStringLiteral("play_button"));
            return plays.size() == 5 && plays.last()->isVisible();
        })) {
        return nullptr;
    }
    return screen;
}

QWidget *open_matchmaking(LayoutStage &s) {
    s.sign_in();
    // Set before the screen opens, in place of the stakes screen that would come first. Id 2 and
    // value 5.0 are the second entry of stakes_reply(), Bronze at 5.
    s.app.session->set_session_meta(QStringLiteral("selected_play_price_id"), 2);
    s.app.session->set_session_meta(QStringLiteral("selected_play_price_value"), 5.0);
    // Both replies leave the player unmatched, so the screen keeps searching instead of moving on
    // to a game while it is being measured.
    s.answer("POST", "/matchmaking/join", {{QStringLiteral("success"), true}, {QStringLiteral("matched"), false}});
    s.answer("GET", "/matchmaking/status", {{QStringLiteral("success"), true}, {QStringLiteral("status"), QStringLiteral("waiting")}});
    QWidget *screen = s.open(QStringLiteral("screen/matchmakingPage"));
    // The label may hold another text at first, so the wait goes by its beginning and not by its
    // presence.
    return screen && s.wait_for([screen] {
               return screen->findChild<QLabel *>(QStringLiteral("status_label"))->text().startsWith(QStringLiteral("🔍 Searching"));
           })
               ? screen
               : nullptr;
}

// A match the player (X, id 7) leads, with the record loaded: a few cells
// on the board and the opponent's long name on their panel.
QWidget *open_match(LayoutStage &s) {
    s.sign_in();
    // Game 42 ties the session to the scripted paths below, and player number 1 agrees with
    // player1_id 7 in the record. The invalid game scene opens the same screen without these two
    // values.
    s.app.session->set_session_meta(QStringLiteral("current_game_id"), 42);
    s.app.session->set_session_meta(QStringLiteral("player_number"), 1);
    QJsonArray board;
    for (int i = 0; i < 2500; ++i) {
        // 2500 cells, read as 50 rows of 50. Cell 1275 is row 25, column 25 and 1326 is row 26,
        // column 26; both hold 2. Cells 1276 and 1325 are the other two corners of that square and
        // hold 1.
        board.append(i == 1275 || i == 1326 ? 2 : i == 1276 || i == 1325 ? 1 : 0);
    }
    s.answer("GET", "/games/42",
             {{QStringLiteral("success"), true},
              {QStringLiteral("game"), QJsonObject{{QStringLiteral("player1_id"), 7},
                                                   {QStringLiteral("player2_id"), 9},
                                                   {QStringLiteral("current_turn_user_id"), 7},
                                                   {QStringLiteral("board_state"), board},
                                                   {QStringLiteral("status"), QStringLiteral("active")}}}});
    s.answer("GET", "/users/9",
             {{QStringLiteral("success"), true},
              {QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), QStringLiteral("opponent.long.name@tovi.ht")}}}});
    // A move gets a held reply and so stays without an answer, which the offline banner scene
    // relies on after its tap.
    s.hold("POST", "/games/42/move");
    QWidget *screen = s.open(QStringLiteral("screen/playPage"));
    // The shortened name proves that two steps are done: the game record gave the opponent's id,
    // and the request for that user was answered. Waiting for the game alone could measure the
    // panel before the long name is in it.
    return screen && s.wait_for([screen] {
               return screen->findChild<QLabel *>(QStringLiteral("opponent_name"))->text().endsWith(QStringLiteral("..."));
           })
               ? screen
               : nullptr;
}

// The match with its endings at hand, to bring one up.
MatchEndings *match_endings(QWidget *screen) { return screen ? screen->findChild<MatchEndings *>() : nullptr; }

// Opens the match, lets the callback end it in one way, and returns the popup that results. The
// won, lost, drawn and crashed scenes differ in that callback alone.
QWidget *open_match_popup(LayoutStage &s, const std::function<void(MatchEndings &)> &end) {
    QWidget *screen = open_match(s);
    MatchEndings *endings = match_endings(screen);
    if (!endings) {
        return nullptr;
    }
    end(*endings);
    // The popup is looked up after the callback has run, as there may be none before. A null popup
    // fails the scene at once; one that exists is given time to become visible.
    return endings->popup() && s.wait_for([endings] { return endings->popup()->isVisible(); }) ? endings->popup()
                                                                                               : nullptr;
}

// Building this list only stores functions. It happens before main(), when no widget may be
// created yet, so a row must not do its work outside its lambda. Each test row hands the builder a
// fresh stage, so replies scripted by one scene do not reach another.
const QList<Scene> SCENES{
    {"start", [](LayoutStage &s) { return s.open(QStringLiteral("screen/startPage")); }},
    {"login", open_login},
    {"login: password reset",
     [](LayoutStage &s) -> QWidget * {
         // Scripted before the login screen is opened, as the reply has to be in place by the time
         // the send button is clicked.
         s.answer("POST", "/reset_password",
                  {{QStringLiteral("success"), false},
                   {QStringLiteral("message"), QStringLiteral("No account with this email or phone number")}});
         QWidget *screen = open_login(s);
         QWidget *overlay = screen ? s.click_for(screen, "forgot_button", "reset_overlay") : nullptr;
         // The status line is the sign that the refusal has been shown; the overlay around it is
         // what the check looks at.
         return overlay && s.click_for(overlay, "reset_send_button", "reset_status") ? overlay : nullptr;
     }},
    {"home", open_home},
    {"home: settings",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = open_home(s);
         return screen ? s.click_for(screen, "settings_button", "settings_panel") : nullptr;
     },
     {}},
    {"stakes", open_stakes},
    {"stakes: confirmation",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = open_stakes(s);
         return screen ? s.click_for(screen, "stake_button", "stake_confirm_dialog") : nullptr;
     }},
    {"stakes: error",
     [](LayoutStage &s) -> QWidget * {
         s.sign_in();
         // open_stakes() cannot serve here: it waits for five stake buttons, and a refused price
         // list brings none. The screen is opened directly and the dialog awaited.
         s.answer("GET", "/play-prices", {{QStringLiteral("success"), false}});
         return s.open(QStringLiteral("screen/ball_sort_before_play")) ? s.wait_shown(QStringLiteral("error_dialog"))
                                                                         : nullptr;
     }},
    {"game: first level", open_first_level},
    {"game: last level", [](LayoutStage &s) { return open_game(s, board_reply(last_board(), 5)); }},
    {"game: waiting for the opponent",
     [](LayoutStage &s) {
         // The flag goes into the game object through board_reply(), so the board comes back as
         // already finished by this player.
         return open_game(s, board_reply(FIRST_BOARD, 4, {{QStringLiteral("finished"), true}}));
     }},
    {"game: leave",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = open_first_level(s);
         return screen ? s.click_for(screen, "back_button", "back_dialog") : nullptr;
     }},
    {"game: quit",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = open_first_level(s);
         return screen ? s.click_for(screen, "quit_button", "quit_dialog") : nullptr;
     }},
    {"game: result",
     [](LayoutStage &s) -> QWidget * {
         // The cast gives access to the game's client. It passes a nullptr from the builder
         // through, so the one test below covers both a failed start and a screen of another type.
         auto *screen = qobject_cast<BallSortGame *>(open_first_level(s));
         if (!screen) {
             return nullptr;
         }
         // The move route is added once the board is loaded and before the move is made. The reply
         // repeats the board and adds the fields of a won game, so a single move leads to the
         // result dialog.
         s.answer("POST", "/ball-sort/game/5/move",
                  merged(board_reply(FIRST_BOARD, 4),
                         {{QStringLiteral("completed"), true},
                          {QStringLiteral("result"), QStringLiteral("win")},
                          {QStringLiteral("your_time"), 61237},
                          {QStringLiteral("opponent_time"), 75900},
                          {QStringLiteral("winnings"), 4500}}));
         // Moves from the first tube to tube 3, the first empty one of FIRST_BOARD, so the move
         // does not depend on matching colours.
         screen->client().move_ball(0, 3);
         return s.wait_shown(QStringLiteral("result_dialog"));
     }},
    {"recent games", open_recent_games},
    {"head-to-head stakes", open_match_stakes},
    {"matchmaking", open_matchmaking},
    {"match", open_match},
    {"match: offline banner",
     [](LayoutStage &s) -> QWidget * {
         auto *screen = qobject_cast<PlayPage *>(open_match(s));
         if (!screen) {
             return nullptr;
         }
         // Cell 1274 is row 25, column 24, empty and just left of the marks in the scripted board,
         // and the record says it is player 7's turn. The move has a held reply; the scene then
         // waits for the banner.
         screen->tap_cell(1274);
         return s.wait_shown(QStringLiteral("connection_banner")) ? screen : nullptr;
     }},
    {"match: invalid game",
     [](LayoutStage &s) -> QWidget * {
         // No game id is put in the session and no game is scripted, so the screen shows what it
         // has for a match it cannot load.
         s.sign_in();
         return s.open(QStringLiteral("screen/playPage"));
     }},
    {"match: menu",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = open_match(s);
         return screen ? s.click_for(screen, "match_menu_button", "match_menu") : nullptr;
     }},
    {"match: quit",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = open_match(s);
         // The menu is both the result of the first click and the place where the quit entry is
         // looked for.
         QWidget *menu = screen ? s.click_for(screen, "match_menu_button", "match_menu") : nullptr;
         return menu ? s.click_for(menu, "match_menu_quit", "match_quit_dialog") : nullptr;
     }},
    {"match: draw offer",
     [](LayoutStage &s) -> QWidget * {
         MatchEndings *endings = match_endings(open_match(s));
         if (!endings) {
             return nullptr;
         }
         // Called directly, as the menu has scenes of its own. The dialog is awaited by name and
         // not through popup(), which open_match_popup() uses for the endings.
         endings->open_draw_dialog();
         return s.wait_shown(QStringLiteral("match_draw_dialog"));
     }},
    {"match: won", [](LayoutStage &s) { return open_match_popup(s, [](MatchEndings &e) { e.end_from_poll(7); }); }},
    {"match: lost", [](LayoutStage &s) { return open_match_popup(s, [](MatchEndings &e) { e.end_from_poll(9); }); }},
    {"match: draw", [](LayoutStage &s) { return open_match_popup(s, [](MatchEndings &e) { e.end_from_poll(0); }); }},
    {"match: crashed",
     [](LayoutStage &s) { return open_match_popup(s, [](MatchEndings &e) { e.show_crash_ending(); }); }},
    {"register", open_register},
    {"profile", open_profile},
    {"profile: failed",
     [](LayoutStage &s) -> QWidget * {
         s.sign_in();
         // Routed directly because answer() has no way to give a status code; this one is a 401
         // with an empty object as its text.
         s.app.service.route("GET", "/api/v1/users/profile", FakeReply::text("{}", 401));
         QWidget *screen = s.open(QStringLiteral("screen/profilePage"));
         return screen && s.wait_shown(QStringLiteral("error_label")) ? screen : nullptr;
     }},
    {"profile: toast",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = open_profile(s);
         return screen ? s.click_for(screen, "change_password_button", "toast") : nullptr;
     }},
    {"settings", [](LayoutStage &s) { return s.open(QStringLiteral("screen/settingsPage")); }},
    {"settings: logout",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = s.open(QStringLiteral("screen/settingsPage"));
         return screen ? s.click_for(screen, "logout_button", "logout_dialog") : nullptr;
     }},
    {"notification: floating panel",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = s.open(QStringLiteral("screen/startPage"));
         if (!screen) {
             return nullptr;
         }
         // Parented to the window's overlay, which then owns it and is the surface it is laid out
         // on.
         auto *panel = new FloatingNotification(QStringLiteral("Tournament starts soon"),
                                                QStringLiteral("Diamond pool opens at 20:00"), s.app.window->overlay());
         panel->appear();
         // After appear(), so that the panel is placed at the overlay's top left corner whatever
         // position appearing gave it.
         panel->move(0, 0);
         return panel;
     }},
    {"withdraw", open_withdraw},
    {"withdraw: message",
     [](LayoutStage &s) -> QWidget * {
         QWidget *screen = open_withdraw(s);
         return screen ? s.click_for(screen, "withdraw_button", "withdraw_message") : nullptr;
     }},
    {"history", open_history},
    {"ranking", [](LayoutStage &s) { return open_ranking(s, true); }},
    {"ranking: no tournament", [](LayoutStage &s) { return open_ranking(s, false); }, {}},
    {"deposit", open_deposit},
    {"deposit: personal address",
     [](LayoutStage &s) { return deposit_dialog(s, "crypto_address", "", false, "crypto_address_dialog"); }},
    {"deposit: exact amount",
     [](LayoutStage &s) { return deposit_dialog(s, "crypto_exact", "250", true, "crypto_payment_dialog"); }},
    {"deposit: transaction hash",
     [](LayoutStage &s) { return deposit_dialog(s, "crypto_hash", "250", true, "crypto_hash_dialog"); }},
};

// The data tables pass the scene's name and not the row, as a test column needs a type known to
// Qt's meta-type system. The pointer refers into the constant list and stays valid for the whole
// run; an unknown name gives nullptr.
const Scene *find_scene(const QString &name) {
    for (const Scene &scene : SCENES) {
        if (QLatin1String(scene.name) == name) {
            return &scene;
        }
    }
    return nullptr;
}

// -- the checker's own cases -----------------------------------------------------

// A window of the smallest phone with one column of controls.
struct Sheet {
    // Declared before the column, whose initialiser uses it as parent. The window owns what is
    // added to the sheet, so a sheet on the stack cleans up after itself.
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    Sheet() {
        window.resize(SMALL);
        QFont font = window.font();
        // A size in pixels keeps the sheets from depending on the platform's default font.
        // Children inherit it, and 20 is above the 14 px limit, so text is reported as too small
        // only where a sheet shrinks it.
        font.setPixelSize(20);
        window.setFont(font);
    }
    template <typename T>
    T *add(T *w) {
        // Adding to the column also makes the window the widget's parent. The typed pointer is
        // returned so that a sheet can go on setting it up in the same statement.
        column->addWidget(w);
        return w;
    }
};

using SheetBuilder = std::function<QWidget *(Sheet &)>;  // answers the scope

// The button has no parent yet, so the caller must put it in a layout or give it one. Its size is
// fixed so that a layout cannot enlarge it and undo the fault a sheet is meant to show.
QPushButton *fixed_button(const QString &text, const QSize &size) {
    auto *b = new QPushButton(text);
    b->setFixedSize(size);
    return b;
}

// The names are the keys that checker_finds_each_fault_data() refers to; a sheet without a row
// there is never run. A builder returns the widget to be checked: the sheet's window, or the
// dialog it opened.
const QList<QPair<const char *, SheetBuilder>> SHEETS{
    {"fits", [](Sheet &s) -> QWidget * {
         auto *note = s.add(new QLabel(QStringLiteral("A long line that wraps onto as many lines as it needs")));
         note->setWordWrap(true);
         s.add(new QPushButton(QStringLiteral("Sign in")))->setMinimumHeight(48);
         auto *picker = s.add(new QComboBox);
         picker->addItem(QStringLiteral("English"));
         picker->setMinimumHeight(48);
         return &s.window;
     }},
    {"label cut", [](Sheet &s) -> QWidget * {
         s.add(new QLabel(QStringLiteral("Password:")))->setFixedWidth(40);
         return &s.window;
     }},
    {"wrapped label too low", [](Sheet &s) -> QWidget * {
         auto *note = s.add(new QLabel(QStringLiteral("Waiting for opponent... Check Recent Games later for results.")));
         note->setWordWrap(true);
         // Room for one line of 20 px text, while the sentence needs at least two across a 360 px
         // window.
         note->setFixedHeight(30);
         return &s.window;
     }},
    {"button caption cut", [](Sheet &s) -> QWidget * {
         s.add(fixed_button(QStringLiteral("No account yet? Register"), QSize(120, 48)));
         return &s.window;
     }},
    {"picker cut", [](Sheet &s) -> QWidget * {
         auto *picker = s.add(new QComboBox);
         picker->addItem(QStringLiteral("English"));
         picker->setFixedSize(70, 48);
         return &s.window;
     }},
    {"overlap", [](Sheet &s) -> QWidget * {
         // A plain area without a layout, so the two buttons stay where they are put. In the
         // column itself they would be placed one below the other and never overlap.
         auto *area = s.add(new QWidget);
         area->setMinimumHeight(200);
         fixed_button(QStringLiteral("PLAY"), QSize(120, 60))->setParent(area);
         QPushButton *under = fixed_button(QStringLiteral("DEPOSIT"), QSize(120, 60));
         under->setParent(area);
         // The first button covers heights 0 to 60 and this one 30 to 90, both 120 wide, so they
         // share 120x30, the figure the expected line names.
         under->move(0, 30);
         return &s.window;
     }},
    {"a label on its button", [](Sheet &s) -> QWidget * {
         // The label is a child of the button it lies on. This sheet expects no fault, which
         // separates a badge on its own button from two controls in each other's way.
         QPushButton *b = s.add(fixed_button(QString(), QSize(200, 60)));
         (new QLabel(QStringLiteral("badge"), b))->move(4, 4);
         return &s.window;
     }},
    {"outside the window", [](Sheet &s) -> QWidget * {
         fixed_button(QStringLiteral("SETTINGS"), QSize(200, 48))->setParent(&s.window);
         // Outside the layout, so the position is kept: 250 + 200 = 450, which is 90 px past the
         // right edge of the 360 px window.
         s.window.findChild<QPushButton *>()->move(250, 10);
         return &s.window;
     }},
    {"too small to read", [](Sheet &s) -> QWidget * {
         QLabel *note = s.add(new QLabel(QStringLiteral("Keep playing")));
         QFont font = note->font();
         font.setPixelSize(11);
         note->setFont(font);
         return &s.window;
     }},
    {"a painted card that fits", [](Sheet &s) -> QWidget * {
         auto *card = s.add(new CardRow(QStringLiteral("card"), {QColor(40, 60, 120), QColor(40, 60, 120)}));
         card->add_text(card->add_column(), QStringLiteral("rank"), QStringLiteral("#4"), {20, true, Qt::white});
         const int name = card->add_column(1);
         card->add_text(name, QStringLiteral("name"), QStringLiteral("al**e@example.com"), {20, true, Qt::white});
         card->add_text(name, QStringLiteral("stats"), QStringLiteral("10 games  8W"), {16, false, Qt::white});
         return &s.window;
     }},
    {"painted line cut", [](Sheet &s) -> QWidget * {
         auto *card = s.add(new CardRow(QStringLiteral("card"), {QColor(40, 60, 120), QColor(40, 60, 120)}));
         const int column = card->add_column();
         card->add_text(column, QStringLiteral("score"), QStringLiteral("2345678"), {20, true, Qt::white});
         // Seven bold digits at 20 px need clearly more than 40 px. The expected fault names the
         // line and its card, as a painted line is not a widget of its own.
         card->set_column_width(column, 40);
         return &s.window;
     }},
    {"painted line too small to read", [](Sheet &s) -> QWidget * {
         auto *card = s.add(new CardRow(QStringLiteral("card"), {QColor(40, 60, 120), QColor(40, 60, 120)}));
         // A line of the card's own font.
         card->add_text(card->add_column(), QStringLiteral("pct"), QStringLiteral("33.33%"), {0, false, Qt::white});
         // The line was added with size 0 and so follows the card's font; shrinking that font to
         // 11 px is what puts the line under the limit.
         QFont font = card->font();
         font.setPixelSize(11);
         card->setFont(font);
         return &s.window;
     }},
    {"label broken inside a word", [](Sheet &s) -> QWidget * {
         // A zero-width break in the middle of a name lets the line break there.
         QLabel *name = s.add(new QLabel(QStringLiteral("averyveryv\u200Berylongname")));
         name->setWordWrap(true);
         // Too narrow for the whole name but wide enough for either half, so the one fault
         // expected is the break after "averyveryv" and not a text that does not fit.
         name->setFixedWidth(140);
         return &s.window;
     }},
    {"labels broken between words", [](Sheet &s) -> QWidget * {
         // Three breaks that must not be reported: after the @ of an address, at a space between
         // words, and between a date and its time. They guard the word rule against finding too
         // much.
         for (const QString &text : {QStringLiteral("al**e@\u200Bexample.com"), QStringLiteral("Keep playing now"),
                                     QStringLiteral("2026-12-30 07:21")}) {
             QLabel *line = s.add(new QLabel(text));
             line->setWordWrap(true);
             line->setFixedWidth(145);
         }
         return &s.window;
     }},
    {"painted line broken inside a word", [](Sheet &s) -> QWidget * {
         auto *card = s.add(new CardRow(QStringLiteral("card"), {QColor(40, 60, 120), QColor(40, 60, 120)}));
         const int column = card->add_column();
         card->add_text(column, QStringLiteral("name"), QStringLiteral("+155512345\u200B67"),
                        {20, true, Qt::white, Qt::AlignLeft, true});
         // The painted counterpart of the broken label: the number does not fit on one line of 150
         // px and parts at the zero-width break, before its last two digits.
         card->set_column_width(column, 150);
         return &s.window;
     }},
    {"painted line running on over the next column", [](Sheet &s) -> QWidget * {
         auto *card = s.add(new CardRow(QStringLiteral("card"), {QColor(40, 60, 120), QColor(40, 60, 120)}));
         const int name = card->add_column();
         card->add_text(name, QStringLiteral("name"), QStringLiteral("averyveryverylongna..."),
                        {20, true, Qt::white, Qt::AlignLeft, true});
         card->add_text(name, QStringLiteral("stats"), QStringLiteral("10 games"), {20, false, Qt::white});
         card->set_column_width(name, 130);
         const int score = card->add_column(1);
         card->add_text(score, QStringLiteral("score"), QStringLiteral("2.35M"), {20, true, Qt::white});
         // The name needs more than the 130 px of its column. With spilling allowed it may run on
         // over the column beside it, and the sheet expects no fault; the short score there leaves
         // it room.
         card->set_spill(name, true);
         return &s.window;
     }},
    {"too low to tap", [](Sheet &s) -> QWidget * {
         s.add(fixed_button(QStringLiteral("OK"), QSize(100, 30)));
         return &s.window;
     }},
    {"a list that scrolls", [](Sheet &s) -> QWidget * {
         auto *scroll = s.add(new QScrollArea);
         scroll->setWidgetResizable(true);
         scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
         auto *list = new QWidget;
         auto *rows = new QVBoxLayout(list);
         // Thirty rows of at least 48 px make 1440 px or more, over twice the height of the
         // window. The rows below the visible part can be scrolled to, so none of them may count
         // as cut off.
         for (int i = 0; i < 30; ++i) {
             auto *row = new QPushButton(QStringLiteral("Game %1").arg(i));
             row->setMinimumHeight(48);
             rows->addWidget(row);
         }
         scroll->setWidget(list);
         return &s.window;
     }},
    {"dialog wider than the window", [](Sheet &s) -> QWidget * {
         auto *dialog = new QDialog(&s.window);
         dialog->setObjectName(QStringLiteral("wide_dialog"));
         // Set by hand because a dialog is a window, and windows do not inherit their parent's
         // font by default.
         dialog->setFont(s.window.font());
         auto *rows = new QVBoxLayout(dialog);
         // 480 px plus the layout's margins cannot fit in 360 px. Two faults are expected from
         // this one dialog: that it is a window of its own, and that it lies outside the app's.
         rows->addWidget(fixed_button(QStringLiteral("Cancel"), QSize(480, 48)));
         dialog->show();
         return dialog;
     }},
};

}  // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the table for the slot it
// is named after, which then runs once per row. initTestCase() runs once before them all.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    // Sends the standard paths to test locations, so that a run does not read or write the
    // settings and files of the person running it. It has to come before the first stage is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void checker_finds_each_fault_data();
    void checker_finds_each_fault();
    void scene_data();
    void scene();
    void scene_asks_only_for_texts_that_exist_data();
    void scene_asks_only_for_texts_that_exist();
    void home_balls_sway_clear_of_the_controls_data();
    void home_balls_sway_clear_of_the_controls();
};

void TestLayout::checker_finds_each_fault_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("expected");  // a part of each fault's line, in order

    // The name serves as row tag and as key into SHEETS. An empty list means that the checker must
    // stay silent, which makes those rows as important as the others: they catch a rule that
    // reports too much.
    const auto row = [](const char *sheet, const QStringList &expected) {
        QTest::newRow(sheet) << QString::fromLatin1(sheet) << expected;
    };
    row("fits", {});
    row("label cut", {"text does not fit: - (QLabel \"Password:\")"});
    row("wrapped label too low", {"text does not fit"});
    row("button caption cut", {"text does not fit: - (QPushButton"});
    row("picker cut", {"text does not fit: - (QComboBox \"English\")"});
    row("overlap", {"\"PLAY\") overlaps - (QPushButton \"DEPOSIT\") by 120x30"});
    row("a label on its button", {});
    row("outside the window", {"\"SETTINGS\") cut by"});
    row("too small to read", {"\"Keep playing\") is written 11 px high"});
    row("too low to tap", {"is 30 px high, under 44"});
    row("a painted card that fits", {});
    row("painted line cut", {"text does not fit: score (line of card (CardRow) \"2345678\")"});
    row("painted line too small to read", {"pct (line of card (CardRow) \"33.33%\") is written 11 px high"});
    row("label broken inside a word", {"breaks inside a word: \"averyveryv|erylongname\""});
    row("labels broken between words", {});
    row("painted line broken inside a word", {"name (line of card (CardRow) \"+155512345\u200B67\") breaks inside a word"});
    row("painted line running on over the next column", {});
    row("a list that scrolls", {});
    row("dialog wider than the window", {"opens as a window of its own", "lies outside the app window"});
}

void TestLayout::checker_finds_each_fault() {
    QFETCH(QString, sheet);
    QFETCH(QStringList, expected);
    const auto found = std::find_if(SHEETS.begin(), SHEETS.end(),
                                    [&](const auto &entry) { return QLatin1String(entry.first) == sheet; });
    // Catches a row whose name has no sheet, before the iterator is used.
    QVERIFY(found != SHEETS.end());
    Sheet s;
    QWidget *scope = found->second(s);
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    // The scope can be a dialog with a window of its own, which the wait for the sheet's window
    // does not cover.
    QVERIFY(QTest::qWaitFor([scope] { return scope->isVisible(); }));
    // The sheets are all measured at the smallest size, so the tap height applies to each of them.
    const QStringList faults = LayoutCheck{MIN_TOUCH_HEIGHT, MIN_TEXT_PX, {}}.faults(&s.window, scope);
    // The count has to match as well as the texts, so one extra fault fails the row. The loop runs
    // only when both lists are equally long, which keeps the index valid in each, and it compares
    // them in order.
    bool as_expected = faults.size() == expected.size();
    for (qsizetype i = 0; as_expected && i < faults.size(); ++i) {
        as_expected = faults.at(i).contains(expected.at(i));
    }
    QVERIFY2(as_expected, qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestLayout::scene_data() {
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QSize>("size");
    for (const Scene &scene : SCENES) {
        for (const QSize &size : PHONE_SIZES) {
            // Gives tags such as "home @360x640", by which a single row can be picked on the
            // command line and from which scene() makes the picture's file name.
            QTest::addRow("%s @%dx%d", scene.name, size.width(), size.height())
                << QString::fromLatin1(scene.name) << size;
        }
    }
}

void TestLayout::scene() {
    QFETCH(QString, scene);
    QFETCH(QSize, size);
    const Scene *row = find_scene(scene);
    QVERIFY(row);
    // A new app for each row. It is declared before the scope and outlives its use, since the
    // scope belongs to the stage's window or to a dialog the app opened.
    LayoutStage stage(size);
    QVERIFY(stage.ready());
    QWidget *scope = row->build(stage);
    QVERIFY2(scope, "the scene could not be brought up");
    // Layouts settle on posted events; let them run before measuring.
    QCoreApplication::processEvents();
    // At the larger sizes the tap height is 0, and as no control is lower than that, the rule then
    // reports nothing. The text limit stays the same at every size.
    const LayoutCheck check{size == SMALL ? MIN_TOUCH_HEIGHT : 0, MIN_TEXT_PX, {QStringLiteral("TubeView")}};
    const QStringList faults = check.faults(stage.app.window.get(), scope);
    // Logged one by one because a row listed as an expected failure does not print the message of
    // the check at the end; its faults would otherwise not be seen.
    for (const QString &fault : faults) {
        qInfo("%s", qPrintable(fault));
    }
    // TOVI_LAYOUT_SHOTS=<folder> keeps what each row looked at, to see a
    // fault rather than read it.
    const QString shots = qEnvironmentVariable("TOVI_LAYOUT_SHOTS");
    // Comes after the measuring, so that finishing the animations below cannot change the result.
    // If the folder cannot be made the pictures are skipped and the test goes on.
    if (!shots.isEmpty() && QDir().mkpath(shots)) {
        // The entrance over: the picture shows the screen as it stays.
        for (QAbstractAnimation *entrance : stage.app.window->findChildren<QAbstractAnimation *>()) {
            // An endless animation has a total duration of -1, and setCurrentTime() raises
            // negative values to 0, so such a one is put back to its start instead of its end.
            entrance->setCurrentTime(entrance->totalDuration());
        }
        QString file = QString::fromLatin1(QTest::currentDataTag());
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9@x]+")), QStringLiteral("_"));
        // grab() draws the app window and the widgets inside it. A dialog that opened as a window
        // of its own is not in the picture, even when it was the scope checked.
        stage.app.window->grab().save(QDir(shots).filePath(file + QStringLiteral(".png")));
    }
    // The expectation applies to the next check that is run, so it has to stay directly before the
    // one on the faults. With Continue, a check that passes against it is counted as a failure.
    if (row->known_faults.contains(size)) {
        QEXPECT_FAIL("", "known layout faults, mended screen by screen", Continue);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestLayout::scene_asks_only_for_texts_that_exist_data() {
    QTest::addColumn<QString>("scene");
    for (const Scene &scene : SCENES) {
        // One row per scene, without sizes, under the same names as in SCENES.
        QTest::newRow(scene.name) << QString::fromLatin1(scene.name);
    }
}

// A key that no table holds shows the player the key itself (or English in
// every language): every text a scene asks for must be in a table. Sizes
// and languages change no key, so one size in English covers them.
void TestLayout::scene_asks_only_for_texts_that_exist() {
    QFETCH(QString, scene);
    const Scene *row = find_scene(scene);
    QVERIFY(row);
    LayoutStage stage(OPENING);
    QVERIFY(stage.ready());
    // Only the way to the scene matters here: the texts are asked for while it is built, and the
    // returned widget is not measured.
    QVERIFY2(row->build(stage), "the scene could not be brought up");
    QCoreApplication::processEvents();
    // Read after the pending events have run, so that texts asked for late are included. The stage
    // is new for each row, so a missing key is reported with the scene that asked for it.
    const QStringList unknown = stage.app.translations->unknown_keys();
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral(", "))));
}

void TestLayout::home_balls_sway_clear_of_the_controls_data() {
    QTest::addColumn<QSize>("size");
    for (const QSize &size : PHONE_SIZES) {
        QTest::addRow("home @%dx%d", size.width(), size.height()) << size;
    }
}

// The home screen's balls are large and bright: wherever the controls are
// laid out, no ball passes behind one (a tile, the top bar) at any moment
// of its sway, and there are still balls to see.
void TestLayout::home_balls_sway_clear_of_the_controls() {
    QFETCH(QSize, size);
    LayoutStage stage(size);
    QVERIFY(stage.ready());
    QWidget *screen = open_home(stage);
    QVERIFY(screen);
    auto *sky = screen->findChild<FloatingSigns *>();
    QVERIFY(sky);
    // The top bar may be absent, in which case the list holds a null pointer; the loop below tests
    // for that. The buttons inside the bar are added too, which does no harm.
    QList<QWidget *> controls{screen->findChild<QWidget *>(QStringLiteral("top_bar"))};
    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
        controls.append(button);
    }
    // Returns a line for each ball that crosses a control, or an empty list when the sky is clear.
    // Positions are read afresh at each call, so it can be repeated while the layout is still
    // settling.
    const auto crossings = [&] {
        QStringList found;
        int shown = 0;
        for (int i = 0; i < sky->sprite_count(); ++i) {
            const FloatingSigns::Sprite &ball = sky->sprites().at(i);
            // Sprites with a glyph are signs and not balls, and those the sky does not show cannot
            // pass behind anything. Neither counts towards the balls shown.
            if (!ball.glyph.isEmpty() || !sky->shows(i)) {
                continue;
            }
            ++shown;
            // A minute of its motion, a few frames a second.
            bool crossed = false;
            // 1200 steps of 0.05 s cover 60 seconds. The poses are computed for given times, so no
            // real minute passes. The loop stops at the first crossing, which keeps it to one line
            // per ball.
            for (int step = 0; step < 1200 && !crossed; ++step) {
                const double seconds = step * 0.05;
                const QPointF centre = sky->pose_at(i, seconds).centre;
                // The square around the ball, a little stricter than the disc: a ball of size 40
                // centred on (100, 100) covers 80 to 120 both ways, and a control that reaches
                // into a corner counts as crossed.
                const QRectF disc(centre - QPointF(ball.size, ball.size) / 2.0, QSizeF(ball.size, ball.size));
                for (const QWidget *control : controls) {
                    // Hidden controls are ignored. The control's position is taken in the screen's
                    // coordinates and compared with the sky's own, which is right as long as the
                    // sky starts at the screen's top left corner.
                    if (control && control->isVisible() &&
                        disc.intersects(QRectF(control->mapTo(screen, QPoint()), QSizeF(control->size())))) {
                        found.append(QStringLiteral("ball %1 behind %2 at %3 s")
                                         .arg(i)
                                         .arg(control->objectName())
                                         .arg(seconds));
                        crossed = true;
                        break;
                    }
                }
            }
        }
        // Without this an empty sky would pass, since no ball can cross a control when there is
        // none.
        if (shown == 0) {
            found.append(QStringLiteral("no ball shown"));
        }
        return found;
    };
    // The balls are placed once the screen is laid out.
    QStringList found;
    // Tries again for up to 10 seconds until no crossing is left. The list is declared outside the
    // macro so that the message shows what the last attempt found.
    QTRY_VERIFY2_WITH_TIMEOUT((found = crossings()).isEmpty(), qPrintable(found.join(QLatin1Char('\n'))), 10000);
}

// Creates the application object before the test object runs, which the widgets need. The moc
// output is included below because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(TestLayout)
#include "test_layout.moc"
