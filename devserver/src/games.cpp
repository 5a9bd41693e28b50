/*
 * Runs staked two-player ball sort games from the stake to the payout. start() moves a stake into
 * the game's escrow and either joins the oldest waiting game or opens a new one. Player requests
 * load a seat through own_seat() and hand it back to save_seat(), which writes the row, or to
 * save_progress(), which keeps plain moves and undos in memory until flush_progress(). Both only
 * stage the result: transaction_committed() publishes it to the cache and
 * transaction_rolled_back() discards it. When the second seat ends, finish_seat() calls settle(),
 * which empties the escrow. games_due() and sweep_game() advance games that no request touches.
 */
#include "games.h"

#include "accounts.h"
#include "api_error.h"
#include "database.h"
#include "json_body.h"
#include "ledger.h"
#include "level_book.h"
#include "notices.h"
#include "public_identity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace devserver {

namespace {

// Stored milliseconds become seconds, 12345 giving 12.345. A missing time becomes JSON null,
// because 0 would read as a real result.
QJsonValue seconds_or_null(const std::optional<qint64> &ms) {
    return ms ? QJsonValue(static_cast<double>(*ms) / 1000.0) : QJsonValue(QJsonValue::Null);
}

// An absent value becomes a null QVariant of type LongLong, so the column is bound as SQL NULL and
// not as 0. optional_ms() turns it back when the row is read.
QVariant nullable(const std::optional<qint64> &value) {
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

std::optional<qint64> optional_ms(const QVariant &value) {
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

// 62500 ms gives "62.50 s". A time-out reads "quit" as well, since enforce_time_limit() finishes
// the seat with the quit flag set.
QString time_text(qint64 ms, bool quit) {
    return quit ? QStringLiteral("quit") : QStringLiteral("%1 s").arg(ms / 1000.0, 0, 'f', 2);
}

// Amounts stay whole cents in all arithmetic and are divided only for display: 2500 gives "25.00".
QString coins_text(qint64 cents) { return QString::number(cents / 100.0, 'f', 2); }

}  // namespace

Games::Games(Database &db, Ledger &ledger, Accounts &accounts, Notices &notices, LevelBook &levels,
             const ServiceSettings &settings, Clock clock)
    : db_(db), ledger_(ledger), accounts_(accounts), notices_(notices), levels_(levels),
      settings_(settings), clock_(std::move(clock)) {}

// Can run repeatedly: OR IGNORE leaves a row alone when its id already exists. For the same
// reason, changing a price in this table does not change a database that was seeded before.
void Games::seed_play_prices() {
    struct Price {
        int id;
        const char *name;
        qint64 cents;
    };
    static const Price PRICES[] = {{1, "Starter", 100},  {2, "Bronze", 500},   {3, "Silver", 1000},
                                   {4, "Gold", 2500},    {5, "Diamond", 5000}};
    // The order of the array becomes the display order, which play_prices() sorts by.
    int position = 0;
    for (const Price &price : PRICES)
        db_.run("INSERT OR IGNORE INTO play_prices (id, rulo_id, name, price_cents, position) "
                "VALUES (?, ?, ?, ?, ?)",
                {price.id, BALL_SORT_RULO_ID, QString::fromLatin1(price.name), price.cents,
                 position++});
}

// Ball sort is the one game with stakes here, so another id gets a 404 before the table is read.
QJsonObject Games::play_prices(qint64 rulo_id) {
    if (rulo_id != BALL_SORT_RULO_ID)
        throw ApiError{404, QStringLiteral("Unknown game")};
    QSqlQuery &query = db_.run("SELECT id, name, price_cents FROM play_prices WHERE rulo_id = ? "
                               "ORDER BY position, id",
                               {rulo_id});
    QJsonArray prices;
    while (query.next())
        prices.append(QJsonObject{{"id", query.value(0).toLongLong()},
                                  {"name", query.value(1).toString()},
                                  {"price", coins(query.value(2).toLongLong())}});
    query.finish();
    return QJsonObject{{"success", true}, {"play_prices", prices}};
}

// Column lists shared by every query that reads a game or a seat, so
// that one reader serves them all.
#define GAME_COLUMNS                                                                             \
    "g.id, g.level, g.play_price_id, g.stake_cents, g.status, g.player1_id, g.player2_id, "      \
    "g.winner_id, g.created_ms, g.board_seed"
// Meant to follow GAME_COLUMNS in a SELECT that names the tables g and p. The readers go by
// position, so a column added, removed or moved here must be changed in read_seat() too.
#define SEAT_COLUMNS                                                                             \
    "p.seat, p.user_id, p.board, p.history, p.moves, p.undos, p.joined_ms, p.started_ms, "      \
    "p.finished_ms, p.time_ms, p.quit, p.planned_time_ms"

// Reads by position in GAME_COLUMNS. A NULL player2_id or winner_id converts to 0, and the rest of
// the code relies on that: player2 == 0 means nobody has joined, and winner == 0 in a completed
// game means a draw.
Games::Game Games::read_game(const QSqlQuery &query) {
    Game game;
    game.id = query.value(0).toLongLong();
    game.level = query.value(1).toInt();
    game.play_price_id = query.value(2).toLongLong();
    game.stake_cents = query.value(3).toLongLong();
    game.status = query.value(4).toString();
    game.player1 = query.value(5).toLongLong();
    game.player2 = query.value(6).toLongLong();
    game.winner = query.value(7).toLongLong();
    game.created_ms = query.value(8).toLongLong();
    game.board_seed = query.value(9).toULongLong();
    return game;
}

// Reads the seat columns that follow the game columns.
Games::Seat Games::read_seat(const QSqlQuery &query, const Game &game) {
    // The number of columns in GAME_COLUMNS, which come first in the row. A game column added
    // without raising this would shift the seat fields onto their neighbours.
    constexpr int at = 10;
    Seat seat;
    seat.game_id = game.id;
    seat.seat = query.value(at).toInt();
    seat.user_id = query.value(at + 1).toLongLong();
    const QString board_text = query.value(at + 2).toString();
    seat.history = parse_history(query.value(at + 3).toString());
    seat.moves = query.value(at + 4).toInt();
    seat.undos = query.value(at + 5).toInt();
    seat.joined_ms = query.value(at + 6).toLongLong();
    seat.started_ms = optional_ms(query.value(at + 7));
    seat.finished_ms = optional_ms(query.value(at + 8));
    seat.time_ms = optional_ms(query.value(at + 9));
    seat.quit = query.value(at + 10).toInt() != 0;
    seat.planned_time_ms = optional_ms(query.value(at + 11));
    // The capacity comes from the level's recipe, not from the row, so the game must be read
    // before its seat.
    if (!BallBoard::parse(board_text, LevelBook::recipe(game.level).capacity, &seat.board))
        throw ServiceFault("stored board is damaged");
    return seat;
}

// Reads the games row alone and does not look at the cached copies; an unknown id gives an empty
// result.
std::optional<Games::Game> Games::load_game(qint64 game_id) {
    QSqlQuery &query = db_.run("SELECT " GAME_COLUMNS " FROM games g WHERE g.id = ?", {game_id});
    if (!query.next())
        return std::nullopt;
    Game game = read_game(query);
    query.finish();
    return game;
}

// Finds a seat by its number, whoever sits there. The row is read first, both to learn whether the
// seat exists and to get the user id that the cache is keyed by; a newer copy in memory then takes
// its place. Staged copies are searched from the newest back, so a seat saved earlier in this
// transaction is seen in its latest state.
std::optional<Games::Seat> Games::load_seat(qint64 game_id, int seat_number) {
    QSqlQuery &query = db_.run("SELECT " GAME_COLUMNS ", " SEAT_COLUMNS " FROM game_players p "
                               "JOIN games g ON g.id = p.game_id WHERE p.game_id = ? AND p.seat = ?",
                               {game_id, seat_number});
    if (!query.next())
        return std::nullopt;
    Seat seat = read_seat(query, read_game(query));
    query.finish();
    // Progress of a board in play may be newer in memory than on disk.
    for (auto staged = staged_.rbegin(); staged != staged_.rend(); ++staged)
        if (staged->game.id == game_id && staged->seat.seat == seat_number)
            return staged->seat;
    const auto cached = cache_.constFind(qMakePair(game_id, seat.user_id));
    if (cached != cache_.cend())
        return cached->seat;
    return seat;
}

// Keeps the highest sequence number among the in-memory seats this transaction has used. Empty
// means that none has been used yet.
void Games::note_read(quint64 seq) { read_seq_ = std::max(read_seq_.value_or(0), seq); }

// The entry point for player requests. It looks in the staged seats, then the cache, then the
// database, and returns copies, so changes are lost unless they go to save_seat() or
// save_progress(). A game that does not exist and one the user has no seat in give the same 404.
std::pair<Games::Game, Games::Seat> Games::own_seat(qint64 user_id, qint64 game_id) {
    for (auto staged = staged_.rbegin(); staged != staged_.rend(); ++staged)
        if (staged->game.id == game_id && staged->seat.user_id == user_id && !dropped_.contains(game_id)) {
            note_read(staged->seq);
            return {staged->game, staged->seat};
        }
    // A dropped game has changed in its row, so the copies in memory are passed over and the row
    // is read again.
    if (!dropped_.contains(game_id)) {
        const auto cached = cache_.constFind(qMakePair(game_id, user_id));
        if (cached != cache_.cend()) {
            note_read(cached->seq);
            return {cached->game, cached->seat};
        }
    }
    QSqlQuery &query = db_.run("SELECT " GAME_COLUMNS ", " SEAT_COLUMNS " FROM game_players p "
                               "JOIN games g ON g.id = p.game_id WHERE p.game_id = ? AND p.user_id = ?",
                               {game_id, user_id});
    if (!query.next())
        throw ApiError{404, QStringLiteral("Game not found")};
    Game game = read_game(query);
    Seat seat = read_seat(query, game);
    query.finish();
    // Read from the file: as new as the last commit.
    staged_.push_back(Cached{game, seat, false, db_.last_commit()});
    return {std::move(game), std::move(seat)};
}

// Writes all the changing seat columns at once and stages the same state as clean. Starting or
// ending a seat has to come through here, because write_progress() leaves the clock and result
// columns out. The game is only staged alongside; its own row is updated by the callers.
void Games::save_seat(const Game &game, const Seat &seat) {
    db_.run("UPDATE game_players SET board = ?, history = ?, moves = ?, undos = ?, "
            "started_ms = ?, finished_ms = ?, time_ms = ?, quit = ? WHERE game_id = ? AND seat = ?",
            {seat.board.serialize(), history_text(seat.history), seat.moves, seat.undos,
             nullable(seat.started_ms), nullable(seat.finished_ms), nullable(seat.time_ms),
             seat.quit ? 1 : 0, seat.game_id, seat.seat});
    // Its commit's number is known once it commits.
    staged_.push_back(Cached{game, seat, false, 0});
}

// Stages the seat as dirty without touching the database, which spares a write for each move. It
// must not be used when started_ms or a finishing field has changed, since the later flush would
// not store them.
void Games::save_progress(const Game &game, const Seat &seat) {
    // Progress is not committed: it holds what the seat it came from held.
    staged_.push_back(Cached{game, seat, true, read_seq_.value_or(0)});
}

// Stores only what a move or an undo changes: board, history and the two counters. The time
// columns are left as save_seat() last wrote them.
void Games::write_progress(const Seat &seat) {
    db_.run("UPDATE game_players SET board = ?, history = ?, moves = ?, undos = ? "
            "WHERE game_id = ? AND seat = ?",
            {seat.board.serialize(), history_text(seat.history), seat.moves, seat.undos,
             seat.game_id, seat.seat});
}

// Must be called by whatever changes a game's row. Each cached seat carries its own copy of the
// game, so without this a player could go on seeing "pending_match" after an opponent had joined.
void Games::drop_game(const Game &game) {
    // What is about to leave the cache must be on disk first.
    for (const Cached &staged : staged_)
        if (staged.game.id == game.id && staged.dirty)
            write_progress(staged.seat);
    for (const qint64 player : {game.player1, game.player2}) {
        const auto cached = cache_.constFind(qMakePair(game.id, player));
        if (cached != cache_.cend() && cached->dirty)
            write_progress(cached->seat);
    }
    // Until the transaction ends, own_seat() ignores the copies of this game in memory, and
    // transaction_committed() does not put staged ones back into the cache.
    dropped_.insert(game.id);
    // With no second player, player2 is 0 and the second removal finds nothing.
    cache_.remove(qMakePair(game.id, game.player1));
    cache_.remove(qMakePair(game.id, game.player2));
}

// Writes the unsaved boards in the cache and returns how many there were. The entries stay dirty
// for now: only the commit clears the flag, so after a rollback the next flush picks them up
// again.
int Games::flush_progress() {
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it) {
        if (!it->dirty)
            continue;
        write_progress(it->seat);
        flushing_.push_back(it.key());
    }
    return static_cast<int>(flushing_.size());
}

// Must run after each commit and before the next transaction stages anything, since it moves the
// staged seats into the cache and clears the per-transaction state.
void Games::transaction_committed() {
    // A transaction that wrote wrote every seat it staged (or left their
    // rows as they were, which that commit also covers).
    const quint64 ticket = db_.ticket();
    for (Cached &staged : staged_) {
        if (dropped_.contains(staged.game.id))
            continue;
        staged.seq = std::max(staged.seq, ticket);
        const auto key = qMakePair(staged.game.id, staged.seat.user_id);
        // A seat can be staged several times in one transaction, for example when first read and
        // again when saved. Inserting in order lets the last state win.
        cache_.insert(key, std::move(staged));
    }
    // Keeps the highest sequence number read from memory in this transaction, or nothing if none
    // was, and clears the running value for the next one.
    memory_ticket_ = read_seq_;
    read_seq_.reset();
    // The flushed boards are now on disk. An entry may have left the cache in the meantime, hence
    // the lookup.
    for (const auto &key : flushing_) {
        auto cached = cache_.find(key);
        if (cached != cache_.end())
            cached->dirty = false;
    }
    staged_.clear();
    dropped_.clear();
    flushing_.clear();
    // Bounded: only entries already on disk may be forgotten.
    constexpr qsizetype CACHE_LIMIT = 50'000;
    // Drops all clean entries at once, not just the surplus; own_seat() reloads them from the
    // database when needed. Dirty ones stay even if that leaves the cache above the limit, because
    // their last moves exist nowhere else.
    if (cache_.size() > CACHE_LIMIT)
        cache_.removeIf([](const auto &item) { return !item.value().dirty; });
}

// Forgets what was staged, so cached seats keep their state from before the transaction. Boards
// noted for flushing keep their dirty flag.
void Games::transaction_rolled_back() {
    memory_ticket_ = read_seq_;
    read_seq_.reset();
    staged_.clear();
    dropped_.clear();
    flushing_.clear();
}

// Builds the board from the game's level and seed, so both seats get the same puzzle whenever they
// sit down. For a human the planned time is empty and started_ms stays NULL until board(), move()
// or quit() starts the clock.
void Games::insert_seat(const Game &game, int seat_number, qint64 user_id, qint64 now,
                        std::optional<qint64> planned_time_ms) {
    // The practice opponent starts its clock the moment it sits down.
    const QVariant started = planned_time_ms ? QVariant(now) : QVariant(QMetaType(QMetaType::LongLong));
    db_.run("INSERT INTO game_players (game_id, seat, user_id, board, joined_ms, started_ms, "
            "planned_time_ms) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {game.id, seat_number, user_id, levels_.board(game.level, game.board_seed).serialize(), now, started,
             nullable(planned_time_ms)});
}

