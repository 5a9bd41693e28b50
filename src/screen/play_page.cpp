/*
 * Runs one match on screen, with the board, turn and clocks in state_ and the connection's
 * condition in transport_. Changes come from a tap, a room message or a record fetched over HTTP;
 * match_sync merges the last two into state_, and the widgets are then redrawn from it. A move
 * goes out over HTTP and also through the room when that is open; in a loaded match without a room
 * it waits in the offline queue, which polling retries and a reopened room flushes.
 * state_.markers.game_over_shown stops the clocks and keeps polling from starting again.
 */
#include "screen/play_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "core/json_util.h"
#include "core/service_request.h"
#include "match/match_record.h"
#include "match/match_sync.h"
#include "match/offline_queue.h"
#include "match/room_messages.h"
#include "match/room_transport.h"
#include "match/win_rule.h"
#include "screen/match_endings.h"
#include "platform/tone_output.h"
#include "widgets/global_theme.h"
#include "widgets/match_grid.h"
#include "widgets/match_grid_view.h"
#include "widgets/screen_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Design pixels (the 720x1280 window): twice what the smallest phone shows.
constexpr int STATUS_PX = 28;
// The turn label switches between these two sizes in refresh_turn_display: the larger one for the
// player's own turn, the smaller one while waiting.
constexpr int TURN_PX = 40;
constexpr int WAIT_PX = 32;
constexpr int PANEL_PX = 28;
constexpr int CLOCK_PX = 32;
// Compared with the unrounded seconds, so a clock at 10.4 already reads 10 but turns to the low
// colour only at 10.0.
constexpr double LOW_CLOCK_SECONDS = 10.0;

// The match screen reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"invalid_game", u"Invalid game", u"", u"", u""},
    {u"realtime_off", u"⚠ Real-time disabled (using DB sync)", u"", u"", u""},
    {u"weak_connection", u"⚠️ Weak connection — syncing via server...", u"", u"", u""},
    {u"syncing", u"🔄 Syncing via server...", u"", u"", u""},
    {u"room_lost", u"🔄 Colyseus déconnecté — reconnexion...", u"", u"", u""},
    {u"room_reconnecting", u"🔄 Reconnexion Colyseus...", u"", u"", u""},
    {u"sign_in_again", u"Authentication required. Please log in again.", u"", u"", u""},
    {u"load_failed", u"⚠ Failed to load game", u"", u"", u""},
    {u"load_attempt", u"🔄 Loading game (attempt {attempt}/5)...", u"", u"", u""},
    {u"session_expired", u"Game session expired. Please try again.", u"", u"", u""},
    {u"load_http", u"Failed to load game: HTTP {status}", u"", u"", u""},
    {u"load_data", u"Failed to load game data", u"", u"", u""},
    {u"tls_failed", u"SSL/TLS connection failed. Server certificate issue.", u"", u"", u""},
    {u"no_connection", u"Cannot connect to server. Check your internet connection.", u"", u"", u""},
    {u"synchronising", u"🔄 Synchronisation en cours...", u"", u"", u""},
    {u"grid_your_turn", u"Your turn", u"", u"", u""},
    {u"grid_their_turn", u"Opponent's turn", u"", u"", u""},
    {u"game_loading", u"⏳ Game loading...", u"", u"", u""},
    {u"wait_your_turn", u"⏳ Wait for your turn", u"", u"", u""},
    {u"move_pending", u"⏳ Move sent, waiting for server...", u"", u"", u""},
    {u"cell_taken", u"❌ Cell already taken", u"", u"", u""},
    {u"move_saved", u"✅ Move saved", u"", u"", u""},
    {u"your_turn_line", u"▶ YOUR TURN  {symbol}", u"", u"", u""},
    {u"waiting_line", u"⏳ Waiting for opponent...", u"", u"", u""},
    {u"you", u"👤 You [{symbol}]", u"", u"", u""},
    {u"unnamed_opponent", u"👤 ... [{symbol}]", u"", u"", u""},
    {u"named_opponent", u"👤 {name}", u"", u"", u""},
    {u"clock", u"⏱ {seconds}s", u"", u"", u""},
    {u"your_turn", u"▶ YOUR TURN", u"", u"", u""},
    {u"their_turn", u"⏳ Their Turn", u"", u"", u""},
    {u"opponent_expired", u"⏰ Opponent time expired — your turn!", u"", u"", u""},
    {u"inactivity", u"⚠ No moves for 4.5 min — game will crash in 30s!", u"", u"", u""},
    {u"error", u"❌ {message}", u"", u"", u""},
};
// The clock text is looked up once with this mark left in it; _update_clock_labels puts the number
// in its place.
const QString SECONDS_MARK = QStringLiteral("{seconds}");

// Anything but "X" counts as O, the empty symbol of a player without a seat included. Until the
// seat is known the panels therefore show the player as O and the opponent as X.
QString x_or_o(const QString &symbol) { return symbol == QLatin1String("X") ? QStringLiteral("X") : QStringLiteral("O"); }

QColor panel_colour(const QString &symbol) {
    return symbol == QLatin1String("X") ? GlobalTheme::COLOR_PLAY_X : GlobalTheme::COLOR_PLAY_O;
}

}  // namespace

PlayPage::PlayPage(AppContext &context, QWidget *parent) : PlayPage(context, Options{}, parent) {}

