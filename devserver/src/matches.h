#pragma once

#include "grid_board.h"
#include "service_settings.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace devserver {

class Accounts;
class Database;
class Ledger;

// A match call's answer: its HTTP status and body. Refusals that follow
// from the match's state (not your turn, a taken cell, no draw offer) are
// 409 and are answered without undoing what time decided before them.
struct MatchOutcome {
    int status = 200;
    QJsonObject body;
};

// Told what happened to a match once it is committed (the room server).
class MatchListener {
public:
    virtual ~MatchListener() = default;
    // The board, the turn or the clocks changed: a fresh snapshot is due.
    virtual void match_changed(qint64 match_id) = 0;
    // A message for one player (to_user) or for both (0).
    virtual void match_message(qint64 match_id, qint64 to_user, const QJsonObject &message) = 0;
};

// Who a room name was issued to.
struct RoomTicket {
    qint64 match_id = 0;
    qint64 user_id = 0;
    int seat = 0;
};

// Head-to-head matches on the 50 by 50 grid. The service holds the board
// and the clocks and decides every result: five in a row found on its own
// board after a move, a quit, an agreed draw, or time. Running matches
// live in memory (moves reach the database with flush_progress); every
// change of money is written at once, in the caller's transaction, and
// each match is settled exactly once, whichever call gets there first.
class Matches {
public:
    // Each player's share kept by the house on an agreed draw, in percent.
    static constexpr int DRAW_FEE_PERCENT = 5;

    Matches(Database &db, Ledger &ledger, Accounts &accounts, const ServiceSettings &settings,
            Clock clock);

    void set_listener(MatchListener *listener) { listener_ = listener; }
    // Reads the matches in play back from the database (service start).
    // Their clocks start again and their players get new room names.
    void load_running();

    // Pairs two players at a stake: both stakes move into the match's
    // escrow now. The caller has checked both balances in this transaction.
    qint64 create(qint64 play_price_id, qint64 stake_cents, qint64 player1, qint64 player2);
    // The running match of a player, or 0.
    qint64 running_match_of(qint64 user_id) const;
    // What a player is told about their match: id, seat, room name, opponent.
    QJsonObject seat_reply(qint64 match_id, qint64 user_id);

    MatchOutcome record(qint64 user_id, qint64 match_id);
    MatchOutcome move(qint64 user_id, qint64 match_id, qint64 cell_index);
    MatchOutcome claim_win(qint64 user_id, qint64 match_id);
    MatchOutcome quit(qint64 user_id, qint64 match_id);
    MatchOutcome offer_draw(qint64 user_id, qint64 match_id);
    MatchOutcome accept_draw(qint64 user_id, qint64 match_id);
    // Answers (or, from the one who made it, withdraws) a draw offer; an
    // answer that is a refusal (declined) is passed on to the offerer.
    MatchOutcome clear_draw_offer(qint64 user_id, qint64 match_id, bool declined = false);
    // "/end" and "/leave": acknowledged, whatever the state, any number of times.
    MatchOutcome acknowledge(qint64 user_id, qint64 match_id);
    // The player has the match on screen (room join, record fetch, move).
    void mark_opened(qint64 user_id, qint64 match_id);

    // Lets time act on every running match: turns pass, silent matches
    // crash, matches nobody opened are called off. Each match it acts on
    // gets a transaction of its own. Returns how many it acted on.
    int sweep();
    // A board in play is written this long after its last write at the
    // latest, when it has changed since, and at most this many at a time:
    // the writes are spread over the second rather than all made at once,
    // so that no moment of the event loop pays for every match.
    static constexpr qint64 BOARD_WRITE_MS = 1000;
    static constexpr int BOARDS_PER_WRITE = 100;
    // Writes the changed boards in play last written at least `min_age_ms`
    // ago, the longest unwritten first, at most `limit` of them (-1: all);
    // inside the caller's transaction. Returns how many it wrote.
    int flush_progress(qint64 min_age_ms = 0, int limit = -1);