// Checks the stake, the balance and the number of open games, then joins a waiting game or creates
// one. A short balance or too many open games is an ordinary reply with success false; an unknown
// stake is a 404.
QJsonObject Games::start(qint64 user_id, const JsonBody &body) {
    const qint64 price_id = body.integer("play_price_id");
    QSqlQuery &price = db_.run("SELECT price_cents FROM play_prices WHERE id = ? AND rulo_id = ?",
                               {price_id, BALL_SORT_RULO_ID});
    if (!price.next())
        throw ApiError{404, QStringLiteral("Unknown stake")};
    const qint64 stake = price.value(0).toLongLong();
    price.finish();

    // Stakes are paid from the played pocket only; winnings in the real pocket do not count here.
    if (ledger_.balance(Pocket::played(user_id)) < stake)
        return QJsonObject{{"success", false},
                           {"message", QStringLiteral("Insufficient balance for this stake")}};
    // Counts the player's unfinished seats, not undecided games: a player who has solved the board
    // and waits for the opponent no longer has that game open.
    const qint64 open_games = db_.scalar("SELECT COUNT(*) FROM game_players WHERE user_id = ? AND "
                                         "finished_ms IS NULL",
                                         {user_id})
                                  .toLongLong();
    if (open_games >= MAX_OPEN_GAMES)
        return QJsonObject{{"success", false},
                           {"message", QStringLiteral("Finish your open games first")}};

    const qint64 now = clock_();
    // Only a game staked at today's price: the joining player pays that
    // price, and the pot must hold two equal stakes.
    QSqlQuery &waiting = db_.run("SELECT id FROM games WHERE status = 'pending_match' AND "
                                 "play_price_id = ? AND stake_cents = ? AND player1_id <> ? "
                                 "ORDER BY created_ms, id LIMIT 1",
                                 {price_id, stake, user_id});
    // The oldest waiting game goes first, with the id breaking ties, and a player is never matched
    // with their own game. 0 stands for no match.
    const qint64 waiting_id = waiting.next() ? waiting.value(0).toLongLong() : 0;
    waiting.finish();

    Game game;
    bool matched = false;
    if (waiting_id != 0) {
        // The id was found just above, so the row is there. The joining player takes over this
        // game's level and seed, whatever their own progress is.
        game = *load_game(waiting_id);
        if (!ledger_.move(Pocket::played(user_id), Pocket::escrow(game.id), stake,
                          QStringLiteral("stake"), game.id,
                          QStringLiteral("Stake for ball sort game #%1").arg(game.id)))
            throw ServiceFault("stake debit failed after the balance check");
        insert_seat(game, 2, user_id, now, std::nullopt);
        // The first player's cached seat still holds a game without an opponent. It has to go
        // before the row changes, or finish_seat() would later see player2 == 0 and not settle.
        drop_game(game);
        db_.run("UPDATE games SET player2_id = ?, status = 'in_progress', matched_ms = ? WHERE id = ?",
                {user_id, now, game.id});
        game.player2 = user_id;
        game.status = QStringLiteral("in_progress");
        matched = true;
    } else {
        const int finished =
            db_.scalar("SELECT games_finished FROM users WHERE id = ?", {user_id}).toInt();
        // The level follows the number of games finished: none gives level 1, three give level 4,
        // and from LEVEL_COUNT - 1 on it stays at the last level.
        game.level = 1 + std::min(LevelBook::LEVEL_COUNT - 1, finished);
        game.play_price_id = price_id;
        game.stake_cents = stake;
        game.status = QStringLiteral("pending_match");
        game.player1 = user_id;
        game.created_ms = now;
        game.board_seed = LevelBook::new_seed();
        // The row is inserted before the stake moves because the escrow pocket is identified by
        // the game's id. The unsigned seed is cast to a signed 64-bit integer for storage, and
        // read_game() turns it back.
        QSqlQuery &insert = db_.run("INSERT INTO games (level, play_price_id, stake_cents, status, "
                                    "player1_id, created_ms, board_seed) VALUES (?, ?, ?, "
                                    "'pending_match', ?, ?, ?)",
                                    {game.level, price_id, stake, user_id, now,
                                     static_cast<qint64>(game.board_seed)});
        game.id = db_.last_insert_id(insert);
        if (!ledger_.move(Pocket::played(user_id), Pocket::escrow(game.id), stake,
                          QStringLiteral("stake"), game.id,
                          QStringLiteral("Stake for ball sort game #%1").arg(game.id)))
            throw ServiceFault("stake debit failed after the balance check");
        insert_seat(game, 1, user_id, now, std::nullopt);
    }
    return QJsonObject{{"success", true},
                       {"game_id", game.id},
                       {"matched", matched},
                       {"level", game.level},
                       {"status", game.status},
                       {"play_price_id", price_id},
                       {"stake", coins(stake)}};
}