// Sets up in a fixed order: the state before the widgets that draw it, the widgets before the room
// and timers whose handlers write to them, and the frame clock last. Without a match id it returns
// early, so the requests, room, timers, grid and endings are not created; this is why the
// destructor and many methods test a pointer before using it.
PlayPage::PlayPage(AppContext &context, Options options, QWidget *parent)
    : ScreenBase(context, SCREEN_ID, parent), options_(std::move(options)) {
    // The clocks ask for these every frame: read once.
    clock_template_ = _text(QStringLiteral("clock"));
    your_turn_text_ = _text(QStringLiteral("your_turn"));
    their_turn_text_ = _text(QStringLiteral("their_turn"));
    set_backdrop(Backdrop::None);
    state_.game_id = context_.session.get_session_meta(QStringLiteral("current_game_id"), 0).toLongLong();
    if (state_.game_id == 0) {
        // Nothing of a match without one: no grid, no calls, no room, no clocks.
        _build_invalid();
        _show_error(_text(QStringLiteral("invalid_game")));
        return;
    }
    // Both structs start from their defaults, which wipes the id read for the check above, so it
    // is read again.
    state_ = MatchState{};
    transport_ = TransportState{};
    state_.game_id = context_.session.get_session_meta(QStringLiteral("current_game_id"), 0).toLongLong();
    if (const QJsonObject *user = context_.session.get_user()) {
        state_.current_player_id = json_util::integer(user->value(QStringLiteral("id")));
    }
    state_.current_username = context_.session.get_display_name();
    // The seat from matchmaking may be missing and is then passed on as 0. Until
    // state_.has_symbol() is true, tap_cell answers that the game is loading.
    state_.take_seat(context_.session.get_session_meta(QStringLiteral("player_number"), 0).toInt());
    state_.board = match_cells::empty_board();
    _build();

    load_request_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    name_request_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    poll_request_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    // Moves may overlap: a flush sends several cells in turn and a queued cell can be retried
    // while another call is unanswered. The other three requests ask for one thing at a time.
    move_requests_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::Parallel);

    room_ = new RoomTransport(this);
    room_->set_connect_limit_ms(options_.connect_limit_ms);
    room_->set_tls_options(RoomTransport::tls_for(context_.config));
    connect(room_, &RoomTransport::opened, this, &PlayPage::_on_room_opened);
    connect(room_, &RoomTransport::text_received, this, &PlayPage::_on_room_text);
    connect(room_, &RoomTransport::start_failed, this,
            [this] { set_status(_text(QStringLiteral("realtime_off"))); });
    // A slow connection attempt is not treated as the end of the match: polling takes over while
    // the banner tells the player why.
    connect(room_, &RoomTransport::timed_out, this, [this] {
        _start_polling();
        _show_banner(_text(QStringLiteral("weak_connection")));
        set_status(_text(QStringLiteral("syncing")));
    });
    connect(room_, &RoomTransport::closed, this, [this] {
        // Cleared before anything else, so room_open() is false from here on and the next tap in a
        // loaded match goes to the offline queue instead of a closed room.
        transport_.ws_connected = false;
        // A room closed after the match ended is no reason to poll again.
        if (state_.markers.game_over_shown || state_.game_id <= 0) {
            return;
        }
        _start_polling();
        _show_banner(_text(QStringLiteral("room_lost")));
        set_status(_text(QStringLiteral("room_reconnecting")));
    });

    flush_ = new OfflineFlush(this);
    flush_->set_waits(options_.flush_first_ms, options_.flush_each_ms);

    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(options_.poll_ms);
    connect(poll_timer_, &QTimer::timeout, this, &PlayPage::_poll_tick);

    // The record after the first frame, the room a second later.
    QTimer::singleShot(options_.frame_ms, this, [this] {
        _load_game_state(1);
        QTimer::singleShot(options_.room_delay_ms, this, &PlayPage::_connect_room);
    });

    sound_on_ = context_.config.sound_enabled();
    // A caller can supply its own endings, and the factory may return null; the uses of endings_
    // are therefore guarded.
    if (options_.endings) {
        endings_ = options_.endings(*this);
    } else {
        endings_ = new MatchEndings(context_, *this, this);
    }
    if (endings_) {
        endings_->create_menu_button();
    }
    if (sound_on_) {
        context_.tones.play_game_tone(GameTone::MatchOpening, context_.config);
    }

    frame_timer_ = new QTimer(this);
    frame_timer_->setInterval(options_.frame_ms);
    connect(frame_timer_, &QTimer::timeout, this, &PlayPage::_frame);
    // Started before the timer, because _frame takes its time step from restart() on this clock.
    frame_clock_.start();
    frame_timer_->start();
    refresh_turn_display();
    enter();
}

// Runs before Qt deletes the child objects, so the endings and the room can still be told that the
// screen is going. Both pointers are null on a page built without a match.
PlayPage::~PlayPage() {
    if (endings_) {
        endings_->screen_leaving();
    }
    if (room_) {
        room_->close();
    }
}

void PlayPage::_build_invalid() {
    auto *layout = new QVBoxLayout(this);
    screen_kit::set_margins(layout, {24, 48, 24, 24}, 12);
    status_label_ = screen_kit::text_label(QStringLiteral("status_label"),
                                           {STATUS_PX, true, GlobalTheme::COLOR_TEXT_WHITE, Qt::AlignCenter, true}, this);
    layout->addWidget(status_label_);
    layout->addStretch(1);
    // Without a match there is nothing to play; the way out is the stakes.
    layout->addWidget(make_back_button(screen_ids::MATCH_STAKES));
}

