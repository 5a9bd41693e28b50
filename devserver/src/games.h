#pragma once

#include "ball_board.h"
#include "service_settings.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QSqlQuery;

namespace devserver {

class Accounts;
class Database;
class JsonBody;
class Ledger;
class LevelBook;
class Notices;

// A game call's reply: its members, and the player's game object already
// written out as JSON (the one part of every move reply that is large, so
// it is rendered directly rather than built as a QJsonObject first).
struct GameReply {
    QJsonObject members;
    QByteArray game;
    QByteArray render() const;
};

// Staked ball-sort games: matching two players at one stake, the boards,
// the moves and the service's clock, and settling the pot. Every public
// method runs inside the caller's database transaction, which is what
// makes two requests on one game apply strictly one after the other.
class Games {
public:
    static constexpr int UNDO_LIMIT = 3;
    static constexpr int MAX_OPEN_GAMES = 10;
    static constexpr int RECENT_GAMES = 20;
    static constexpr qint64 BALL_SORT_RULO_ID = 2;

    Games(Database &db, Ledger &ledger, Accounts &accounts, Notices &notices, LevelBook &levels,
          const ServiceSettings &settings, Clock clock);

    // Told of every service fee as it is taken, inside the settling
    // transaction (the running tournament takes its share of it).
    using FeeListener = std::function<void(qint64 game_id, qint64 fee_cents)>;
    void set_fee_listener(FeeListener listener) { fee_listener_ = std::move(listener); }

    void seed_play_prices();
    QJsonObject play_prices(qint64 rulo_id);
    QJsonObject start(qint64 user_id, const JsonBody &body);
    GameReply board(qint64 user_id, qint64 game_id);
    GameReply move(qint64 user_id, qint64 game_id, const JsonBody &body);
    GameReply undo(qint64 user_id, qint64 game_id);
    GameReply quit(qint64 user_id, qint64 game_id);
    QJsonObject recent_games(qint64 user_id);

    // Runs what the passage of time decides: the practice opponent joins
    // and finishes, players out of time are counted as having quit, and
    // unmatched games are called off. Returns the ids of the games it
    // touched; the caller gives each its own transaction via sweep_game.
    std::vector<qint64> games_due();
    void sweep_game(qint64 game_id);

    // The owner of the database transaction reports its end, so that the
    // seat cache only ever holds committed state.
    void transaction_committed();
    void transaction_rolled_back();
    // For the answer of the transaction just ended: the last commit that
    // wrote a cached seat it read (nullopt when it read none from memory).
    // An answer given from memory alone waits for that commit only.
    std::optional<quint64> memory_ticket() const { return memory_ticket_; }
    // Writes the progress of boards in play (see save_progress) to the
    // database; run in a transaction of its own, now and then and before
    // the service stops. Returns how many seats it wrote.
    int flush_progress();

private:
    struct Step {
        int from;
        int to;
        int count;
    };
    struct Game {
        qint64 id = 0;
        int level = 1;
        qint64 play_price_id = 0;
        qint64 stake_cents = 0;
        QString status;
        qint64 player1 = 0;
        qint64 player2 = 0;
        qint64 winner = 0;
        qint64 created_ms = 0;
        quint64 board_seed = 0;  // 0: the level's fixed board
    };
    struct Seat {
        qint64 game_id = 0;
        int seat = 1;
        qint64 user_id = 0;
        BallBoard board;
        std::vector<Step> history;
        int moves = 0;
        int undos = 0;
        qint64 joined_ms = 0;
        std::optional<qint64> started_ms;
        std::optional<qint64> finished_ms;
        std::optional<qint64> time_ms;
        bool quit = false;
        std::optional<qint64> planned_time_ms;
        bool finished() const { return finished_ms.has_value(); }
    };

    static Game read_game(const QSqlQuery &query);
    static Seat read_seat(const QSqlQuery &query, const Game &game);
    std::optional<Game> load_game(qint64 game_id);
    std::optional<Seat> load_seat(qint64 game_id, int seat);
    // The caller's seat in the game, or ApiError 404 (also for a game of
    // others: whether it exists is none of the caller's business).
    std::pair<Game, Seat> own_seat(qint64 user_id, qint64 game_id);
    void save_seat(const Game &game, const Seat &seat);
    // A move in play changes only the board and the move count. Those live
    // in the seat cache and reach the database with flush_progress: a
    // crash can cost a player the last second of moves of an unfinished
    // board, never money, a time or a result, which are written at once.
    void save_progress(const Game &game, const Seat &seat);
    void write_progress(const Seat &seat);
    // Forgets cached seats of a game whose own row changes in this
    // transaction (matched, settled, called off).
    void drop_game(const Game &game);
    void insert_seat(const Game &game, int seat_number, qint64 user_id, qint64 now,
                     std::optional<qint64> planned_time_ms);

    qint64 deadline_ms(const Seat &seat) const;
    // Counts a player whose time has run out as having quit. True if so.
    bool enforce_time_limit(Game &game, Seat &seat, qint64 now);
    // Records the player's end (solved or quit) and settles the game when
    // both are done. Returns the reply members for the player.
    QJsonObject finish_seat(Game &game, Seat &seat, qint64 now, bool quit);
    void settle(Game &game);
    void call_off(Game &game);
    void practice_joins(Game &game, qint64 now);
    QJsonObject outcome_for(const Game &game, qint64 user_id);

    QByteArray game_json(const Game &game, const Seat &seat, qint64 now) const;
    bool can_undo(const Game &game, const Seat &seat) const;
    static QString history_text(const std::vector<Step> &history);
    static std::vector<Step> parse_history(const QString &text);
    void notify_result(const Game &game, qint64 user_id, const QString &result);

    // Seats as last committed, keyed by (game, player): a stream of moves
    // reads its seat from memory and only writes to the database. Changes
    // of the open transaction wait in staged_ and reach the cache only
    // when it commits.
    struct Cached {
        Game game;
        Seat seat;
        bool dirty = false;  // progress not yet in the database
        quint64 seq = 0;     // the commit that last wrote what it holds
    };
    void note_read(quint64 seq);
    QHash<QPair<qint64, qint64>, Cached> cache_;
    std::vector<Cached> staged_;
    QSet<qint64> dropped_;
    std::vector<QPair<qint64, qint64>> flushing_;
    std::optional<quint64> read_seq_;
    std::optional<quint64> memory_ticket_;

    FeeListener fee_listener_;
    Database &db_;
    Ledger &ledger_;
    Accounts &accounts_;
    Notices &notices_;
    LevelBook &levels_;
    const ServiceSettings &settings_;
    Clock clock_;
};

}  // namespace devserver