// The first moment that counts as too late. A seat whose clock has not started is measured from
// joining, so an unopened board expires too. With a limit of 300 seconds, a seat joined at
// 1,000,000 ms and never opened ends at 1,300,000 ms.
qint64 Games::deadline_ms(const Seat &seat) const {
    return seat.started_ms.value_or(seat.joined_ms) +
           static_cast<qint64>(settings_.time_limit_seconds) * 1000;
}

// Returns true only when this call ended the seat. Game and seat are changed in place, and the
// game may be settled on the way, so callers must use the updated objects afterwards.
bool Games::enforce_time_limit(Game &game, Seat &seat, qint64 now) {
    if (seat.finished() || now < deadline_ms(seat))
        return false;
    finish_seat(game, seat, now, true);
    return true;
}

// Matches the refusals in undo() apart from the time limit, so the flag sent to the client agrees
// with what an undo request would get.
bool Games::can_undo(const Game &game, const Seat &seat) const {
    return !seat.finished() && (game.status == QLatin1String("pending_match") ||
                                game.status == QLatin1String("in_progress")) &&
           !seat.history.empty() && seat.undos < UNDO_LIMIT;
}

// Splices the game text, which is already JSON, into the object without parsing it again:
// {"success":true} becomes {"success":true,"game":{...}}.
QByteArray GameReply::render() const {
    QByteArray out = QJsonDocument(members).toJson(QJsonDocument::Compact);
    if (game.isEmpty())
        return out;
    out.chop(1);  // the closing brace
    // An empty object leaves only the opening brace, and a comma after that would be invalid JSON.
    if (out.size() > 1)
        out += ',';
    out += "\"game\":";
    out += game;
    out += '}';
    return out;
}