// Lays out the banner, status line, turn line, the two player panels and the grid. It needs
// state_.board filled and the clock and turn texts already read, because the grid takes the board
// here and the last two calls write the panels and clocks.
void PlayPage::_build() {
    using screen_kit::text_label;
    // The connection banner heads the screen when it shows and pushes the
    // rest down, so it never covers the status line.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    banner_ = text_label(QStringLiteral("connection_banner"), {STATUS_PX, true, GlobalTheme::COLOR_TEXT_WHITE, Qt::AlignCenter, true},
                         this);
    banner_->setStyleSheet(QStringLiteral("QLabel#connection_banner { background: %1; border-bottom-left-radius: 10px; "
                                          "border-bottom-right-radius: 10px; padding: 0 8px; }")
                               .arg(GlobalTheme::COLOR_PLAY_BANNER.name(QColor::HexArgb)));
    // Sizes in this file are design pixels, twice those of the smallest phone, hence the factor 2.
    // At a scale of one half the result is BANNER_HEIGHT itself, and smaller scales do not go
    // below it.
    screen_kit::follow_scale(banner_, [this](const ScreenScale &scale) {
        banner_->setMinimumHeight(std::max(BANNER_HEIGHT, scale.px(2.0 * BANNER_HEIGHT)));
    });
    banner_->hide();
    outer->addWidget(banner_);
    auto *layout = new QVBoxLayout;
    outer->addLayout(layout, 1);
    screen_kit::set_margins(layout, {16, 24, 16, 16}, 8);

    status_label_ =
        text_label(QStringLiteral("status_label"), {STATUS_PX, true, GlobalTheme::COLOR_TEXT_WHITE, Qt::AlignCenter, true}, this);
    layout->addWidget(status_label_);
    turn_label_ =
        text_label(QStringLiteral("turn_label"), {WAIT_PX, true, GlobalTheme::COLOR_PLAY_WAITING, Qt::AlignCenter, true}, this);
    layout->addWidget(turn_label_);

    auto *panels = new QHBoxLayout;
    panels->setSpacing(8);
    // Builds one player's panel and stores its three labels in the members passed by reference.
    // The prefix makes the object names, so "my" gives my_panel, my_name, my_clock and
    // my_indicator.
    const auto make_panel = [&](const QString &prefix, QLabel *&name, QLabel *&clock, QLabel *&indicator) {
        auto *panel = new QFrame(this);
        panel->setObjectName(prefix + QStringLiteral("_panel"));
        // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule
        // would also draw the border and background around the labels inside.
        panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                 .arg(panel->objectName(), GlobalTheme::COLOR_PLAY_PANEL.name(QColor::HexArgb),
                                      MatchGrid::CELL_BORDER.name()));
        auto *column = new QVBoxLayout(panel);
        screen_kit::set_margins(column, {12, 8, 12, 8}, 2);
        name = text_label(prefix + QStringLiteral("_name"), {PANEL_PX, true, {}, Qt::AlignCenter, true}, panel);
        clock = text_label(prefix + QStringLiteral("_clock"), {CLOCK_PX, true, {}, Qt::AlignCenter, false}, panel);
        indicator = text_label(prefix + QStringLiteral("_indicator"), {PANEL_PX, false, {}, Qt::AlignCenter, true}, panel);
        column->addWidget(name);
        column->addWidget(clock);
        column->addWidget(indicator);
        panels->addWidget(panel, 1);
    };
    make_panel(QStringLiteral("my"), my_name_label_, my_clock_label_, my_indicator_);
    make_panel(QStringLiteral("opponent"), opponent_name_label_, opponent_clock_label_, opponent_indicator_);
    layout->addLayout(panels);

    grid_view_ = new MatchGridView(context_.translations, this);
    grid_view_->setObjectName(QStringLiteral("grid_view"));
    screen_kit::apply_slim_scroll_bars(grid_view_);
    grid_ = grid_view_->grid();
    grid_->setObjectName(QStringLiteral("match_grid"));
    grid_->set_board(state_.board);
    connect(grid_, &MatchGrid::cell_clicked, this, &PlayPage::tap_cell);
    // Cells a finger can hit at every phone size, never under 38 px.
    screen_kit::follow_scale(grid_, [this](const ScreenScale &scale) {
        grid_->set_cell_size(std::max(CELL_SIZE, scale.px(2.0 * CELL_SIZE)));
    });
    layout->addWidget(grid_view_, 1);

    _update_panels();
    _update_clock_labels();
}

void PlayPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), GlobalTheme::COLOR_PLAY_NIGHT);
    painter.fillRect(rect(), GlobalTheme::COLOR_PLAY_VEIL);
}


// ---- status line and the banner ----

void PlayPage::set_status(const QString &text) {
    // Puts the colour back to white as well, so a warning shown through the other overload does
    // not tint the next message.
    if (status_label_) {
        status_label_->setText(text);
        screen_kit::set_text_colour(status_label_, GlobalTheme::COLOR_TEXT_WHITE);
    }
}

void PlayPage::set_status(const QString &text, const QColor &colour) {
    if (status_label_) {
        status_label_->setText(text);
        screen_kit::set_text_colour(status_label_, colour);
    }
}

// Looks a key up in this screen's own table; values replace the placeholders in braces, as in
// {attempt}.
QString PlayPage::_text(const QString &key, const QHash<QString, QString> &values) const {
    return context_.translations.t(TEXTS, key, values);
}

