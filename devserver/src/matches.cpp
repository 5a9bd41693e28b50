/*
 * Runs head-to-head matches from the staking of both players to the settlement. Running matches
 * live in live_, and moves change only that copy until flush_progress() or a settlement writes it
 * to the database. Each change goes through change(), which keeps the earlier state so that a
 * rollback can put memory back in step with the file, and queues events that the listener hears
 * only after a durable commit. Deadlines are applied lazily: most calls test time_due() and run
 * apply_time() before they judge a request, and sweep() does so for matches nobody asks about.
 * Each ending passes through close_match().
 */
#include "matches.h"

#include "accounts.h"
#include "api_error.h"
#include "credentials.h"
#include "database.h"
#include "json_body.h"
#include "ledger.h"
#include "public_identity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

namespace devserver {

namespace {

constexpr qint64 MS = 1000;
// An ended match stays in memory this long for late record fetches and
// room snapshots; after that it is read from the database.
constexpr qint64 KEEP_ENDED_MS = 10 * 60 * MS;
// A draw offer answered this recently may still be accepted: the answer
// (offer cleared) and the acceptance (draw call) are separate requests
// that can arrive in either order. Any move ends that grace.
constexpr qint64 DRAW_ANSWER_GRACE_MS = 10 * MS;

QJsonObject refusal(const QString &message) {
    return QJsonObject{{"success", false}, {"message", message}};
}

MatchOutcome conflict(const QString &message) { return MatchOutcome{409, refusal(message)}; }

// A string as JSON writes it, quotes and escapes included.
QByteArray json_string(const QString &text) {
    // Qt writes only whole documents, so the text is wrapped in an array and the two brackets are
    // cut off again: ["a"] becomes "a", with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray json_number(double value) {
    // The shortest form that reads back as the same number: 30.0 is written as 30.
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QString new_session_id() {
    static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString id;
    // bounded(62) yields 0 to 61, the 62 letters and digits, and never reaches the array's closing
    // zero. snapshot() writes the id into JSON unescaped and relies on this alphabet.
    for (int i = 0; i < 9; ++i)
        id += QLatin1Char(ALPHABET[QRandomGenerator::global()->bounded(62)]);
    return id;
}

}  // namespace

Matches::Matches(Database &db, Ledger &ledger, Accounts &accounts, const ServiceSettings &settings,
                 Clock clock)
    : db_(db), ledger_(ledger), accounts_(accounts), settings_(settings), clock_(std::move(clock)) {}

QString Matches::status_text(Status status) {
    switch (status) {
    // These texts are also what the status column holds: load() reads them back and several
    // statements compare with 'in_progress', so a change here has to be made there and to stored
    // rows too.
    case Status::Running: return QStringLiteral("in_progress");
    case Status::Completed: return QStringLiteral("completed");
    case Status::Crash: return QStringLiteral("crash");
    }
    return QString();
}

void Matches::load_running() {
    const qint64 now = clock_();
    QSqlQuery &query = db_.run("SELECT id FROM matches WHERE status = 'in_progress'");
    // The ids are collected and the query finished before load() runs queries of its own.
    std::vector<qint64> ids;
    while (query.next())
        ids.push_back(query.value(0).toLongLong());
    query.finish();
    for (const qint64 id : ids) {
        std::optional<Match> match = load(id);
        if (!match)
            continue;
        // Nobody saw the clocks run while the service was away.
        match->created_ms = now;
        // All clocks restart together. load() sets no opening times, so both players have to open
        // the match again, and the new created_ms gives them the full opening time for it.
        match->turn_started_ms = now;
        match->last_move_ms = now;
        match->written_ms = now;
        for (Seat &seat : match->seats)
            seat.room_name = Credentials::new_token();
        index(*match);
        live_.emplace(id, std::move(*match));
    }
}

std::optional<Matches::Match> Matches::load(qint64 match_id) {
    QSqlQuery &query = db_.run(
        "SELECT id, play_price_id, stake_cents, status, player1_id, player2_id, winner_id, "
        "end_reason, board, turn_seat, moves, created_ms, last_move_ms, ended_ms FROM matches "
        "WHERE id = ?",
        {match_id});
    if (!query.next())
        return std::nullopt;
    Match match;
    match.id = query.value(0).toLongLong();
    match.play_price_id = query.value(1).toLongLong();
    match.stake_cents = query.value(2).toLongLong();
    const QString status = query.value(3).toString();
    // Any text other than the two endings counts as running, which find() then refuses to bring
    // into memory.
    match.status = status == QLatin1String("completed") ? Status::Completed
                   : status == QLatin1String("crash")   ? Status::Crash
                                                        : Status::Running;
    match.seats[0].user_id = query.value(4).toLongLong();
    match.seats[1].user_id = query.value(5).toLongLong();
    // Session ids are not stored either; each load draws new ones.
    for (Seat &seat : match.seats)
        seat.session_id = new_session_id();
    name_seats(match);
    // A null winner reads as 0, the value that means "nobody" throughout this class.
    match.winner = query.value(6).toLongLong();
    match.end_reason = query.value(7).toString();
    const QByteArray board = query.value(8).toString().toLatin1();
    // The column counts seats from 1 and memory from 0: 2 becomes 1. The clamp keeps the result
    // usable as an index into the two seats.
    match.turn = std::clamp(query.value(9).toInt() - 1, 0, 1);
    match.moves = query.value(10).toInt();
    match.created_ms = query.value(11).toLongLong();
    match.last_move_ms = query.value(12).toLongLong();
    match.ended_ms = query.value(13).toLongLong();
    query.finish();
    // An empty column leaves the match with its initial board; text that does not parse stops the
    // load.
    if (!board.isEmpty() && !GridBoard::parse(board, &match.board))
        throw ServiceFault("stored match board is damaged");
    // The start of the turn is not stored; the last move is the nearest time known.
    match.turn_started_ms = match.last_move_ms;
    return match;
}

// Names are worked out for viewer 0, neither of the players, because one snapshot serves both.
// They are kept ready as JSON so that building a snapshot needs no name lookup.
void Matches::name_seats(Match &match) {
    for (Seat &seat : match.seats)
        seat.name_json = json_string(shown_name(0, seat.user_id));
}

void Matches::index(const Match &match) {
    for (int seat = 0; seat < 2; ++seat) {
        const Seat &s = match.seats[static_cast<size_t>(seat)];
        // An ended match keeps its room entries, so its room still resolves while the match is in
        // memory; only a running one marks its players as busy. Match records read back by find()
        // have no room name and add nothing.
        if (!s.room_name.isEmpty())
            rooms_.insert(s.room_name, RoomTicket{match.id, s.user_id, seat + 1});
        if (match.status == Status::Running)
            running_by_user_.insert(s.user_id, match.id);
    }
}

void Matches::unindex(const Match &match) {
    for (const Seat &s : match.seats) {
        if (!s.room_name.isEmpty())
            rooms_.remove(s.room_name);
        // The player may have started another match since this one ended. Without the comparison,
        // forgetting the old match would erase the entry of the new one.
        const auto running = running_by_user_.constFind(s.user_id);
        if (running != running_by_user_.cend() && *running == match.id)
            running_by_user_.erase(running);
    }
}

// Answers null for an unknown id and for a match stored as running but not held in memory. The
// pointer leads into live_, so it must not be used after restore() or sweep() has erased the
// entry.
const Matches::Match *Matches::find(qint64 match_id) {
    const auto found = live_.find(match_id);
    if (found != live_.end())
        return &found->second;
    // A match that left memory long ago is only ever read.
    std::optional<Match> stored = load(match_id);
    if (!stored || stored->status == Status::Running)
        return nullptr;
    // Gives an old match about one more minute in memory: with ended_ms at least now - 540 s,
    // sweep() forgets it once 600 s have passed, a little over 60 s from now. Otherwise the next
    // sweep would drop it at once.
    stored->ended_ms = std::max(stored->ended_ms, clock_() - KEEP_ENDED_MS + 60 * MS);
    return &live_.emplace(match_id, std::move(*stored)).first->second;
}

// Ties the changes in memory to the current database transaction. The callbacks are registered
// once per transaction, and both clear enlisted_ so that the next transaction registers its own.
void Matches::enlist() {
    if (enlisted_)
        return;
    enlisted_ = true;
    db_.on_commit([this] {
        enlisted_ = false;
        before_.clear();
        // The events leave the member before anyone is told, so that whatever a listener sets off
        // starts with an empty queue.
        std::vector<Event> events = std::move(events_);
        events_.clear();
        if (events.empty())
            return;
        // Players hear of a change once the commit that made it is on disk:
        // at once for one that wrote nothing (a move), after the sync for a
        // settlement. A disk that refused the sync has made nothing durable,
        // so nothing is told.
        db_.when_synced(db_.ticket(), [this, alive = std::weak_ptr<int>(alive_),
                                       events = std::move(events)](bool durable) {
            // The sync may finish after this object is gone. The weak pointer is tested first
            // because listener_ is itself a member.
            if (alive.expired() || !durable || !listener_)
                return;
            for (const Event &event : events) {
                if (event.message.isEmpty())
                    listener_->match_changed(event.match_id);
                else
                    listener_->match_message(event.match_id, event.to_user, event.message);
            }
        });
    });
    db_.on_rollback([this] {
        enlisted_ = false;
        events_.clear();
        // Moved out first, so that before_ is already empty while the saved states are put back.
        auto before = std::move(before_);
        before_.clear();
        for (auto &[id, match] : before)
            restore(id, std::move(match));
    });
}

// The way to a match that may be altered; everything else reads through find() or own(). Call it
// inside the transaction the change belongs to, and only for a match in memory, which a preceding
// find() sees to.
Matches::Match &Matches::change(qint64 match_id) {
    enlist();
    auto found = live_.find(match_id);
    if (found == live_.end())
        throw ServiceFault("changing a match that is not in memory");
    // Only the first change in a transaction saves a copy. A later one would save a half-changed
    // match and a rollback would return to that.
    if (!before_.count(match_id))
        before_.emplace(match_id, found->second);
    return found->second;
}

// Replaces the present state with the saved one, lookup tables included. An empty `before` belongs
// to a match created in the transaction being undone, so it just disappears.
void Matches::restore(qint64 match_id, std::optional<Match> before) {
    const auto now = live_.find(match_id);
    if (now != live_.end()) {
        unindex(now->second);
        live_.erase(now);
    }
    if (before) {
        index(*before);
        live_.emplace(match_id, std::move(*before));
    }
}

qint64 Matches::create(qint64 play_price_id, qint64 stake_cents, qint64 player1, qint64 player2) {
    const qint64 now = clock_();
    QSqlQuery &insert = db_.run(
        "INSERT INTO matches (play_price_id, stake_cents, status, player1_id, player2_id, board, "
        "created_ms, last_move_ms) VALUES (?, ?, 'in_progress', ?, ?, ?, ?, ?)",
        {play_price_id, stake_cents, player1, player2, QString::fromLatin1(GridBoard().serialize()),
         now, now});
    // The row comes before the stakes because the escrow pocket is named after the match id.
    const qint64 id = db_.last_insert_id(insert);
    // Needs the caller's transaction: if the second stake fails, the exception must undo the row
    // and the first stake as well. A player who cannot pay is expected to have been turned away
    // earlier, so this is a fault and not a refusal.
    for (const qint64 player : {player1, player2})
        if (!ledger_.move(Pocket::played(player), Pocket::match_escrow(id), stake_cents,
                          QStringLiteral("stake"), 0,
                          QStringLiteral("Stake for head-to-head match #%1").arg(id)))
            throw ServiceFault("match stake debit failed after the balance check");
    Match match;
    match.id = id;
    match.play_price_id = play_price_id;
    match.stake_cents = stake_cents;
    match.seats[0].user_id = player1;
    match.seats[1].user_id = player2;
    for (Seat &seat : match.seats) {
        seat.room_name = Credentials::new_token();
        seat.session_id = new_session_id();
    }
    name_seats(match);
    match.turn_started_ms = match.last_move_ms = match.created_ms = match.written_ms = now;
    // The match is new, so change() has nothing to copy. The empty entry in before_ does its part
    // and makes a rollback remove the match from memory.
    enlist();
    before_.emplace(id, std::nullopt);
    index(match);
    live_.emplace(id, std::move(match));
    return id;
}

qint64 Matches::running_match_of(qint64 user_id) const { return running_by_user_.value(user_id, 0); }

bool Matches::is_running(qint64 match_id) const {
    const auto found = live_.find(match_id);
    return found != live_.end() && found->second.status == Status::Running;
}

int Matches::seat_of(const Match &match, qint64 user_id) const {
    for (int seat = 0; seat < 2; ++seat)
        if (match.seats[static_cast<size_t>(seat)].user_id == user_id)
            return seat;
    // An outsider gets the same answer as for a match that does not exist.
    throw ApiError{404, QStringLiteral("Game not found")};
}

const Matches::Match &Matches::own(qint64 user_id, qint64 match_id, int *seat) {
    const Match *match = find(match_id);
    if (!match)
        throw ApiError{404, QStringLiteral("Game not found")};
    *seat = seat_of(*match, user_id);
    return *match;
}

QJsonObject Matches::seat_reply(qint64 match_id, qint64 user_id) {
    int seat = 0;
    const Match &match = own(user_id, match_id, &seat);
    // With seats 0 and 1, 1 - seat is the other player; the same step is used for turns and
    // winners below.
    const qint64 opponent = match.seats[static_cast<size_t>(1 - seat)].user_id;
    return QJsonObject{{"success", true},
                       {"matched", true},
                       {"status", "matched"},
                       {"game_id", match.id},
                       {"room_name", match.seats[static_cast<size_t>(seat)].room_name},
                       {"player_number", seat + 1},
                       {"stake", coins(match.stake_cents)},
                       {"opponent", QJsonObject{{"user_id", opponent},
                                                {"username", shown_name(user_id, opponent)}}}};
}

std::optional<qint64> Matches::both_opened(const Match &match) {
    if (!match.seats[0].opened_ms || !match.seats[1].opened_ms)
        return std::nullopt;
    // The later of the two openings: no turn clock runs before it.
    return std::max(*match.seats[0].opened_ms, *match.seats[1].opened_ms);
}

// A test without side effects, so that callers take the copy and the callbacks of change() only
// when a deadline has passed. Its conditions and their order mirror apply_time(); a deadline
// changed in one has to be changed in the other.
bool Matches::time_due(const Match &match, qint64 now) const {
    if (match.status != Status::Running)
        return false;
    const std::optional<qint64> opened = both_opened(match);
    if (!opened)
        return now >= match.created_ms + static_cast<qint64>(settings_.match_open_seconds) * MS;
    if (now >= match.last_move_ms + static_cast<qint64>(settings_.match_inactivity_seconds) * MS)
        return true;
    return now >= std::max(match.turn_started_ms, *opened) + turn_ms();
}

void Matches::apply_time(Match &match, qint64 now) {
    const std::optional<qint64> opened = both_opened(match);
    if (!opened) {
        // A player who never came to the match loses nothing, and neither
        // does the one who waited for them.
        if (now >= match.created_ms + static_cast<qint64>(settings_.match_open_seconds) * MS)
            settle_crash(match, QStringLiteral("not_opened"));
        return;
    }
    // Only moves renew last_move_ms, not turns that time out, so a match both players have left
    // ends here however often the turn has passed.
    if (now >= match.last_move_ms + static_cast<qint64>(settings_.match_inactivity_seconds) * MS) {
        settle_crash(match, QStringLiteral("inactivity"));
        return;
    }
    // A turn's clock runs from its start, or from the moment both players
    // had the match open, whichever is later.
    qint64 start = std::max(match.turn_started_ms, *opened);
    bool passed = false;
    // Passes one turn per full period missed. With turns of 30 s, a start at 100 s and now at 165
    // s, the turn passes at 130 s and at 160 s, and the first player is to move again with 25 s
    // left. Starting each turn at the previous deadline instead of at `now` keeps the result the
    // same however late this runs.
    while (now >= start + turn_ms()) {
        const qint64 late = match.seats[static_cast<size_t>(match.turn)].user_id;
        match.turn = 1 - match.turn;
        match.turn_started_ms = start + turn_ms();
        start = match.turn_started_ms;
        match.dirty = true;
        passed = true;
        // Recipient 0 names no single player; messages meant for one player carry that player's
        // id.
        notify(match.id, 0, QJsonObject{{"type", "turn_timeout"}, {"userId", late}});
    }
    if (passed)
        notify_changed(match.id);
}

double Matches::seconds_left(const Match &match, qint64 now) const {
    const std::optional<qint64> opened = both_opened(match);
    // A clock that is not running shows the full time.
    if (!opened || match.status != Status::Running)
        return settings_.match_turn_seconds;
    const qint64 start = std::max(match.turn_started_ms, *opened);
    // Held between 0 and a full turn, since a deadline may have passed without having been applied
    // yet.
    return static_cast<double>(std::clamp<qint64>(start + turn_ms() - now, 0, turn_ms())) / 1000.0;
}

void Matches::mark_opened(qint64 user_id, qint64 match_id) {
    int seat = 0;
    const Match &match = own(user_id, match_id, &seat);
    // Only the first opening counts; fetching the record again must not move the start of the
    // clock.
    if (match.status != Status::Running || match.seats[static_cast<size_t>(seat)].opened_ms)
        return;
    Match &changed = change(match_id);
    changed.seats[static_cast<size_t>(seat)].opened_ms = clock_();
    // The second opening starts the turn clock, which both players have to see; the first changes
    // nothing they are shown.
    if (both_opened(changed))
        notify_changed(match_id);
}

MatchOutcome Matches::record(qint64 user_id, qint64 match_id) {
    // Done before the clocks are read, so this fetch can itself be the opening that starts them.
    mark_opened(user_id, match_id);
    const qint64 now = clock_();
    if (time_due(*find(match_id), now))
        apply_time(change(match_id), now);
    int seat = 0;
    // Taken after the deadlines were applied, so the reply shows a match that has just ended or a
    // turn that has just passed.
    const Match &match = own(user_id, match_id, &seat);
    const bool running = match.status == Status::Running;
    const bool offer = running && match.offer_pending;
    // Null while the match runs and after a crash, 0 for a draw, a user id for a win.
    QJsonValue winner(QJsonValue::Null);
    if (match.status == Status::Completed)
        winner = match.winner;
    QJsonObject game{
        {"id", match.id},
        {"player1_id", match.seats[0].user_id},
        {"player2_id", match.seats[1].user_id},
        {"current_turn_user_id", running ? QJsonValue(match.seats[static_cast<size_t>(match.turn)].user_id)
                                         : QJsonValue(QJsonValue::Null)},
        {"board_state", match.board.to_json()},
        {"status", status_text(match.status)},
        {"winner_id", winner},
        {"draw_offer_pending", offer},
        {"draw_offer_from", offer ? QJsonValue(match.seats[static_cast<size_t>(match.offer_seat)].user_id)
                                  : QJsonValue(QJsonValue::Null)},
        {"stake", coins(match.stake_cents)},
        {"moves", match.moves},
        {"last_move_index", match.last_move_index},
        {"turn_seconds_left", seconds_left(match, now)},
        {"end_reason", match.end_reason.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(match.end_reason)},
    };
    return MatchOutcome{200, QJsonObject{{"success", true}, {"game", game}}};
}

QJsonObject Matches::turn_reply(const Match &match) {
    const bool running = match.status == Status::Running;
    return QJsonObject{
        {"success", true},
        {"status", status_text(match.status)},
        {"current_turn_user_id", running ? QJsonValue(match.seats[static_cast<size_t>(match.turn)].user_id)
                                         : QJsonValue(QJsonValue::Null)},
        {"winner_id", match.status == Status::Completed ? QJsonValue(match.winner) : QJsonValue(QJsonValue::Null)},
    };
}

MatchOutcome Matches::move(qint64 user_id, qint64 match_id, qint64 cell_index) {
    int seat = 0;
    // Called only for its check: someone who is not in the match gets 404 before anything changes.
    own(user_id, match_id, &seat);
    // Has to precede the cast to int and the board lookups below.
    if (!GridBoard::valid_index(cell_index))
        return MatchOutcome{400, refusal(QStringLiteral("Cell index out of range"))};
    mark_opened(user_id, match_id);
    const qint64 now = clock_();
    if (time_due(*find(match_id), now))
        apply_time(change(match_id), now);
    const Match &current = *find(match_id);
    const int cell = static_cast<int>(cell_index);
    // The same move sent again (over the room and over HTTP, or a retry
    // whose answer was lost) is answered as accepted and changes nothing.
    if (current.board.at(cell) == symbol_of(seat)) {
        QJsonObject reply = turn_reply(current);
        reply.insert("already_placed", true);
        return MatchOutcome{200, reply};
    }
    // Reached only when the cell does not already hold the player's symbol, so a repeated winning
    // move is still answered as accepted. The deadlines are applied by now: a move that comes
    // after its time finds the turn passed on and is refused.
    if (current.status != Status::Running)
        return conflict(QStringLiteral("This match is over"));
    if (current.turn != seat)
        return conflict(QStringLiteral("Not your turn"));
    if (current.board.at(cell) != GridBoard::Empty)
        return conflict(QStringLiteral("Cell already taken"));

    // All refusals lie above this line; from here on the move stands unless the transaction is
    // rolled back.
    Match &match = change(match_id);
    match.board.place(cell, symbol_of(seat));
    ++match.moves;
    match.last_move_index = cell;
    match.last_move_ms = now;
    match.turn = 1 - seat;
    match.turn_started_ms = now;
    match.dirty = true;
    // Ends the grace for an offer that was cleared but remembered. An offer still pending outlives
    // the move.
    if (!match.offer_pending && match.offer_seat >= 0) {
        match.offer_seat = -1;
        match.offer_answered_ms.reset();
    }
    notify_changed(match_id);
    // Only lines through the new cell can have become five. This is tested before the full board,
    // so a five made with the last free cell wins.
    if (match.board.exact_five_through(cell))
        settle_win(match, seat, QStringLiteral("five"));
    else if (match.board.full())
        settle_draw(match, QStringLiteral("full_board"));
    return MatchOutcome{200, turn_reply(match)};
}

MatchOutcome Matches::claim_win(qint64 user_id, qint64 match_id) {
    int seat = 0;
    own(user_id, match_id, &seat);
    const qint64 now = clock_();
    if (time_due(*find(match_id), now))
        apply_time(change(match_id), now);
    const Match &match = *find(match_id);
    // A repeated claim, or one sent after the winning move was already settled, gets the same
    // answer as the first.
    if (match.status == Status::Completed && match.winner == user_id)
        return MatchOutcome{200, QJsonObject{{"success", true},
                                             {"user", accounts_.user_json(user_id)},
                                             {"winner_id", user_id}}};
    if (match.status != Status::Running)
        return conflict(QStringLiteral("This match is over"));
    // Moves are checked for five as they are made, so this only finds a
    // line a board read back after a restart holds.
    if (!match.board.has_exact_five(symbol_of(seat)))
        return conflict(QStringLiteral("The board shows no five in a row of yours"));
    settle_win(change(match_id), seat, QStringLiteral("five"));
    return MatchOutcome{200, QJsonObject{{"success", true},
                                         {"user", accounts_.user_json(user_id)},
                                         {"winner_id", user_id}}};
}

MatchOutcome Matches::quit(qint64 user_id, qint64 match_id) {
    int seat = 0;
    own(user_id, match_id, &seat);
    const qint64 now = clock_();
    if (time_due(*find(match_id), now))
        apply_time(change(match_id), now);
    // The deadlines come first: if the match was due to end for inactivity, both stakes are
    // refunded and the quit arrives too late to cost anything.
    if (find(match_id)->status != Status::Running)
        return conflict(QStringLiteral("This match is over"));
    Match &match = change(match_id);
    // The win goes to the other seat, with the same payout and fee as a five on the board.
    settle_win(match, 1 - seat, QStringLiteral("quit"));
    return MatchOutcome{200, turn_reply(match)};
}

MatchOutcome Matches::offer_draw(qint64 user_id, qint64 match_id) {
    int seat = 0;
    own(user_id, match_id, &seat);
    const qint64 now = clock_();
    if (time_due(*find(match_id), now))
        apply_time(change(match_id), now);
    const Match &current = *find(match_id);
    if (current.status != Status::Running)
        return conflict(QStringLiteral("This match is over"));
    // Two players offering each other a draw have agreed on one; an offer
    // already declined does not stand.
    if (current.offer_pending && current.offer_seat == 1 - seat) {
        settle_draw(change(match_id), QStringLiteral("draw"));
        return MatchOutcome{200, turn_reply(*find(match_id))};
    }
    // Offering again while the own offer stands does not send the opponent a second message.
    if (current.offer_pending && current.offer_seat == seat)
        return MatchOutcome{200, turn_reply(current)};
    Match &match = change(match_id);
    match.offer_seat = seat;
    match.offer_pending = true;
    // A new offer starts afresh, without the answer time of an earlier one.
    match.offer_answered_ms.reset();
    notify(match_id, match.seats[static_cast<size_t>(1 - seat)].user_id,
           QJsonObject{{"type", "draw_offer"}, {"from_user_id", user_id}});
    return MatchOutcome{200, turn_reply(match)};
}

bool Matches::draw_answerable_by(const Match &match, int seat, qint64 now) const {
    // Only the other player's offer can be accepted; this also rules out -1, which means no offer.
    if (match.offer_seat != 1 - seat)
        return false;
    if (match.offer_pending)
        return true;
    // An offer cleared at 50,000 ms can be accepted at 58,000 ms but no longer at 61,000 ms.
    return match.offer_answered_ms && now - *match.offer_answered_ms <= DRAW_ANSWER_GRACE_MS;
}

MatchOutcome Matches::accept_draw(qint64 user_id, qint64 match_id) {
    int seat = 0;
    own(user_id, match_id, &seat);
    const qint64 now = clock_();
    if (time_due(*find(match_id), now))
        apply_time(change(match_id), now);
    const Match &current = *find(match_id);
    // The same acceptance sent twice succeeds twice. A draw by full board has another reason and
    // is answered as over.
    if (current.status == Status::Completed && current.winner == 0 &&
        current.end_reason == QLatin1String("draw"))
        return MatchOutcome{200, turn_reply(current)};
    if (current.status != Status::Running)
        return conflict(QStringLiteral("This match is over"));
    if (!draw_answerable_by(current, seat, now))
        return conflict(QStringLiteral("No draw offer from your opponent"));
    Match &match = change(match_id);
    settle_draw(match, QStringLiteral("draw"));
    return MatchOutcome{200, turn_reply(match)};
}

// Serves both sides: the player who made the offer takes it back, the other one answers it.
// Without a pending offer in a running match nothing changes and the state is returned.
MatchOutcome Matches::clear_draw_offer(qint64 user_id, qint64 match_id, bool declined) {
    int seat = 0;
    const Match &current = own(user_id, match_id, &seat);
    if (current.status != Status::Running || current.offer_seat < 0 || !current.offer_pending)
        return MatchOutcome{200, turn_reply(current)};
    Match &match = change(match_id);
    match.offer_pending = false;
    if (match.offer_seat == seat) {
        // A withdrawn offer is forgotten at once, so no grace follows.
        match.offer_seat = -1;
        match.offer_answered_ms.reset();
    } else {
        // offer_seat stays set: together with this time it lets draw_answerable_by() still accept
        // for a short while.
        match.offer_answered_ms = clock_();
        if (declined)
            notify(match_id, match.seats[static_cast<size_t>(match.offer_seat)].user_id,
                   QJsonObject{{"type", "draw_declined"}});
    }
    return MatchOutcome{200, turn_reply(match)};
}

// Changes nothing and applies no deadline; it checks that the player belongs to the match and
// tells how it stands.
MatchOutcome Matches::acknowledge(qint64 user_id, qint64 match_id) {
    int seat = 0;
    const Match &match = own(user_id, match_id, &seat);
    return MatchOutcome{200, turn_reply(match)};
}

// The last step of each settlement, called after the stakes have left the escrow. A fault thrown
// here relies on the transaction being rolled back, which also undoes those ledger movements.
void Matches::close_match(Match &match, Status status, qint64 winner, const QString &reason,
                          qint64 fee) {
    const qint64 now = clock_();
    // The status guard makes a second settlement impossible even if memory
    // and the file ever disagreed.
    QSqlQuery &update = db_.run(
        "UPDATE matches SET status = ?, winner_id = ?, end_reason = ?, fee_cents = ?, board = ?, "
        "turn_seat = ?, moves = ?, last_move_ms = ?, ended_ms = ? WHERE id = ? AND status = 'in_progress'",
        {status_text(status), winner > 0 ? QVariant(winner) : QVariant(QMetaType(QMetaType::LongLong)),
         reason, fee, QString::fromLatin1(match.board.serialize()), match.turn + 1, match.moves,
         match.last_move_ms, now, match.id});
    if (update.numRowsAffected() != 1)
        throw ServiceFault("settling a match that is not in play");
    if (ledger_.balance(Pocket::match_escrow(match.id)) != 0)
        throw ServiceFault("a settled match still holds stakes");
    // Taken out under the old status and entered again under the new one: the rooms come back, the
    // running entries do not, and both players are free for another match.
    unindex(match);
    match.status = status;
    match.winner = winner;
    match.end_reason = reason;
    match.ended_ms = now;
    match.offer_pending = false;
    // The update above has just written the board and the turn, so flush_progress() has nothing
    // left to do.
    match.dirty = false;
    index(match);
    // Queued ahead of "game_ended", so the changed state is announced before the message about the
    // result.
    notify_changed(match.id);
    QJsonObject ended{{"type", "game_ended"},
                      {"winnerId", winner},
                      {"status", status_text(status)},
                      {"reason", reason}};
    notify(match.id, 0, ended);
}

void Matches::settle_win(Match &match, int seat, const QString &reason) {
    const qint64 winner = match.seats[static_cast<size_t>(seat)].user_id;
    const qint64 loser = match.seats[static_cast<size_t>(1 - seat)].user_id;
    const qint64 pot = ledger_.balance(Pocket::match_escrow(match.id));
    if (pot != 2 * match.stake_cents)
        throw ServiceFault("escrow of a match does not hold both stakes");
    // Rounded down to a whole cent, with the winner taking the rest: at 5 percent, a pot of 150
    // gives a fee of 7 and a payout of 143. The two always add up to the pot, as the empty escrow
    // demanded by close_match() requires.
    const qint64 fee = pot * settings_.fee_percent / 100;
    if (fee > 0)
        ledger_.move(Pocket::match_escrow(match.id), Pocket::fees(), fee, QStringLiteral("fee"), 0,
                     QStringLiteral("Service fee of head-to-head match #%1").arg(match.id));
    // Winnings go to the withdrawable balance, whereas refunds return to the playable one the
    // stakes came from.
    ledger_.move(Pocket::match_escrow(match.id), Pocket::real(winner), pot - fee,
                 QStringLiteral("payout"), 0,
                 QStringLiteral("Won head-to-head match #%1").arg(match.id));
    db_.run("UPDATE users SET wins = wins + 1 WHERE id = ?", {winner});
    db_.run("UPDATE users SET losses = losses + 1 WHERE id = ?", {loser});
    close_match(match, Status::Completed, winner, reason, fee);
}

void Matches::settle_draw(Match &match, const QString &reason) {
    // Worked out per stake and rounded down. Each player gets the rest of their own stake, so keep
    // and refund together empty the escrow, and the recorded fee is twice `keep`.
    const qint64 keep = match.stake_cents * DRAW_FEE_PERCENT / 100;
    for (const Seat &seat : match.seats) {
        if (keep > 0)
            ledger_.move(Pocket::match_escrow(match.id), Pocket::fees(), keep, QStringLiteral("fee"), 0,
                         QStringLiteral("Draw fee of head-to-head match #%1").arg(match.id));
        ledger_.move(Pocket::match_escrow(match.id), Pocket::played(seat.user_id),
                     match.stake_cents - keep, QStringLiteral("refund"), 0,
                     QStringLiteral("Draw in head-to-head match #%1").arg(match.id));
        db_.run("UPDATE users SET draws = draws + 1 WHERE id = ?", {seat.user_id});
    }
    close_match(match, Status::Completed, 0, reason, 2 * keep);
}

// Returns both stakes in full, takes no fee and leaves the counts of wins, losses and draws alone.
void Matches::settle_crash(Match &match, const QString &reason) {
    for (const Seat &seat : match.seats)
        ledger_.move(Pocket::match_escrow(match.id), Pocket::played(seat.user_id), match.stake_cents,
                     QStringLiteral("refund"), 0,
                     QStringLiteral("Head-to-head match #%1 ended without a result: stake refunded")
                         .arg(match.id));
    close_match(match, Status::Crash, 0, reason, 0);
}

int Matches::sweep() {
    const qint64 now = clock_();
    // Ids are gathered first because erasing entries while walking live_ would break the loop.
    std::vector<qint64> due;
    std::vector<qint64> forget;
    for (const auto &[id, match] : live_) {
        if (time_due(match, now))
            due.push_back(id);
        else if (match.status != Status::Running && now - match.ended_ms > KEEP_ENDED_MS)
            forget.push_back(id);
    }
    for (const qint64 id : forget) {
        unindex(live_.at(id));
        live_.erase(id);
    }
    int acted = 0;
    for (const qint64 id : due) {
        try {
            // Each match has a transaction of its own, so a fault in one does not undo the others.
            // It must be open before change() ties its callbacks to it.
            Transaction transaction(db_);
            apply_time(change(id), now);
            // Its refunds answer nobody now: the players are told once they are on disk.
            transaction.commit_grouped();
            // Counts matches whose deadlines were applied, a mere change of turn included, not
            // only those that ended.
            ++acted;
        } catch (const std::exception &fault) {
            qWarning("match sweep of #%lld failed: %s", static_cast<long long>(id), fault.what());
        }
    }
    return acted;
}

// Writes the progress of running matches so that a restart loses only the moves made since.
// `min_age_ms` limits how often one match is written; a negative `limit` means no cap.
int Matches::flush_progress(qint64 min_age_ms, int limit) {
    const qint64 now = clock_();
    std::vector<std::pair<qint64, qint64>> due;  // (written_ms, id)
    for (const auto &[id, match] : live_)
        if (match.dirty && match.status == Status::Running && now - match.written_ms >= min_age_ms)
            due.emplace_back(match.written_ms, id);
    // The longest unwritten first, so that a cap leaves nobody behind for long.
    if (limit >= 0 && due.size() > static_cast<size_t>(limit)) {
        // Pairs compare by written_ms first. With a limit of 2 and times 5, 1 and 3, the matches
        // written at 1 and 3 are kept and the other waits for a later call.
        std::nth_element(due.begin(), due.begin() + limit, due.end());
        due.resize(static_cast<size_t>(limit));
    }
    std::vector<qint64> written;
    written.reserve(due.size());
    for (const auto &[written_ms, id] : due) {
        const Match &match = live_.at(id);
        db_.run("UPDATE matches SET board = ?, turn_seat = ?, moves = ?, last_move_ms = ? "
                "WHERE id = ? AND status = 'in_progress'",
                {QString::fromLatin1(match.board.serialize()), match.turn + 1, match.moves,
                 match.last_move_ms, id});
        written.push_back(id);
    }
    // Cleared only on commit, so a rollback leaves the matches due for the next call. They are
    // looked up again by id because a match may have left memory by then.
    if (!written.empty())
        db_.on_commit([this, written, now] {
            for (const qint64 id : written) {
                const auto found = live_.find(id);
                if (found != live_.end()) {
                    found->second.dirty = false;
                    found->second.written_ms = now;
                }
            }
        });
    return static_cast<int>(written.size());
}

std::optional<RoomTicket> Matches::room_ticket(const QString &room_name) const {
    const auto found = rooms_.constFind(room_name);
    if (found == rooms_.cend())
        return std::nullopt;
    return *found;
}

// Writes the JSON by hand from the state in memory. Both players can be given the same text: it
// holds session ids and names but no room names. An unknown match gives an empty object.
QByteArray Matches::snapshot(qint64 match_id) {
    const Match *match = find(match_id);
    if (!match)
        return QByteArrayLiteral("{}");
    const qint64 now = clock_();
    const bool running = match->status == Status::Running;
    QByteArray out;
    out.reserve(320 + 10 * match->board.filled());
    out += "{\"players\":{";
    for (int seat = 0; seat < 2; ++seat) {
        const Seat &s = match->seats[static_cast<size_t>(seat)];
        const bool to_move = running && match->turn == seat;
        if (seat > 0)
            out += ',';
        // Session ids are letters and digits only.
        out += '"';
        out += s.session_id.toLatin1();
        out += "\":{\"userId\":";
        out += QByteArray::number(s.user_id);
        out += ",\"isMyTurn\":";
        out += to_move ? "true" : "false";
        out += ",\"timeRemaining\":";
        // The player who is not to move is shown a full turn, as no clock runs for them.
        out += json_number(to_move ? seconds_left(*match, now) : double(settings_.match_turn_seconds));
        out += ",\"symbol\":";
        out += QByteArray::number(static_cast<int>(symbol_of(seat)));
        out += ",\"username\":";
        out += s.name_json;
        out += '}';
    }
    // Nobody's turn once the match is over.
    out += "},\"currentTurnSymbol\":";
    out += QByteArray::number(running ? static_cast<int>(symbol_of(match->turn)) : 0);
    out += ",\"board\":{";
    bool first = true;
    // Only taken cells are listed, keyed by index: a first symbol at cell 12 alone gives {"12":1}.
    // Writing the value as one character requires symbols below 10.
    for (int cell = 0; cell < GridBoard::CELLS; ++cell) {
        const GridBoard::Cell value = match->board.at(cell);
        if (value == GridBoard::Empty)
            continue;
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += QByteArray::number(cell);
        out += "\":";
        out += char('0' + static_cast<int>(value));
    }
    out += "},\"lastMove\":";
    out += QByteArray::number(match->last_move_index);
    out += ",\"gameStatus\":";
    out += running ? "\"playing\"" : match->status == Status::Crash ? "\"crash\"" : "\"finished\"";
    if (!running) {
        out += ",\"winnerId\":";
        out += QByteArray::number(match->winner);
    }
    out += '}';
    return out;
}

bool Matches::have_met(qint64 user_a, qint64 user_b) {
    // Looks for the pair in either seating, and a match counts whatever its status.
    return db_.scalar("SELECT COUNT(*) FROM matches WHERE (player1_id = ? AND player2_id = ?) OR "
                      "(player1_id = ? AND player2_id = ?)",
                      {user_a, user_b, user_b, user_a})
               .toLongLong() > 0;
}

QString Matches::shown_name(qint64 viewer_id, qint64 subject_id) {
    return public_name(viewer_id, subject_id, accounts_.username(subject_id));
}

void Matches::notify_changed(qint64 match_id) {
    enlist();
    // One snapshot per match and transaction is enough.
    for (const Event &event : events_)
        if (event.match_id == match_id && event.message.isEmpty())
            return;
    events_.push_back(Event{match_id, 0, QJsonObject()});
}

// `message` must not be empty, or the commit callback would take it for a "changed" event.
// Messages are not merged and go out in the order they were queued.
void Matches::notify(qint64 match_id, qint64 to_user, const QJsonObject &message) {
    enlist();
    events_.push_back(Event{match_id, to_user, message});
}

}  // namespace devserver