// Writes the game as the owner of this seat sees it. It tells nothing of the opponent beyond
// whether one has joined; times and results of a decided game come from outcome_for().
QByteArray Games::game_json(const Game &game, const Seat &seat, qint64 now) const {
    // A finished seat shows its recorded time, which for a quit is the full limit. A running one
    // shows the time since its start, held at 0 should the clock step back, and one not yet
    // started shows 0.
    double elapsed = 0.0;
    if (seat.time_ms)
        elapsed = static_cast<double>(*seat.time_ms) / 1000.0;
    else if (seat.started_ms)
        elapsed = static_cast<double>(std::max<qint64>(0, now - *seat.started_ms)) / 1000.0;
    const bool over = seat.finished() || game.status == QLatin1String("completed") ||
                      game.status == QLatin1String("cancelled");
    // The shortest text that reads back as the same double, so 0.1 is not written with a long tail
    // of digits.
    auto number = [](double value) { return QByteArray::number(value, 'g', QLocale::FloatingPointShortest); };
    // Every member is a number, a flag or one of the fixed status words, so
    // nothing here needs escaping.
    QByteArray out;
    out.reserve(256);
    out += "{\"id\":" + QByteArray::number(game.id);
    out += ",\"level\":" + QByteArray::number(game.level);
    out += ",\"status\":\"" + game.status.toLatin1() + '"';
    out += game.player2 != 0 ? ",\"matched\":true" : ",\"matched\":false";
    out += ",\"stake\":" + number(coins(game.stake_cents));
    out += ",\"tubes\":[";
    const auto &tubes = seat.board.tubes();
    for (size_t t = 0; t < tubes.size(); ++t) {
        if (t > 0)
            out += ',';
        out += '[';
        for (size_t b = 0; b < tubes[t].size(); ++b) {
            if (b > 0)
                out += ',';
            // A hidden ball is sent as -1, so its colour does not leave the server before it is
            // revealed.
            out += tubes[t][b].hidden ? QByteArray("-1") : QByteArray::number(tubes[t][b].colour);
        }
        out += ']';
    }
    out += "],\"capacity\":" + QByteArray::number(seat.board.capacity());
    out += can_undo(game, seat) ? ",\"can_undo\":true" : ",\"can_undo\":false";
    out += ",\"undos_left\":" + QByteArray::number(std::max(0, UNDO_LIMIT - seat.undos));
    out += ",\"moves\":" + QByteArray::number(seat.moves);
    out += ",\"elapsed\":" + number(elapsed);
    out += over ? ",\"finished\":true" : ",\"finished\":false";
    out += ",\"my_time\":" + (seat.time_ms ? number(static_cast<double>(*seat.time_ms) / 1000.0)
                                             : QByteArray("null"));
    out += ",\"time_limit\":" + QByteArray::number(settings_.time_limit_seconds);
    out += '}';
    return out;
}