void PlayPage::_show_error(const QString &message) {
    set_status(_text(QStringLiteral("error"), {{QStringLiteral("message"), message}}));
}

void PlayPage::_show_banner(const QString &text) {
    if (!banner_) {
        return;
    }
    banner_->setText(text);
    banner_->show();
}

void PlayPage::_hide_banner() {
    if (banner_) {
        banner_->hide();
    }
}

// Uses isHidden() rather than isVisible(), because a child of a page that is not on screen yet is
// not visible even after show() was called on it.
bool PlayPage::banner_visible() const { return banner_ && !banner_->isHidden(); }

// ---- loading the record ----

void PlayPage::_load_game_state(int attempt) {
    if (state_.game_id <= 0) {
        return;
    }
    load_attempt_ = attempt;
    if (load_request_->busy()) {
        return;
    }
    if (context_.session.get_token().isEmpty()) {
        _show_error(_text(QStringLiteral("sign_in_again")));
        return;
    }
    MatchRecordReply::fetch(*load_request_, state_.game_id,
                            [this, attempt](const MatchRecordReply &answer) { _on_load_reply(attempt, answer); });
}

// Sorts the answer from the most specific failure down: a call that never started, a 404, then a
// missing record. A record that passes these is merged into state_ and shown.
void PlayPage::_on_load_reply(int attempt, const MatchRecordReply &answer) {
    const ServiceReply &reply = answer.reply;
    if (!reply.sent) {
        set_status(_text(QStringLiteral("load_failed")));
        return;
    }
    if (reply.transport_ok() && reply.status == 404) {
        // The match may not be stored yet right after matchmaking.
        if (attempt < LOAD_ATTEMPTS) {
            set_status(_text(QStringLiteral("load_attempt"), {{QStringLiteral("attempt"), QString::number(attempt + 1)}}));
            // The wait doubles with each attempt: one load_backoff_ms after attempt 1, two after
            // attempt 2, four after attempt 3. The status line already names the attempt to come,
            // so a 404 on attempt 1 shows 2/5.
            QTimer::singleShot(options_.load_backoff_ms * (1 << (attempt - 1)), this,
                               [this, attempt] { _load_game_state(attempt + 1); });
        } else {
            _show_error(_text(QStringLiteral("session_expired")));
        }
        return;
    }
    const std::optional<MatchRecord> &record = answer.record;
    if (!record) {
        // RESULT_SUCCESS means only that an answer arrived. A status other than 200 is then shown
        // by its number, while a 200 without a usable record is reported as bad data.
        switch (reply.result) {
        case HttpRequest::RESULT_SUCCESS:
            _show_error(reply.status != 200
                            ? _text(QStringLiteral("load_http"), {{QStringLiteral("status"), QString::number(reply.status)}})
                            : _text(QStringLiteral("load_data")));
            break;
        case HttpRequest::RESULT_TLS_HANDSHAKE_ERROR:
            _show_error(_text(QStringLiteral("tls_failed")));
            break;
        default:
            _show_error(_text(QStringLiteral("no_connection")));
            break;
        }
        return;
    }
    // Writes the record into state_ and reports what changed; the widgets are refreshed afterwards
    // because they read state_ and not the record.
    const match_sync::LoadResult loaded = match_sync::apply_load(state_, *record, context_.translations);
    set_status(loaded.status);
    refresh_turn_display();
    _request_opponent_name();
    if (loaded.board_replaced) {
        _redraw();
    }
    refresh_turn_display();
}

// The name is a nicety: a failed call or an odd reply is dropped without a message, and the panel
// keeps showing dots with the symbol. Nothing is asked while the opponent's id is unknown.
void PlayPage::_request_opponent_name() {
    if (state_.opponent_id <= 0) {
        return;
    }
    name_request_->get(QStringLiteral("/users/") + QString::number(state_.opponent_id), [this](const ServiceReply &reply) {
        if (!reply.ok() || !reply.is_object() || !reply.says_success()) {
            return;
        }
        const QJsonValue user = reply.object.value(QStringLiteral("user"));
        if (!user.isObject()) {
            return;
        }
        opponent_name_ = match_sync::opponent_name(user.toObject(), context_.translations);
        _update_panels();
    });
}

// ---- the room ----

void PlayPage::_connect_room() {
    if (state_.game_id <= 0 || state_.markers.game_over_shown) {
        return;
    }
    const QString room_name = context_.session.get_session_meta(QStringLiteral("room_name")).toString();
    if (room_name.isEmpty()) {
        _start_polling();
        return;
    }
    const QString address =
        options_.room_url ? options_.room_url(room_name) : context_.config.get_colyseus_url(room_name);
    // The room name lets whoever holds it act for the player: the console
    // only ever sees its first characters.
    console::print(QStringLiteral("🔌 Connecting to match room ") + RoomTransport::room_hint(room_name));
    room_->connect_to(QUrl(address));
}

// Needs both the page's flag and the transport's own state. The flag is set when the room opens
// and cleared as soon as close_room or the closed handler runs.
bool PlayPage::room_open() const { return transport_.ws_connected && room_ && room_->is_open(); }

// A message for a room that is not open is dropped, not stored. Moves do not depend on this, since
// they are also posted over HTTP.
void PlayPage::send_room_message(const QJsonObject &message) {
    if (room_open()) {
        room_->send(message);
    }
}

