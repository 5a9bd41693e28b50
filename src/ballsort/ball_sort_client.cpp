#include "ballsort/ball_sort_client.h"

#include "ballsort/ball_sort_result.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/net_client.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const QString GET = QStringLiteral("GET");
const QString POST = QStringLiteral("POST");

// The status lines of the game read the same in every language; a
// message the service sends is shown as it comes.
constexpr LocalText TEXTS[] = {
    {u"loading", u"Loading...", u"", u"", u""},
    {u"connection_error", u"Connection error", u"", u"", u""},
    {u"move_refused", u"Move refused", u"", u"", u""},
    {u"move_undone", u"Move undone!", u"", u"", u""},
};

// Capacities outside this range cannot be a real board; the view keeps the
// capacity it had rather than draw tubes of no height or of miles.
constexpr int MAX_CAPACITY = 64;

bool succeeded(const QJsonObject &reply) { return reply.value(QStringLiteral("success")).toBool(false); }

bool flag(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toBool(false);
}

std::optional<QJsonObject> game_of(const QJsonObject &reply) {
    const QJsonValue game = reply.value(QStringLiteral("game"));
    if (!game.isObject()) {
        return std::nullopt;
    }
    return game.toObject();
}

QString message_of(const QJsonObject &reply, const QString &fallback) {
    const QString message = json_util::text(reply.value(QStringLiteral("message")));
    return message.isEmpty() ? fallback : message;
}
}  // namespace

BallSortClient::BallSortClient(Config &config, GlobalSession &session, const GlobalTranslations &texts,
                               qint64 game_id, int level, QObject *parent)
    : QObject(parent), config_(config), session_(session), texts_(texts), game_id_(game_id), level_(level) {
    resync_timer_.setSingleShot(true);
    connect(&resync_timer_, &QTimer::timeout, this, &BallSortClient::fetch_resync_board);
}

void BallSortClient::set_resync_delays(int first_ms, int longest_ms) {
    resync_first_ms_ = first_ms;
    resync_longest_ms_ = longest_ms;
    resync_delay_ms_ = first_ms;
}

QString BallSortClient::game_path(const char *action) const {
    return QStringLiteral("/ball-sort/game/") + QString::number(game_id_) + QLatin1Char('/') +
           QLatin1String(action);
}

NetClient &BallSortClient::net() {
    if (!channel_) {
        channel_ = new NetClient(config_, session_, this);
    }
    return *channel_;
}

void BallSortClient::call(const QString &method, const char *action, const std::optional<QJsonObject> &payload,
                          Reply done) {
    // Only the board fetch may go out twice: a move, undo or quit that the
    // service may already have applied must never be repeated.
    const bool retry_safe = method == GET;
    // The channel is our child and never completes after it is gone, so the
    // completion cannot outlive this object.
    net().request(method, game_path(action), payload, retry_safe, std::move(done));
}

bool BallSortClient::undo_enabled() const {
    return can_undo_ && !is_completed_ && !game_terminated_ && !sending_moves_ && pending_moves_.empty() &&
           !busy_ && !resyncing_;
}

BallSortClient::State BallSortClient::state() const {
    if (is_completed_) {
        return quit_accepted_ ? State::QuitAccepted : State::Finished;
    }
    if (quits_in_flight_ > 0) {
        return State::Quitting;
    }
    if (loading_) {
        return State::Loading;
    }
    if (load_failed_) {
        return State::LoadFailed;
    }
    if (busy_) {
        return State::PlayingUndoing;
    }
    return sending_moves_ ? State::PlayingSending : State::PlayingIdle;
}

void BallSortClient::set_status(const QString &text) {
    if (text == status_) {
        return;
    }
    status_ = text;
    emit status_changed(status_);
}

void BallSortClient::refresh_undo() {
    const bool enabled = undo_enabled();
    if (enabled != undo_enabled_shown_) {
        undo_enabled_shown_ = enabled;
        emit undo_enabled_changed(enabled);
    }
}

void BallSortClient::drop_queue() { pending_moves_.clear(); }