// Looking at the board can change the game: the first look starts the clock and a late one ends
// the seat. The reply is built after both, so it shows the state they leave behind.
GameReply Games::board(qint64 user_id, qint64 game_id) {
    auto [game, seat] = own_seat(user_id, game_id);
    const qint64 now = clock_();
    const bool open = !seat.finished() && (game.status == QLatin1String("pending_match") ||
                                           game.status == QLatin1String("in_progress"));
    if (open && !seat.started_ms) {
        // The player's clock runs from the first look at the board.
        seat.started_ms = now;
        // Saved at once and not as progress, because write_progress() does not store started_ms
        // and a restart would set the clock back.
        save_seat(game, seat);
    }
    if (open)
        enforce_time_limit(game, seat, now);
    GameReply reply{{{"success", true}}, game_json(game, seat, now)};
    // A decided game's board also tells how it ended, as the solving move
    // did: a player who waited on the board learns the result from it.
    if (seat.finished() && game.status == QLatin1String("completed")) {
        const QJsonObject outcome = outcome_for(game, user_id);
        for (auto it = outcome.begin(); it != outcome.end(); ++it)
            reply.members.insert(it.key(), it.value());
    }
    return reply;
}

// Checks in order whether the game is over, whether the tubes exist and whether time is left, and
// only then touches the board. Refused moves still carry the current game, so the client can
// redraw from it.
GameReply Games::move(qint64 user_id, qint64 game_id, const JsonBody &body) {
    const qint64 from = body.integer("from");
    const qint64 to = body.integer("to");
    auto [game, seat] = own_seat(user_id, game_id);
    const qint64 now = clock_();
    // Captures by reference, so a refusal made after the time limit has ended the seat shows the
    // finished state.
    auto refusal = [&](const QString &message) {
        return GameReply{{{"success", false}, {"message", message}}, game_json(game, seat, now)};
    };
    if (seat.finished() || game.status == QLatin1String("completed") ||
        game.status == QLatin1String("cancelled")) {
        GameReply reply = refusal(QStringLiteral("This game is already over"));
        // A seat the clock ended between two moves: the outcome is all the
        // client can still learn, and it ends play on it.
        if (seat.finished() && game.status != QLatin1String("cancelled")) {
            const QJsonObject outcome = outcome_for(game, user_id);
            for (auto it = outcome.begin(); it != outcome.end(); ++it)
                reply.members.insert(it.key(), it.value());
        }
        return reply;
    }
    // Compared as 64-bit values before the casts to int further down, so a huge number cannot wrap
    // round to a valid tube.
    if (from < 0 || to < 0 || from >= seat.board.tube_count() || to >= seat.board.tube_count())
        throw ApiError{400, QStringLiteral("No such tube")};
    const bool clock_starts = !seat.started_ms;
    if (clock_starts)
        seat.started_ms = now;
    // Checked before the move is applied, so a solving move at the deadline is a time-out. With a
    // limit of 300 seconds and a start at 10,000 ms, a move at 309,999 still counts and one at
    // 310,000 does not.
    if (enforce_time_limit(game, seat, now)) {
        GameReply reply = refusal(QStringLiteral("Time is up: counted as the slowest time"));
        const QJsonObject outcome = outcome_for(game, user_id);
        for (auto it = outcome.begin(); it != outcome.end(); ++it)
            reply.members.insert(it.key(), it.value());
        return reply;
    }

    const BallBoard::MoveResult result = seat.board.apply_move(static_cast<int>(from),
                                                               static_cast<int>(to));
    // An illegal move leaves the history and the move counter alone, but if it was the first
    // action the started clock still has to be stored.
    if (result.error != BallBoard::MoveError::None) {
        if (clock_starts)
            save_seat(game, seat);
        return refusal(BallBoard::error_text(result.error));
    }
    // The count is kept with the step because undo_move() needs to know how much to carry back.
    seat.history.push_back(Step{static_cast<int>(from), static_cast<int>(to), result.count});
    // Only as many steps as could ever be undone are worth keeping.
    if (seat.history.size() > static_cast<size_t>(UNDO_LIMIT))
        seat.history.erase(seat.history.begin());
    ++seat.moves;
    if (!seat.board.solved()) {
        // The move that starts the clock needs a full save; later ones go to memory and wait for
        // the next flush.
        if (clock_starts)
            save_seat(game, seat);
        else
            save_progress(game, seat);
        return GameReply{{{"success", true}}, game_json(game, seat, now)};
    }
    // finish_seat() may settle the game and change its status, so the game is rendered only after
    // it returns.
    QJsonObject members = finish_seat(game, seat, now, false);
    members.insert("success", true);
    return GameReply{members, game_json(game, seat, now)};
}

// Takes back the last step. The move counter is not lowered, so moves counts those made, undone
// ones included, and the clock keeps running.
GameReply Games::undo(qint64 user_id, qint64 game_id) {
    auto [game, seat] = own_seat(user_id, game_id);
    const qint64 now = clock_();
    auto refusal = [&](const QString &message) {
        return GameReply{{{"success", false}, {"message", message}}, game_json(game, seat, now)};
    };
    // Comes before the check for a finished game: a seat that expires on this very request is told
    // that time is up, not just that the game is over.
    if (!seat.finished() && enforce_time_limit(game, seat, now))
        return refusal(QStringLiteral("Time is up: counted as the slowest time"));
    if (seat.finished() || game.status == QLatin1String("completed") ||
        game.status == QLatin1String("cancelled"))
        return refusal(QStringLiteral("This game is already over"));
    if (seat.undos >= UNDO_LIMIT)
        return refusal(QStringLiteral("No undos left"));
    if (seat.history.empty())
        return refusal(QStringLiteral("Nothing to undo"));
    // The count recorded by move() is passed back so that exactly that step is reversed.
    const Step step = seat.history.back();
    seat.history.pop_back();
    seat.board.undo_move(step.from, step.to, step.count);
    ++seat.undos;
    // Kept like a move: written with the board every second, not synced now.
    save_progress(game, seat);
    return GameReply{{{"success", true}, {"message", QStringLiteral("Move undone")}},
                     game_json(game, seat, now)};
}

// Gives up the seat. No check of the time limit is needed, because a quit and a time-out are
// recorded with the same time.
GameReply Games::quit(qint64 user_id, qint64 game_id) {
    auto [game, seat] = own_seat(user_id, game_id);
    const qint64 now = clock_();
    if (seat.finished() || game.status == QLatin1String("completed") ||
        game.status == QLatin1String("cancelled"))
        return GameReply{{{"success", false}, {"message", QStringLiteral("This game is already over")}},
                         game_json(game, seat, now)};
    if (!seat.started_ms)
        seat.started_ms = now;
    QJsonObject members = finish_seat(game, seat, now, true);
    members.insert("success", true);
    members.insert("message", QStringLiteral("Game quit. Counted as the slowest time."));
    return GameReply{members, game_json(game, seat, now)};
}