void PlayPage::close_room() {
    if (room_) {
        room_->close();
    }
    // Cleared here too, so room_open() is false at once without relying on the closed signal.
    transport_.ws_connected = false;
}

// Joins first, then fetches the record to catch up on what happened without the room. What earlier
// polls left in transport_ is forgotten before that fetch, because apply_poll is handed transport_
// together with the reply.
void PlayPage::_on_room_opened() {
    transport_.ws_connected = true;
    room_->send(room_messages::join(state_.current_player_id, state_.current_username));
    transport_.last_server_turn_id = 0;
    transport_.last_known_board_state.clear();
    _send_poll();
    set_status(_text(QStringLiteral("synchronising")));
    // Queued moves are sent now that there is a room, and _flush_offline_moves hides the banner
    // itself.
    if (!transport_.queued_offline_moves.isEmpty()) {
        _flush_offline_moves();
    } else {
        _hide_banner();
    }
}

// Applies one room message. A snapshot carries the match state and redraws the board, turn line
// and panels; a server message can set the status, open the draw dialog or end the match. Text
// that is not JSON is logged and skipped, leaving state_ as it was.
void PlayPage::_on_room_text(const QString &text) {
    const room_messages::Incoming incoming = room_messages::read(text);
    switch (incoming.kind) {
    case room_messages::Kind::NotJson:
        console::warn(QStringLiteral("⚠ Could not parse Colyseus message as JSON"));
        return;
    case room_messages::Kind::Ignored:
        return;
    case room_messages::Kind::Snapshot: {
        const match_sync::SnapshotResult result = match_sync::apply_snapshot(state_, incoming.object, context_.translations);
        // Only the opponent's move sounds here; the player's own was already played in _make_move.
        if (result.opponent_moved) {
            _play_move_tone();
        }
        _redraw();
        if (turn_label_) {
            turn_label_->setText(result.turn_line);
            screen_kit::set_text_colour(turn_label_, state_.is_my_turn ? GlobalTheme::COLOR_PLAY_YOUR_TURN
                                                                       : GlobalTheme::COLOR_PLAY_WAITING);
        }
        if (grid_) {
            grid_->set_turn_text(_text(state_.is_my_turn ? QStringLiteral("grid_your_turn") : QStringLiteral("grid_their_turn")));
        }
        if (!result.status.isEmpty()) {
            set_status(result.status);
        }
        _update_panels();
        // Comes last, so the final board is drawn before the ending disables the cells and takes
        // the turn away.
        _apply_room_ending(result.finished, result.crashed, result.winner_id);
        return;
    }
    case room_messages::Kind::ServerMessage: {
        const match_sync::ServerMessageResult result = match_sync::apply_server_message(state_, incoming.object, context_.translations);
        if (!result.status.isEmpty()) {
            set_status(result.status);
        }
        if (result.open_draw_dialog && endings_) {
            endings_->open_draw_dialog();
        }
        _apply_room_ending(result.game_ended, false, result.winner_id);
        return;
    }
    }
}

// Brings up the ending the room reported. A crash wins when both flags are set. The marker is set
// before the ending is shown, so a second message about the same result returns at the check above
// it, and _start_polling and _frame stand still from then on.
void PlayPage::_apply_room_ending(bool finished, bool crashed, qint64 winner_id) {
    // With the room open nothing polls: the room's word on the result
    // brings up the same ending a poll would, once.
    if ((!finished && !crashed) || state_.markers.game_over_shown) {
        return;
    }
    state_.markers.game_over_shown = true;
    stop_polling();
    set_cells_enabled(false);
    if (!endings_) {
        return;
    }
    if (crashed) {
        endings_->show_crash_ending();
    } else {
        endings_->end_from_poll(winner_id);
    }
}

// ---- polling ----

void PlayPage::_start_polling() {
    if (state_.game_id <= 0 || state_.markers.game_over_shown) {
        return;
    }
    transport_.use_polling = true;
    if (!poll_timer_->isActive()) {
        poll_timer_->start();
    }
}

// The flag and the timer change together, since polling_on() asks for both. On a page without a
// match there is no timer to stop.
void PlayPage::stop_polling() {
    transport_.use_polling = false;
    if (poll_timer_) {
        poll_timer_->stop();
    }
}

// Asks for the record at once instead of waiting for the next tick. With the room open this is a
// single poll; otherwise the timer is started as well, unless the match is over.
void PlayPage::resume_sync() {
    if (state_.game_id <= 0 || !poll_request_) {
        return;
    }
    if (!room_open()) {
        _start_polling();
    }
    _send_poll();
}

bool PlayPage::polling_on() const { return transport_.use_polling && poll_timer_ && poll_timer_->isActive(); }

// One tick sends a poll and at most one queued move. take_retry gives a negative number when there
// is no cell to send, so a long queue is worked off over several ticks instead of in one burst.
void PlayPage::_poll_tick() {
    if (!transport_.use_polling) {
        poll_timer_->stop();
        return;
    }
    _send_poll();
    const int cell = offline_queue::take_retry(transport_);
    if (cell >= 0) {
        _send_queued_move(cell);
    }
}

