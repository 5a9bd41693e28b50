#pragma once

// Two players' phones in one head-to-head match against a started reference
// service: the pair is made through the service's own matchmaking calls
// (the service tests' pair_players), each phone is an app fixture signed in
// as its player with the match in its session, as the matchmaking screen
// leaves it, and shows the match screen.
#include "match_fixture.h"
#include "service_fixture.h"

#include "core/global_session.h"
#include "screen/match_endings.h"
#include "screen/play_page.h"
#include "support/app_fixture.h"
#include "widgets/match_grid.h"
#include "widgets/match_popup.h"

#include <QLabel>
#include <QTest>
#include <memory>

namespace match_phones {

constexpr int WAIT_MS = 20'000;

// One player's side of the match.
struct Phone {
    Phone(quint16 port, qint64 user_id_, const QString &token_, const QString &room_name_, int seat_)
        : app(QStringLiteral("en_US"), port), user_id(user_id_), token(token_), room_name(room_name_),
          seat(seat_) {}

    // Signs in and opens the match screen with `options`.
    bool open(const devserver::testing::PairedMatch &match, qint64 played_cents, const PlayPage::Options &options) {
        if (!app.ok()) {
            return false;
        }
        app.sign_in(QJsonObject{{QStringLiteral("id"), user_id},
                                {QStringLiteral("email"), QStringLiteral("player%1@tovi.test").arg(user_id)},
                                {QStringLiteral("played_balance"), double(played_cents) / 100.0},
                                {QStringLiteral("real_balance"), 0.0}},
                    token);
        GlobalSession &session = *app.session;
        session.set_session_meta(QStringLiteral("current_game_id"), match.id);
        session.set_session_meta(QStringLiteral("player_number"), seat);
        session.set_session_meta(QStringLiteral("room_name"), room_name);
        session.set_session_meta(QStringLiteral("in_game"), true);
        app.registry.add(screen_ids::MATCH,
                         [options](AppContext &context) -> QWidget * { return new PlayPage(context, options); });
        app.window->resize(412, 915);
        app.window->show();
        page = qobject_cast<PlayPage *>(app.open(QStringLiteral("screen/playPage")));
        return page && QTest::qWaitFor([this] { return page && page->state().markers.game_fully_loaded; }, WAIT_MS);
    }

    QString symbol() const { return seat == 1 ? QStringLiteral("X") : QStringLiteral("O"); }
    MatchEndings *endings() const { return page ? page->findChild<MatchEndings *>() : nullptr; }
    MatchPopup *popup() const { return endings() ? endings()->popup() : nullptr; }
    // The popup on screen, if any.
    std::optional<MatchPopup::Kind> shown() const {
        MatchPopup *p = popup();
        return p && p->isVisible() ? std::optional(p->kind()) : std::nullopt;
    }
    QString status() const {
        const QLabel *label = page ? page->findChild<QLabel *>(QStringLiteral("status_label")) : nullptr;
        return label ? label->text() : QString();
    }
    bool my_turn() const { return page && page->state().is_my_turn && !page->state().move_pending; }
    // A finger on a cell of the grid.
    void tap(int index) {
        MatchGrid *grid = page->grid();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cell_rect(index).center());
    }
    bool back_at_the_stakes() const {
        return app.requested_screens.contains(QStringLiteral("screen/beforePlayPage"));
    }

    AppFixture app;
    qint64 user_id;
    QString token;
    QString room_name;
    int seat;
    QPointer<PlayPage> page;
};

// Both phones of a match paired at the service's stake 2.
struct MatchPhones {
    MatchPhones(devserver::testing::ServiceFixture &service, const QString &name, qint64 played_cents = 5000)
        : match(devserver::testing::pair_players(service, name, played_cents, 2, false)),
          x(service.service().port(), match.x_id, match.x_token, match.x_room, 1),
          o(service.service().port(), match.o_id, match.o_token, match.o_room, 2), start_cents(played_cents) {}

    bool open(const PlayPage::Options &options) {
        return match.id > 0 && x.open(match, start_cents - match.stake_cents, options) &&
               o.open(match, start_cents - match.stake_cents, options);
    }
    Phone &of(int seat) { return seat == 1 ? x : o; }

    // `phone` plays `cell`; both screens see it and the turn passes.
    bool play(Phone &phone, int cell) { return play_last(phone, cell) && seen_by_other(phone, cell); }
    // `phone` plays `cell`, the move that ends the match: its opponent may
    // learn the result before it sees the cell.
    bool play_last(Phone &phone, int cell) {
        if (!QTest::qWaitFor([&] { return phone.my_turn(); }, WAIT_MS)) {
            qWarning("no turn for %s at cell %d: %s", qPrintable(phone.symbol()), cell, qPrintable(phone.status()));
            return false;
        }
        phone.tap(cell);
        last_tap_queued = phone.page->transport().queued_offline_moves.contains(cell);
        return phone.page->state().board[size_t(cell)] == phone.symbol();
    }
    // The other screen shows `phone`'s cell and has the turn (or an ending).
    bool seen_by_other(Phone &phone, int cell) {
        Phone &other = &phone == &x ? o : x;
        return QTest::qWaitFor(
            [&] {
                return other.page && other.page->state().board[size_t(cell)] == phone.symbol() &&
                       (other.my_turn() || other.page->state().markers.game_over_shown);
            },
            WAIT_MS);
    }

    devserver::testing::PairedMatch match;
    Phone x;
    Phone o;
    qint64 start_cents;
    // The last move played went into the offline queue.
    bool last_tap_queued = false;
};

}  // namespace match_phones