// The one way a seat gets a time, used for solving, quitting, time-outs and the practice opponent.
// A board started at 10,000 ms and solved at 72,500 gets 62,500. The seat is saved before the
// opponent is looked up, since settle() loads both seats again and needs this one finished.
QJsonObject Games::finish_seat(Game &game, Seat &seat, qint64 finished_at, bool quit) {
    if (!seat.started_ms)
        seat.started_ms = finished_at;
    seat.finished_ms = finished_at;
    seat.quit = quit;
    // A quit is the slowest possible time: the time limit itself, which no
    // solving time can reach (a move at or past the limit is a time-out).
    seat.time_ms = quit ? static_cast<qint64>(settings_.time_limit_seconds) * 1000
                        : finished_at - *seat.started_ms;
    save_seat(game, seat);
    if (game.player2 != 0) {
        // Seats are numbered 1 and 2, so 3 minus one gives the other. While the opponent still
        // plays, or has not joined, the game stays unsettled until the last seat ends.
        const std::optional<Seat> other = load_seat(game.id, 3 - seat.seat);
        if (other && other->finished())
            settle(game);
    }
    return outcome_for(game, seat.user_id);
}

// Tells the result from this user's side. Until the game is completed it says only that the player
// is waiting, so the opponent's time does not leak early.
QJsonObject Games::outcome_for(const Game &game, qint64 user_id) {
    if (game.status != QLatin1String("completed"))
        return QJsonObject{{"waiting", true}, {"completed", false}};
    // A completed game has both seats, because settle() refuses to complete one without them.
    const std::optional<Seat> one = load_seat(game.id, 1);
    const std::optional<Seat> two = load_seat(game.id, 2);
    const Seat &mine = one->user_id == user_id ? *one : *two;
    const Seat &theirs = one->user_id == user_id ? *two : *one;
    const QString result = game.winner == 0 ? QStringLiteral("draw")
                           : game.winner == user_id ? QStringLiteral("win")
                                                    : QStringLiteral("loss");
    // Read from the ledger and not worked out again, so the figure stays what was paid even if the
    // fee setting changes later. A draw shows 0, as a returned stake is not a win.
    const qint64 winnings =
        result == QLatin1String("win")
            ? db_.scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM ledger WHERE account = 'real' "
                         "AND owner_id = ? AND game_id = ? AND kind = 'payout'",
                         {user_id, game.id})
                  .toLongLong()
            : 0;
    return QJsonObject{{"waiting", false},
                       {"completed", true},
                       {"result", result},
                       {"your_time", seconds_or_null(mine.time_ms)},
                       {"opponent_time", seconds_or_null(theirs.time_ms)},
                       {"winnings", coins(winnings)}};
}

// Pays out the escrow, closes the game and updates both players. The shorter time wins; equal
// times are a draw, which includes two players who both quit or ran out of time, since both then
// have the limit as their time.
void Games::settle(Game &game) {
    const std::optional<Seat> one = load_seat(game.id, 1);
    const std::optional<Seat> two = load_seat(game.id, 2);
    if (!one || !two || !one->time_ms || !two->time_ms)
        throw ServiceFault("settling a game whose players are not both done");
    // Checked before any payment, so a game with a missing or doubled stake stops here and is not
    // paid from an incorrect pot.
    const qint64 pot = ledger_.balance(Pocket::escrow(game.id));
    if (pot != 2 * game.stake_cents)
        throw ServiceFault("escrow of a game does not hold both stakes");

    qint64 fee = 0;
    if (*one->time_ms == *two->time_ms) {
        // A draw returns each stake to the played pocket it came from and takes no fee.
        for (const Seat *seat : {&*one, &*two})
            ledger_.move(Pocket::escrow(game.id), Pocket::played(seat->user_id), game.stake_cents,
                         QStringLiteral("refund"), game.id,
                         QStringLiteral("Draw in ball sort game #%1: stake refunded").arg(game.id));
        game.winner = 0;
    } else {
        const Seat &winner = *one->time_ms < *two->time_ms ? *one : *two;
        // Integer division rounds the fee down to a whole cent, and the winner gets the rest, so
        // the two always add up to the pot. With stakes of 125 and a fee of 5 percent, the pot is
        // 250, the fee 12 and the payout 238.
        fee = pot * settings_.fee_percent / 100;
        if (fee > 0) {
            ledger_.move(Pocket::escrow(game.id), Pocket::fees(), fee, QStringLiteral("fee"), game.id,
                         QStringLiteral("Service fee of ball sort game #%1").arg(game.id));
            if (fee_listener_)
                fee_listener_(game.id, fee);
        }
        // Winnings go to the real pocket, not the played one that stakes come from. outcome_for()
        // looks for this entry by its kind, "payout".
        ledger_.move(Pocket::escrow(game.id), Pocket::real(winner.user_id), pot - fee,
                     QStringLiteral("payout"), game.id,
                     QStringLiteral("Won ball sort game #%1").arg(game.id));
        game.winner = winner.user_id;
    }
    // The cached seats still carry the game as in progress; dropping them makes the next request
    // read the completed row.
    drop_game(game);
    game.status = QStringLiteral("completed");
    // A draw stores NULL as the winner, which read_game() turns back into 0.
    db_.run("UPDATE games SET status = 'completed', winner_id = ?, fee_cents = ?, completed_ms = ? "
            "WHERE id = ?",
            {game.winner == 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(game.winner), fee,
             clock_(), game.id});
    // A win is worth 3 points, a draw 1 and a loss none. games_finished goes up whatever the
    // result, and start() derives the level of the player's next new game from it.
    for (const Seat *seat : {&*one, &*two}) {
        const bool won = game.winner == seat->user_id;
        const bool drew = game.winner == 0;
        db_.run("UPDATE users SET wins = wins + ?, losses = losses + ?, draws = draws + ?, "
                "pt_competition = pt_competition + ?, games_finished = games_finished + 1 "
                "WHERE id = ?",
                {won ? 1 : 0, !won && !drew ? 1 : 0, drew ? 1 : 0, won ? 3 : drew ? 1 : 0,
                 seat->user_id});
        notify_result(game, seat->user_id,
                      drew ? QStringLiteral("draw") : won ? QStringLiteral("win") : QStringLiteral("loss"));
    }
}