// Fetches the record once, from the timer, from resume_sync or when the room opens. If the last
// poll is unanswered the call is skipped, so slow answers do not pile up requests.
void PlayPage::_send_poll() {
    if (state_.game_id <= 0) {
        stop_polling();
        return;
    }
    if (poll_request_->busy()) {
        console::print(QStringLiteral("⚠ Poll still waiting for its answer; this tick is skipped"));
        return;
    }
    // Remembered to spot a draw offer answered while the poll was on its way. Sent at 2 and read
    // back when the count is 3, the reply may still carry the offer the player has just answered,
    // and apply_poll is told so. A clear still in flight counts the same way.
    const int draw_answers = state_.draw_answers;
    // The poll reads the reply by its own rules (match_sync::apply_poll).
    MatchRecordReply::fetch(*poll_request_, state_.game_id, [this, draw_answers](const MatchRecordReply &answer) {
        const ServiceReply &reply = answer.reply;
        if (!reply.sent) {
            console::warn(QStringLiteral("⚠ Poll request failed to start"));
            // Nothing can be reached: polling again would only fail again.
            if (reply.start_error == HttpRequest::ERR_CANT_CONNECT) {
                console::warn(QStringLiteral("⚠ Connection error, stopping polling"));
                stop_polling();
            }
            return;
        }
        _on_poll_reply(reply, draw_answers != state_.draw_answers || state_.draw_clears_in_flight > 0);
    });
}

// Lets apply_poll judge the reply and update state_ and transport_, then carries out its result on
// the widgets. A body that is not an object is passed on as an empty one, so the transport result
// and status still get judged.
void PlayPage::_on_poll_reply(const ServiceReply &reply, bool offer_answered_since_sent) {
    using Action = match_sync::PollResult::Action;
    match_sync::PollReply input;
    input.transport_ok = reply.transport_ok();
    input.status = reply.status;
    input.offer_answered_since_sent = offer_answered_since_sent;
    if (reply.is_object()) {
        input.body = reply.object;
    }
    const match_sync::PollResult result = match_sync::apply_poll(state_, transport_, input, context_.translations);
    // apply_poll can switch polling off in transport_ but has no access to the timer, so the timer
    // is brought into line here.
    if (!transport_.use_polling) {
        poll_timer_->stop();
    }
    if (result.hide_banner) {
        _hide_banner();
    }
    // The first four cases end here; only an applied record goes on to the dialog, turn and board
    // updates below.
    switch (result.action) {
    case Action::Ignored:
        return;
    case Action::SessionEnded:
        set_status(result.status);
        return;
    case Action::Completed:
        set_cells_enabled(false);
        if (endings_) {
            endings_->end_from_poll(result.winner_id);
        }
        return;
    case Action::Crashed:
        set_cells_enabled(false);
        if (endings_) {
            endings_->show_crash_ending();
        }
        return;
    case Action::Applied:
        break;
    }
    if (result.open_draw_dialog && endings_) {
        endings_->open_draw_dialog();
    }
    if (result.turn_taken) {
        refresh_turn_display();
    }
    // An unchanged board leaves the status line alone, so regular polls do not wipe a message the
    // player is still reading.
    if (result.board_replaced) {
        if (result.opponent_moved) {
            _play_move_tone();
        }
        _redraw();
        refresh_turn_display();
        set_status(result.status);
    }
}

// ---- the offline queue ----

void PlayPage::_enqueue_offline(int index) {
    if (!offline_queue::enqueue(state_, transport_, index)) {
        set_status(offline_queue::full_text(context_.translations));
        return;
    }
    _redraw();
    // Its first send is not a retry: move_retry_pending stays as it is.
    _send_queued_move(index);
    _show_banner(offline_queue::banner_text(context_.translations));
    set_status(offline_queue::queued_text(int(transport_.queued_offline_moves.size()), context_.translations));
}

// Sends a queued cell and settles it when the answer comes. A failed call leaves the cell in the
// queue for a later tick; move_retry_pending is cleared either way, so the failure does not leave
// it set.
void PlayPage::_send_queued_move(int cell) {
    _send_move_call(cell, [this, cell](const ServiceReply &reply) {
        transport_.move_retry_pending = false;
        const bool accepted = reply.transport_ok() && (reply.status == 200 || reply.status == 201);
        // A cell the room has taken meanwhile is no longer this call's.
        if (!accepted || !transport_.queued_offline_moves.contains(cell)) {
            return;
        }
        const QString text = offline_queue::accepted(state_, transport_, cell, context_.translations);
        if (transport_.queued_offline_moves.isEmpty()) {
            _hide_banner();
        }
        set_status(text);
    });
}

// Moves the queue over to flush_ once the room is back. The cells are copied and the queue emptied
// first, so a late answer to an earlier _send_queued_move no longer finds its cell and changes
// nothing.
void PlayPage::_flush_offline_moves() {
    const QList<int> cells = transport_.queued_offline_moves;
    transport_.queued_offline_moves.clear();
    transport_.move_retry_pending = false;
    _hide_banner();
    // The first callback tells whether the board still shows the player's symbol in the cell,
    // because a sync may have replaced it meanwhile. The second sends the cell through the room
    // and over HTTP, and the last one hands the turn back and refreshes the screen.
    flush_->start(
        cells, [this](int cell) { return state_.board[size_t(cell)] == state_.my_symbol; },
        [this](int cell) {
            send_room_message(room_messages::move(state_, cell));
            _send_move_call(cell);
            set_status(offline_queue::flushed_one_text(context_.translations));
        },
        [this] {
            state_.move_pending = false;
            state_.is_my_turn = true;
            _redraw();
            refresh_turn_display();
            set_status(offline_queue::flushed_all_text(context_.translations));
        });
}

// ---- taps and moves ----