void BallSortClient::initialize_puzzle() {
    if (closed_) {
        return;
    }
    game_terminated_ = false;
    drop_queue();
    const bool had_tubes = view_.tube_count() > 0;
    view_ = BallSortBoard({}, view_.capacity());
    if (had_tubes) {
        emit view_changed(ViewChange{true, {}});
    }
    set_status(texts_.t(TEXTS, QStringLiteral("loading")));
    loading_ = true;
    load_failed_ = false;
    refresh_undo();

    // A second load makes the answer to the first one stale.
    const int generation = ++load_generation_;
    call(GET, "board", std::nullopt, [this, generation](const QJsonObject &reply) {
        if (generation == load_generation_) {
            on_board_loaded(reply);
        }
    });
}

void BallSortClient::on_board_loaded(const QJsonObject &reply) {
    loading_ = false;
    if (closed_) {
        return;
    }
    if (!succeeded(reply)) {
        load_failed_ = true;
        set_status(message_of(reply, texts_.t(TEXTS, QStringLiteral("connection_error"))));
        refresh_undo();
        return;
    }
    set_status(QString());
    const QJsonObject game = game_of(reply).value_or(QJsonObject());
    level_ = int(json_util::integer(game.value(QStringLiteral("level")), level_));
    emit level_changed(level_);
    const double elapsed = json_util::real(game.value(QStringLiteral("elapsed")), 0.0);
    emit board_loaded(std::isfinite(elapsed) && elapsed > 0.0 ? elapsed : 0.0);
    _apply_view(game);

    if (flag(game, "finished")) {
        is_completed_ = true;
        game_terminated_ = true;
        awaiting_result_ = true;
        set_status(BallSortResult::finished_on_load_text(texts_));
        refresh_undo();
        emit finished_on_load();
    }
}

void BallSortClient::_apply_view(const QJsonObject &game) {
    const int capacity = int(json_util::integer(game.value(QStringLiteral("capacity")), view_.capacity()));
    const int new_capacity = capacity >= 1 && capacity <= MAX_CAPACITY ? capacity : view_.capacity();
    can_undo_ = flag(game, "can_undo");

    BallTubes tubes = BallSortBoard::tubes_from_json(game.value(QStringLiteral("tubes")));
    ViewChange change = view_.changes_to(tubes);
    // Every tube is drawn to the capacity's height.
    if (new_capacity != view_.capacity()) {
        change.whole = true;
    }
    view_ = BallSortBoard(std::move(tubes), new_capacity);
    if (!change.is_empty()) {
        emit view_changed(change);
    }
    refresh_undo();
}

void BallSortClient::move_ball(int from, int to) {
    if (busy_ || game_terminated_ || is_completed_ || closed_) {
        return;
    }
    if (!view_.has_tube(from) || !view_.has_tube(to) || from == to || view_.is_tube_empty(from)) {
        return;
    }
    // After an unpredicted move (or a refusal) the board is not known until
    // the service answers; a move played on a guess would be a wrong move.
    if (resyncing_) {
        return;
    }
    for (const PendingMove &move : pending_moves_) {
        if (!move.predicted) {
            return;
        }
    }

    MovePrediction prediction = _predict_move(from, to);
    if (prediction.kind == MovePrediction::Kind::Refused) {
        set_status(prediction.refusal);
        return;
    }
    const bool predicted = prediction.kind == MovePrediction::Kind::Predicted;
    if (predicted) {
        view_ = BallSortBoard(std::move(prediction.board), view_.capacity());
        ViewChange change;
        change.changed_tubes = from < to ? QList<int>{from, to} : QList<int>{to, from};
        emit view_changed(change);
        emit match_sound_due();
    }
    set_status(QString());
    pending_moves_.push_back(PendingMove{from, to, predicted});
    refresh_undo();
    _send_moves();
}

void BallSortClient::_send_moves() {
    if (sending_moves_) {
        return;
    }
    sending_moves_ = true;
    sender_game_id_ = game_id_;
    refresh_undo();
    send_next_move();
}