// Ends a game nobody joined. The escrow holds just the first player's stake, and it goes back in
// full. Only valid while the game is pending.
void Games::call_off(Game &game) {
    ledger_.move(Pocket::escrow(game.id), Pocket::played(game.player1), game.stake_cents,
                 QStringLiteral("refund"), game.id,
                 QStringLiteral("No opponent for ball sort game #%1: stake refunded").arg(game.id));
    drop_game(game);
    game.status = QStringLiteral("cancelled");
    db_.run("UPDATE games SET status = 'cancelled', completed_ms = ? WHERE id = ?",
            {clock_(), game.id});
    // COALESCE keeps the time at which the player finished. A seat left without one would go on
    // counting towards the limit of open games in start().
    db_.run("UPDATE game_players SET finished_ms = COALESCE(finished_ms, ?) WHERE game_id = ?",
            {clock_(), game.id});
    notify_result(game, game.player1, QStringLiteral("refunded"));
}

// Sends the result as a notice, but only to accounts of kind "player". Except for "refunded", the
// game must have two seats with recorded times, which settle() has checked before calling this.
void Games::notify_result(const Game &game, qint64 user_id, const QString &result) {
    if (db_.scalar("SELECT kind FROM users WHERE id = ?", {user_id}).toString() != QLatin1String("player"))
        return;
    QString title;
    QString body;
    if (result == QLatin1String("refunded")) {
        title = QStringLiteral("Game #%1 called off").arg(game.id);
        body = QStringLiteral("No opponent joined in time: your stake of %1 coins is refunded.")
                   .arg(coins_text(game.stake_cents));
    } else {
        const std::optional<Seat> one = load_seat(game.id, 1);
        const std::optional<Seat> two = load_seat(game.id, 2);
        const Seat &mine = one->user_id == user_id ? *one : *two;
        const Seat &theirs = one->user_id == user_id ? *two : *one;
        const QString times = QStringLiteral("Your time %1, opponent %2.")
                                  .arg(time_text(*mine.time_ms, mine.quit),
                                       time_text(*theirs.time_ms, theirs.quit));
        if (result == QLatin1String("win")) {
            // Repeats the fee formula of settle(), including its rounding, and has to change
            // together with it. Stakes of 500 at 10 percent make a pot of 1000 and an announced
            // 900.
            const qint64 pot = 2 * game.stake_cents;
            title = QStringLiteral("You won game #%1!").arg(game.id);
            body = times + QStringLiteral(" +%1 coins to your withdrawable balance.")
                               .arg(coins_text(pot - pot * settings_.fee_percent / 100));
        } else if (result == QLatin1String("loss")) {
            title = QStringLiteral("You lost game #%1").arg(game.id);
            body = times;
        } else {
            title = QStringLiteral("Game #%1 is a draw").arg(game.id);
            body = times + QStringLiteral(" Your stake is refunded.");
        }
    }
    notices_.add(user_id, title, body,
                 QJsonObject{{"type", "game_result"}, {"game_id", game.id}, {"result", result}});
}

// Seats the practice account as second player. It stakes through the escrow like a human, so
// settle() needs no special case for it.
void Games::practice_joins(Game &game, qint64 now) {
    const qint64 practice = accounts_.practice_user_id();
    // When the account cannot cover this stake it is topped up with ten of them from outside, so
    // the top-up is not needed for each game. The entry belongs to no game and has the game id 0.
    if (ledger_.balance(Pocket::played(practice)) < game.stake_cents)
        ledger_.move(Pocket::external(), Pocket::played(practice), game.stake_cents * 10,
                     QStringLiteral("house_bankroll"), 0,
                     QStringLiteral("Practice opponent bankroll"));
    ledger_.move(Pocket::played(practice), Pocket::escrow(game.id), game.stake_cents,
                 QStringLiteral("stake"), game.id,
                 QStringLiteral("Stake for ball sort game #%1").arg(game.id));
    const qint64 limit_ms = static_cast<qint64>(settings_.time_limit_seconds) * 1000;
    // Held at least a second below the limit, so the planned finish counts as a solved board and
    // cannot tie with a player who quit. A limit of 300 seconds allows 299,000 ms at most.
    const qint64 planned = std::min(LevelBook::practice_time_ms(game.level, static_cast<quint64>(game.id)),
                                    limit_ms - 1000);
    insert_seat(game, 2, practice, now, planned);
    // The waiting player's cached copy does not know of the new opponent and must be read again.
    drop_game(game);
    db_.run("UPDATE games SET player2_id = ?, status = 'in_progress', matched_ms = ? WHERE id = ?",
            {practice, now, game.id});
    game.player2 = practice;
    game.status = QStringLiteral("in_progress");
}