void PlayPage::tap_cell(int index) {
    // A disabled board (an ending, an offer to answer) takes no tap, from
    // the grid or from anyone else calling this.
    if (index < 0 || index >= match_cells::CELL_COUNT || state_.game_id <= 0 || !grid_ || !grid_->cells_enabled()) {
        return;
    }
    if (!state_.has_symbol()) {
        set_status(_text(QStringLiteral("game_loading")));
    } else if (!state_.is_my_turn) {
        set_status(_text(QStringLiteral("wait_your_turn")));
    } else if (state_.move_pending) {
        set_status(_text(QStringLiteral("move_pending")));
    } else if (!state_.board[size_t(index)].isEmpty()) {
        set_status(_text(QStringLiteral("cell_taken")));
    } else {
        _make_move(index);
    }
}

// Plays a cell before the service has confirmed it, so the board reacts at once. In a loaded match
// without a room the move is queued instead; before the record is loaded it takes the direct path
// and is sent over HTTP alone.
void PlayPage::_make_move(int index) {
    if (state_.markers.game_fully_loaded && !room_open()) {
        _enqueue_offline(index);
        return;
    }
    // The symbol goes in first because both the room message and the HTTP body are built from
    // state_, and the HTTP body carries the whole board.
    state_.board[size_t(index)] = state_.my_symbol;
    state_.last_move_index = index;
    state_.game_inactivity_timer = 0.0;
    _redraw();
    // The turn is given up before refresh_turn_display runs below. That method clears move_pending
    // while it is the player's turn, which would undo the next line.
    state_.is_my_turn = false;
    state_.move_pending = true;
    state_.opponent_time_remaining = TURN_TIME;
    // Ties the release timer to this move. If move 1 is answered and move 2 is pending when timer
    // 1 fires, 1 no longer equals move_serial_ at 2, and move 2 stays pending until its own timer.
    const int serial = ++move_serial_;
    // A move the service never answers does not hold the player forever.
    QTimer::singleShot(options_.pending_release_ms, this, [this, serial] {
        if (serial == move_serial_ && state_.move_pending) {
            state_.move_pending = false;
        }
    });
    _play_move_tone();
    if (room_open()) {
        send_room_message(room_messages::move(state_, index));
    } else {
        set_status(_text(QStringLiteral("move_saved")));
    }
    _send_move_call(index);
    refresh_turn_display();
    // The win is found on the local board without waiting for the service. Setting the marker
    // stops the clocks and keeps the room's report of the same win from opening a second ending.
    if (win_rule::check_win(state_.board, state_.my_symbol)) {
        state_.markers.game_over_shown = true;
        if (endings_) {
            endings_->start_win_ending();
        }
        // The return to the menu is delayed so the win ending stays up for a while. Leaving
        // earlier destroys the page and the timer with it.
        QTimer::singleShot(options_.win_return_ms, this, [this] {
            if (endings_) {
                endings_->return_to_menu();
            }
        });
    }
}

// Posts one move with the board as it stands at the time of the call. The optional done callback
// also runs when the call could not be sent, so a caller must look at the reply before counting
// the move as accepted.
void PlayPage::_send_move_call(int cell, std::function<void(const ServiceReply &)> done) {
    const QJsonObject body{{QStringLiteral("cell_index"), cell},
                           {QStringLiteral("board_state"), match_cells::numeric(state_.board)}};
    move_requests_->post(QStringLiteral("/games/") + QString::number(state_.game_id) + QStringLiteral("/move"), body,
                         [cell, done = std::move(done)](const ServiceReply &reply) {
                             if (reply.sent) {
                                 console::print(QStringLiteral("📤 Move ") + QString::number(cell) +
                                                QStringLiteral(" answered: HTTP ") + QString::number(reply.status));
                             } else {
                                 console::warn(QStringLiteral("⚠ Move ") + QString::number(cell) +
                                               QStringLiteral(" could not be sent"));
                             }
                             if (done) {
                                 done(reply);
                             }
                         });
}

void PlayPage::_play_move_tone() {
    if (sound_on_) {
        context_.tones.play_game_tone(GameTone::MatchMove, context_.config);
    }
}

// ---- the board, the turn line, the clocks ----

void PlayPage::_redraw() {
    if (!grid_) {
        return;
    }
    grid_->set_board(state_.board);
    grid_->set_last_move(state_.last_move_index);
}

// Switching the board off also takes the turn away. Switching it on does not give the turn back;
// that has to come from a sync or from other code setting is_my_turn.
void PlayPage::set_cells_enabled(bool on) {
    if (grid_) {
        grid_->set_cells_enabled(on);
    }
    if (!on) {
        state_.is_my_turn = false;
    }
}

// Brings the turn line, grid text and panels in step with state_.is_my_turn. It also writes state:
// on the player's turn it clears the expiry mark and a pending move, so is_my_turn must be right
// before it is called.
void PlayPage::refresh_turn_display() {
    if (!turn_label_) {
        return;
    }
    if (state_.is_my_turn) {
        state_.opponent_expired = false;
        state_.move_pending = false;
        turn_label_->setText(_text(QStringLiteral("your_turn_line"), {{QStringLiteral("symbol"), state_.my_symbol}}));
        screen_kit::set_text_colour(turn_label_, GlobalTheme::COLOR_PLAY_YOUR_TURN);
        screen_kit::set_font(turn_label_, TURN_PX, true);
    } else {
        turn_label_->setText(_text(QStringLiteral("waiting_line")));
        screen_kit::set_text_colour(turn_label_, GlobalTheme::COLOR_PLAY_WAITING);
        screen_kit::set_font(turn_label_, WAIT_PX, true);
    }
    if (grid_) {
        grid_->set_turn_text(_text(state_.is_my_turn ? QStringLiteral("grid_your_turn") : QStringLiteral("grid_their_turn")));
    }
    _update_panels();
}