void BallSortClient::send_next_move() {
    if (pending_moves_.empty()) {
        finish_sending();
        return;
    }
    // A confirmed quit or leaving ends play: what was not sent yet is never
    // sent.
    if (game_terminated_) {
        dropped_unsent_ = true;
        drop_queue();
        finish_sending();
        return;
    }
    const PendingMove move = pending_moves_.front();
    const QJsonObject payload{{QStringLiteral("from"), move.from}, {QStringLiteral("to"), move.to}};
    call(POST, "move", payload, [this, move](const QJsonObject &reply) { on_move_answered(move, reply); });
}

void BallSortClient::on_move_answered(const PendingMove &move, const QJsonObject &reply) {
    if (!pending_moves_.empty()) {
        pending_moves_.pop_front();
    }
    if (closed_ || game_id_ != sender_game_id_) {
        drop_queue();
        finish_sending();
        return;
    }

    const bool decided = flag(reply, "waiting") || flag(reply, "completed");
    if (!succeeded(reply) && decided) {
        // Refused because the game is over for this player (the time limit
        // ran out): nothing else will end it, so end it here, without the
        // sound of a solved board.
        set_status(message_of(reply, QString()));
        end_play(reply, false);
        return;
    }
    if (!succeeded(reply)) {
        // Every later move was played on a board the service did not accept.
        drop_queue();
        set_status(message_of(reply, texts_.t(TEXTS, QStringLiteral("move_refused"))));
        if (const auto game = game_of(reply)) {
            _apply_view(*game);
            finish_sending();
        } else {
            resync_board([this] { finish_sending(); });
        }
        return;
    }

    if (!move.predicted) {
        emit match_sound_due();
    }

    if (decided) {
        end_play(reply, true);
        return;
    }

    // While predicted moves are still queued the service's board lags
    // behind the one on screen; showing it would make the balls jump back.
    if (pending_moves_.empty() || !move.predicted) {
        if (const auto game = game_of(reply)) {
            _apply_view(*game);
        }
    }
    send_next_move();
}

void BallSortClient::end_play(const QJsonObject &reply, bool solved) {
    drop_queue();
    const QJsonObject game = game_of(reply).value_or(QJsonObject());
    _apply_view(game);
    is_completed_ = true;
    game_terminated_ = true;
    completion_time_ = json_util::real(game.value(QStringLiteral("my_time")), 0.0);
    awaiting_result_ = flag(reply, "waiting");
    finish_sending();
    if (solved) {
        emit victory_sound_due();
    }
    emit game_finished(reply);
}

void BallSortClient::finish_sending() {
    sending_moves_ = false;
    refresh_undo();
}

void BallSortClient::resync_board(std::function<void()> then) {
    if (resyncing_) {
        // A fetch is already due; its board serves this caller too.
        then();
        return;
    }
    resyncing_ = true;
    resync_delay_ms_ = resync_first_ms_;
    after_resync_ = std::move(then);
    refresh_undo();
    fetch_resync_board();
}

void BallSortClient::fetch_resync_board() {
    if (closed_) {
        return;
    }
    call(GET, "board", std::nullopt, [this](const QJsonObject &reply) {
        if (closed_) {
            return;
        }
        const std::optional<QJsonObject> game = game_of(reply);
        if (game) {
            resyncing_ = false;
            const bool was_offline = status_ == QLatin1String(OFFLINE_STATUS);
            _apply_view(*game);
            if (was_offline) {
                set_status(QString());
            }
        } else {
            // The move may or may not have reached the service: the board
            // on screen is a guess, and a move played on it could be taken
            // back by the service's board later without a word.
            set_status(QString::fromLatin1(OFFLINE_STATUS));
            resync_timer_.start(resync_delay_ms_);
            resync_delay_ms_ = std::min(resync_delay_ms_ * 2, resync_longest_ms_);
        }
        if (after_resync_) {
            std::exchange(after_resync_, nullptr)();
        }
        refresh_undo();
    });
}