// Lists the games that need sweep_game(). Each query takes up to 200 ids to bound the work of one
// round; games left over still match the next time. The list is only a hint, since sweep_game()
// tests the conditions again.
std::vector<qint64> Games::games_due() {
    const qint64 now = clock_();
    std::vector<qint64> ids;
    auto collect = [&](QSqlQuery &query) {
        while (query.next())
            ids.push_back(query.value(0).toLongLong());
        query.finish();
    };
    // A setting of 0 turns practice opponents off.
    if (settings_.practice_opponent_seconds > 0)
        collect(db_.run("SELECT id FROM games WHERE status = 'pending_match' AND created_ms <= ? "
                        "LIMIT 200",
                        {now - static_cast<qint64>(settings_.practice_opponent_seconds) * 1000}));
    // Only games whose first player is done are listed: someone still solving is not called off,
    // however long the wait.
    collect(db_.run("SELECT g.id FROM games g JOIN game_players s ON s.game_id = g.id AND s.seat = 1 "
                    "WHERE g.status = 'pending_match' AND g.created_ms <= ? AND "
                    "s.finished_ms IS NOT NULL LIMIT 200",
                    {now - static_cast<qint64>(settings_.match_timeout_seconds) * 1000}));
    // Finds seats that are due to end, either because a planned time has passed or because the
    // limit has. The second test is deadline_ms() rearranged, so the two must stay in step.
    collect(db_.run("SELECT game_id FROM game_players WHERE finished_ms IS NULL AND "
                    "((planned_time_ms IS NOT NULL AND started_ms + planned_time_ms <= ?) OR "
                    "COALESCE(started_ms, joined_ms) <= ?) LIMIT 200",
                    {now, now - static_cast<qint64>(settings_.time_limit_seconds) * 1000}));
    // One game can match several queries, or one query twice when both seats have expired. Sorting
    // puts equal ids side by side, which std::unique needs to remove them.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Brings one game up to date in two stages: first the missing opponent, then the clocks of both
// seats. A game that needs nothing is left as it is, so calling this too early or twice does no
// harm.
void Games::sweep_game(qint64 game_id) {
    std::optional<Game> game = load_game(game_id);
    if (!game)
        return;
    const qint64 now = clock_();
    if (game->status == QLatin1String("pending_match")) {
        const bool practice_due =
            settings_.practice_opponent_seconds > 0 &&
            game->created_ms + static_cast<qint64>(settings_.practice_opponent_seconds) * 1000 <= now;
        const std::optional<Seat> first = load_seat(game->id, 1);
        // The practice opponent comes before calling off, so a game due for both is played and not
        // refunded.
        if (practice_due)
            practice_joins(*game, now);
        else if (first && first->finished() &&
                 game->created_ms + static_cast<qint64>(settings_.match_timeout_seconds) * 1000 <= now)
            call_off(*game);
    }
    // practice_joins() and call_off() update the status in place: a game just joined goes on to
    // the clocks, a cancelled one stops here.
    if (game->status != QLatin1String("pending_match") && game->status != QLatin1String("in_progress"))
        return;
    for (int number = 1; number <= 2; ++number) {
        // Loaded afresh for each seat, because ending the first may already have changed the game.
        std::optional<Seat> seat = load_seat(game->id, number);
        if (!seat || seat->finished())
            continue;
        // Finishes at the planned moment and not at now, so a late sweep does not lengthen the
        // time. A start at 5,000 with 40,000 planned is recorded as finished at 45,000 even if the
        // sweep runs at 46,000.
        if (seat->planned_time_ms && seat->started_ms &&
            *seat->started_ms + *seat->planned_time_ms <= now)
            finish_seat(*game, *seat, *seat->started_ms + *seat->planned_time_ms, false);
        else
            enforce_time_limit(*game, *seat, now);
    }
}

// Lists the user's latest games, newest first, from a single query. The second player's tables are
// LEFT JOINs, so games still waiting for an opponent appear too, with null for that side.
QJsonObject Games::recent_games(qint64 user_id) {
    QSqlQuery &query = db_.run(
        "SELECT g.id, g.status, g.level, g.stake_cents, g.play_price_id, g.player1_id, g.player2_id, "
        "g.winner_id, u1.username, u2.username, s1.time_ms, s1.quit, s2.time_ms, s2.quit, g.created_ms "
        "FROM game_players me JOIN games g ON g.id = me.game_id "
        "JOIN game_players s1 ON s1.game_id = g.id AND s1.seat = 1 "
        "LEFT JOIN game_players s2 ON s2.game_id = g.id AND s2.seat = 2 "
        "JOIN users u1 ON u1.id = g.player1_id LEFT JOIN users u2 ON u2.id = g.player2_id "
        "WHERE me.user_id = ? ORDER BY g.id DESC LIMIT ?",
        {user_id, RECENT_GAMES});
    QJsonArray games;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        const QString status = query.value(1).toString();
        const qint64 player1 = query.value(5).toLongLong();
        const qint64 player2 = query.value(6).toLongLong();
        const qint64 winner = query.value(7).toLongLong();
        const bool decided = status == QLatin1String("completed");
        // An opponent's time is theirs until the game is decided: showing
        // it earlier would tell a player the time to beat.
        auto time_of = [&](int column, qint64 seat_user) -> QJsonValue {
            const QVariant value = query.value(column);
            if (value.isNull() || (seat_user != user_id && !decided))
                return QJsonValue(QJsonValue::Null);
            return value.toLongLong() / 1000.0;
        };
        // Stays empty for a game that is pending or in progress, and is then sent as null.
        QString result;
        if (decided)
            result = winner == 0 ? QStringLiteral("draw")
                     : winner == user_id ? QStringLiteral("win")
                                         : QStringLiteral("loss");
        else if (status == QLatin1String("cancelled"))
            result = QStringLiteral("refunded");
        games.append(QJsonObject{
            {"id", id},
            {"status", status},
            {"level", query.value(2).toInt()},
            {"stake", coins(query.value(3).toLongLong())},
            {"play_price_id", query.value(4).toLongLong()},
            {"player1_id", player1},
            {"player2_id", player2 == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(player2)},
            {"player1_username", public_name(user_id, player1, query.value(8).toString())},
            {"player2_username",
             player2 == 0 ? QJsonValue(QJsonValue::Null)
                          : QJsonValue(public_name(user_id, player2, query.value(9).toString()))},
            {"player1_time", time_of(10, player1)},
            {"player2_time", player2 == 0 ? QJsonValue(QJsonValue::Null) : time_of(12, player2)},
            {"player1_quit", query.value(11).toInt() != 0 && (decided || player1 == user_id)},
            {"player2_quit", query.value(13).toInt() != 0 && (decided || player2 == user_id)},
            {"winner_id", winner},
            {"result", result.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(result)},
            {"created_at", Accounts::now_text(query.value(14).toLongLong())},
        });
    }
    query.finish();
    return QJsonObject{{"success", true}, {"games", games}};
}

// Writes steps as from:to:count joined by semicolons, so two steps may read "0:3:2;3:1:1". An
// empty history gives an empty string.
QString Games::history_text(const std::vector<Step> &history) {
    QStringList parts;
    for (const Step &step : history)
        parts << QStringLiteral("%1:%2:%3").arg(step.from).arg(step.to).arg(step.count);
    return parts.join(QLatin1Char(';'));
}

// The inverse of history_text(), with the oldest step first, as undo() takes from the back.
std::vector<Games::Step> Games::parse_history(const QString &text) {
    std::vector<Step> steps;
    // Skipping empty parts makes an empty text an empty history; otherwise it would yield one
    // blank part and fail the field count below.
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char(':'));
        if (fields.size() != 3)
            throw ServiceFault("stored move history is damaged");
        steps.push_back(Step{fields[0].toInt(), fields[1].toInt(), fields[2].toInt()});
    }
    return steps;
}

}  // namespace devserver