void PlayPage::_update_panels() {
    if (!my_name_label_) {
        return;
    }
    my_name_label_->setText(_text(QStringLiteral("you"), {{QStringLiteral("symbol"), x_or_o(state_.my_symbol)}}));
    screen_kit::set_text_colour(my_name_label_, panel_colour(state_.my_symbol));
    // The opponent gets whichever symbol the player does not have; with no symbol yet this is X,
    // matching the O that x_or_o shows for the player.
    const QString other = state_.my_symbol == QLatin1String("X") ? QStringLiteral("O") : QStringLiteral("X");
    opponent_name_label_->setText(
        opponent_name_.isEmpty() ? _text(QStringLiteral("unnamed_opponent"), {{QStringLiteral("symbol"), other}})
                                 : _text(QStringLiteral("named_opponent"), {{QStringLiteral("name"), opponent_name_}}));
    screen_kit::set_text_colour(opponent_name_label_, panel_colour(other));
}

void PlayPage::_update_clock_labels() {
    if (!my_clock_label_) {
        return;
    }
    // Once a frame: only what changed is touched, so an idle clock costs no repaint.
    const auto show = [](QLabel *label, const QString &text, const QColor &colour) {
        if (label->text() != text) {
            label->setText(text);
        }
        // The colour is compared with the palette's window text, the role in which a label draws
        // its text.
        if (label->palette().color(QPalette::WindowText) != colour) {
            screen_kit::set_text_colour(label, colour);
        }
    };
    // Works on a copy of the template, because replace() edits the string in place and would lose
    // the mark after the first frame. The cast cuts off the fraction, so 9.7 seconds reads 9.
    const auto clock_text = [this](double seconds) -> QString {
        return QString(clock_template_).replace(SECONDS_MARK, QString::number(static_cast<int>(seconds)));
    };
    show(my_clock_label_, clock_text(state_.my_time_remaining),
         state_.my_time_remaining <= LOW_CLOCK_SECONDS ? GlobalTheme::COLOR_PLAY_CLOCK_LOW : GlobalTheme::COLOR_PLAY_CLOCK_OWN);
    show(opponent_clock_label_, clock_text(state_.opponent_time_remaining),
         state_.opponent_time_remaining <= LOW_CLOCK_SECONDS ? GlobalTheme::COLOR_PLAY_CLOCK_LOW
                                                             : GlobalTheme::COLOR_PLAY_CLOCK_OPPONENT);
    // Just one indicator carries text at a time; the other is emptied so the panels do not both
    // claim the turn.
    if (state_.is_my_turn) {
        show(my_indicator_, your_turn_text_, GlobalTheme::COLOR_PLAY_CLOCK_OWN);
        show(opponent_indicator_, QString(), GlobalTheme::COLOR_PLAY_CLOCK_OPPONENT);
    } else {
        show(opponent_indicator_, their_turn_text_, GlobalTheme::COLOR_PLAY_CLOCK_OPPONENT);
        show(my_indicator_, QString(), GlobalTheme::COLOR_PLAY_CLOCK_OWN);
    }
}

// Runs the local clocks between syncs, charging the time since the last frame to the side whose
// turn it is.
void PlayPage::_frame() {
    // Measures the time that really passed, so late ticks do not slow the clocks: 50 ms since the
    // last frame at speed 1 takes off 0.05 seconds. It is read before the early return, so no time
    // builds up while the clocks stand still.
    const double dt = static_cast<double>(frame_clock_.restart()) / 1000.0 * options_.clock_speed;
    // Once an ending is up neither clock has anything left to time.
    if (state_.game_id <= 0 || state_.markers.game_over_shown) {
        return;
    }
    if (state_.is_my_turn) {
        // At 0 the own clock just stops: the service moves the turn.
        state_.my_time_remaining = std::max(0.0, state_.my_time_remaining - dt);
    } else {
        state_.opponent_time_remaining = std::max(0.0, state_.opponent_time_remaining - dt);
        // When the opponent's time is up the turn passes to the player locally, with a full clock
        // and no pending move, so a tap is accepted at once. refresh_turn_display clears the mark
        // again, which lets a later opponent turn expire too.
        if (state_.opponent_time_remaining <= 0.0 && !state_.opponent_expired) {
            state_.opponent_expired = true;
            state_.is_my_turn = true;
            state_.my_time_remaining = TURN_TIME;
            state_.move_pending = false;
            set_status(_text(QStringLiteral("opponent_expired")));
            refresh_turn_display();
        }
    }
    _update_clock_labels();
    // Inactivity is counted once the player has a symbol, whoever's turn it is, and _make_move
    // sets it back to 0. The marker keeps the warning from being written again on the frames that
    // follow.
    if (state_.has_symbol()) {
        state_.game_inactivity_timer += dt;
        if (state_.game_inactivity_timer >= INACTIVITY_WARN_TIME && !state_.markers.inactivity_warned) {
            state_.markers.inactivity_warned = true;
            set_status(_text(QStringLiteral("inactivity")), GlobalTheme::COLOR_PLAY_WARNING);
        }
    }
}