void BallSortClient::_on_undo_pressed() {
    if (busy_ || sending_moves_ || resyncing_ || is_completed_ || game_terminated_ || !can_undo_ || closed_) {
        return;
    }
    emit undo_started();
    busy_ = true;
    refresh_undo();
    call(POST, "undo", QJsonObject(), [this](const QJsonObject &reply) { on_undo_answered(reply); });
}

void BallSortClient::on_undo_answered(const QJsonObject &reply) {
    busy_ = false;
    if (closed_) {
        return;
    }
    if (const auto game = game_of(reply)) {
        _apply_view(*game);
    }
    set_status(succeeded(reply) ? texts_.t(TEXTS, QStringLiteral("move_undone")) : message_of(reply, QString()));
    emit select_sound_due();
    refresh_undo();
}

void BallSortClient::quit(QuitKind kind) {
    if (closed_) {
        return;
    }
    game_terminated_ = true;
    refresh_undo();
    // Going back while the quit button's call is on its way: that call is
    // the score going in, and its answer is the one to leave on. A second
    // quit would tell the service twice, and a refusal of the first would
    // reopen play on a screen that is about to go.
    if (kind == QuitKind::SubmitAndLeave && quits_in_flight_ > 0) {
        leave_on_quit_answer_ = true;
        return;
    }
    ++quits_in_flight_;
    call(POST, "quit", QJsonObject(), [this, kind](const QJsonObject &reply) { on_quit_answered(kind, reply); });
}

void BallSortClient::on_quit_answered(QuitKind kind, const QJsonObject &reply) {
    --quits_in_flight_;
    const bool accepted = succeeded(reply);
    if (kind == QuitKind::SubmitAndLeave || leave_on_quit_answer_) {
        // The screen leaves whatever the answer; play never resumes.
        emit quit_answered(QuitKind::SubmitAndLeave, accepted);
        return;
    }
    // A move answered before the quit may already have ended the game; its
    // result stands and the quit has nothing left to say.
    if (closed_ || is_completed_) {
        return;
    }
    if (accepted) {
        is_completed_ = true;
        quit_accepted_ = true;
        refresh_undo();
        emit quit_answered(kind, true);
        return;
    }
    game_terminated_ = false;
    refresh_undo();
    emit quit_answered(kind, false);
    if (dropped_unsent_) {
        dropped_unsent_ = false;
        resync_board([this] { refresh_undo(); });
    }
}

void BallSortClient::take_result_notice(const QString &result) {
    if (closed_ || !awaiting_result_ || fetching_result_) {
        return;
    }
    fetching_result_ = true;
    call(GET, "board", std::nullopt, [this, result](const QJsonObject &reply) {
        fetching_result_ = false;
        if (closed_ || !awaiting_result_) {
            return;
        }
        const bool told = succeeded(reply) && flag(reply, "completed") && !flag(reply, "waiting") &&
                          !json_util::text(reply.value(QStringLiteral("result"))).isEmpty();
        if (told) {
            awaiting_result_ = false;
            emit game_finished(reply);
            return;
        }
        if (result == QLatin1String("refunded")) {
            awaiting_result_ = false;
            emit game_refunded();
            return;
        }
        if (result == QLatin1String("win") || result == QLatin1String("loss") || result == QLatin1String("draw")) {
            // The figures did not come; the player's own time is known.
            awaiting_result_ = false;
            emit game_finished(QJsonObject{{QStringLiteral("success"), true},
                                           {QStringLiteral("completed"), true},
                                           {QStringLiteral("result"), result},
                                           {QStringLiteral("your_time"), completion_time_}});
        }
    });
}

void BallSortClient::close() {
    closed_ = true;
    resync_timer_.stop();
    game_terminated_ = true;
    is_completed_ = false;
    drop_queue();
    const bool had_tubes = view_.tube_count() > 0;
    view_ = BallSortBoard();
    can_undo_ = false;
    if (had_tubes) {
        emit view_changed(ViewChange{true, {}});
    }
    set_status(QString());
    refresh_undo();
}