    std::optional<RoomTicket> room_ticket(const QString &room_name) const;
    // The room's view of a match as the text of one message: players,
    // turn, board and, at the end, the result. Written straight from the
    // match, since every move sends one to both players.
    QByteArray snapshot(qint64 match_id);
    bool is_running(qint64 match_id) const;
    // True when the two players have met in a match.
    bool have_met(qint64 user_a, qint64 user_b);
    // What a player may see of another's name.
    QString shown_name(qint64 viewer_id, qint64 subject_id);

private:
    enum class Status { Running, Completed, Crash };
    struct Seat {
        qint64 user_id = 0;
        QString room_name;
        QString session_id;
        // The player's public name as a JSON string, quotes included:
        // names never change, and every snapshot carries both.
        QByteArray name_json;
        std::optional<qint64> opened_ms;
    };
    struct Match {
        qint64 id = 0;
        qint64 play_price_id = 0;
        qint64 stake_cents = 0;
        Status status = Status::Running;
        std::array<Seat, 2> seats;  // seats[0] holds X and moves first
        qint64 winner = 0;
        QString end_reason;
        GridBoard board;
        int turn = 0;  // index into seats
        qint64 turn_started_ms = 0;
        qint64 last_move_ms = 0;
        qint64 created_ms = 0;
        qint64 ended_ms = 0;
        int moves = 0;
        int last_move_index = -1;
        // Draw offer: the seat that made it (-1: none), whether it still
        // waits for an answer, and when it was answered.
        int offer_seat = -1;
        bool offer_pending = false;
        std::optional<qint64> offer_answered_ms;
        bool dirty = false;
        // When its board was last written (or the match began).
        qint64 written_ms = 0;
    };

    static GridBoard::Cell symbol_of(int seat) { return seat == 0 ? GridBoard::X : GridBoard::O; }
    static QString status_text(Status status);
    qint64 turn_ms() const { return static_cast<qint64>(settings_.match_turn_seconds) * 1000; }

    const Match *find(qint64 match_id);
    // The match for a change in this transaction: its state before is kept
    // so that a rollback puts it back.
    Match &change(qint64 match_id);
    void enlist();
    void restore(qint64 match_id, std::optional<Match> before);
    void index(const Match &match);
    void unindex(const Match &match);
    std::optional<Match> load(qint64 match_id);
    void name_seats(Match &match);
    // The seat of a player in a match, or ApiError 404 (also for a match
    // of others: whether it exists is none of the caller's business).
    int seat_of(const Match &match, qint64 user_id) const;
    const Match &own(qint64 user_id, qint64 match_id, int *seat);

    // When the two players both had the match open, if they have.
    static std::optional<qint64> both_opened(const Match &match);
    bool time_due(const Match &match, qint64 now) const;
    void apply_time(Match &match, qint64 now);
    double seconds_left(const Match &match, qint64 now) const;

    void settle_win(Match &match, int seat, const QString &reason);
    void settle_draw(Match &match, const QString &reason);
    void settle_crash(Match &match, const QString &reason);
    void close_match(Match &match, Status status, qint64 winner, const QString &reason, qint64 fee);
    bool draw_answerable_by(const Match &match, int seat, qint64 now) const;

    QJsonObject turn_reply(const Match &match);
    void notify_changed(qint64 match_id);
    void notify(qint64 match_id, qint64 to_user, const QJsonObject &message);

    Database &db_;
    Ledger &ledger_;
    Accounts &accounts_;
    const ServiceSettings &settings_;
    Clock clock_;
    MatchListener *listener_ = nullptr;

    std::unordered_map<qint64, Match> live_;
    QHash<qint64, qint64> running_by_user_;
    QHash<QString, RoomTicket> rooms_;

    // The open transaction's bookkeeping.
    bool enlisted_ = false;
    std::unordered_map<qint64, std::optional<Match>> before_;
    struct Event {
        qint64 match_id;
        qint64 to_user;  // 0: both
        QJsonObject message;  // empty: a fresh snapshot
    };
    std::vector<Event> events_;
    // Tells a change waiting for its sync whether the matches are still there.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace devserver
