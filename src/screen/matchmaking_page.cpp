/*
 * Joins the queue for the chosen stake and waits for an opponent, a refusal or the end of the
 * wait. Once the widgets are built and the sign-in check has passed, two sources run side by side:
 * the answer to the join, and a timer that asks for the status. Either can report a match, and
 * both then lead to _match_found(), which fills the session and opens the match screen after a
 * short delay. A second timer redraws the countdown and ends the wait. matched_ makes late answers
 * fall flat and, together with timed_out_, holds back a pending retry.
 */
#include "screen/matchmaking_page.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "core/game_format.h"
#include "platform/vibrator.h"
#include "screen/match_screen_look.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {

// The columns are key, English, French, Haitian Creole and Spanish. {price} and {status} are
// filled in by the callers, so a translation has to keep them as they are.
constexpr LocalText TEXTS[] = {
    {u"title", u"⚔ FIND A MATCH", u"⚔ TROUVER UN ADVERSAIRE", u"⚔ JWENN YON ADVÈSÈ", u"⚔ BUSCAR RIVAL"},
    {u"time_remaining", u"Time remaining:", u"Temps restant :", u"Tan ki rete:", u"Tiempo restante:"},
    {u"joining_pool", u"Joining matchmaking pool...", u"Entrée dans la file d'attente...", u"N ap antre nan lis atant lan...",
     u"Entrando en la cola..."},
    {u"searching_opponent", u"Searching for opponent...", u"Recherche d'un adversaire...", u"N ap chèche yon advèsè...",
     u"Buscando oponente..."},
    {u"match_found", u"Match found!", u"Adversaire trouvé !", u"Nou jwenn yon advèsè!", u"¡Oponente encontrado!"},
    {u"no_opponent_found", u"No opponent found", u"Aucun adversaire trouvé", u"Pa gen advèsè", u"Ningún oponente encontrado"},
    {u"please_try_again", u"Please try again", u"Veuillez réessayer", u"Tanpri eseye ankò", u"Inténtalo de nuevo"},
    {u"cancel", u"CANCEL", u"ANNULER", u"ANILE", u"CANCELAR"},
    {u"notify", u"Notify me", u"Me prévenir", u"Avèti m", u"Avisarme"},
    {u"stake", u"Stake: {price} coins", u"Mise : {price} pièces", u"Miz: {price} pyès", u"Apuesta: {price} monedas"},
    // The failures and the notifications note read the same in every language.
    {u"invalid_price", u"Invalid play price", u"", u"", u""},
    {u"join_failed", u"Failed to join matchmaking", u"", u"", u""},
    {u"bad_request", u"Bad request", u"", u"", u""},
    {u"invalid_request", u"Invalid request - check your balance", u"", u"", u""},
    {u"join_refused", u"Failed to join", u"", u"", u""},
    {u"validation_failed", u"Match validation failed - please try again", u"", u"", u""},
    {u"cleaning_up", u"Cleaning up previous match...", u"", u"", u""},
    {u"no_connection_info", u"Invalid match - missing connection info", u"", u"", u""},
    {u"invalid_game_id", u"Invalid game ID received", u"", u"", u""},
    {u"server_status", u"Server error: {status}", u"", u"", u""},
    {u"notifications_on", u"Notifications enabled", u"", u"", u""},
    {u"notifications_off", u"Notifications disabled", u"", u"", u""},
};

}  // namespace

MatchmakingPage::MatchmakingPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    join_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    // Each tick asks again whether or not the last one was answered.
    status_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::Parallel);
    toggle_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::Parallel);
    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(STATUS_POLL_MS);
    connect(poll_timer_, &QTimer::timeout, this, &MatchmakingPage::_poll_status);
    frame_timer_ = new QTimer(this);
    frame_timer_->setInterval(FRAME_MS);
    connect(frame_timer_, &QTimer::timeout, this, &MatchmakingPage::_frame);
    // One timer serves both waits of _leave_and_retry(), before the leave and before the new join;
    // its handler is swapped between the two.
    retry_timer_ = new QTimer(this);
    retry_timer_->setSingleShot(true);
    panel_timer_ = new QTimer(this);
    panel_timer_->setSingleShot(true);
    _build();
    enter();
    // The widgets exist by now, so painting and resizing work, but without a sign-in no timer runs
    // and no join is sent.
    if (!require_sign_in()) {
        return;
    }
    elapsed_.start();
    frame_timer_->start();
    // Fills in the countdown at once instead of leaving the label empty until the first tick.
    _frame();
    // 0 stands for no stake chosen. It is also what toLongLong() gives for a value that is not a
    // number, so both end in the error below, before any join or poll.
    play_price_id_ = context_.session.get_session_meta(QStringLiteral("selected_play_price_id"), 0).toLongLong();
    const double price = context_.session.get_session_meta(QStringLiteral("selected_play_price_value"), 0.0).toDouble();
    if (play_price_id_ == 0) {
        _show_error(context_.translations.t(TEXTS, QStringLiteral("invalid_price")));
        return;
    }
    stake_label_->setText(
        context_.translations.t(TEXTS, QStringLiteral("stake"), {{QStringLiteral("price"), game_format::decimal_number(price)}}));
    _join();
    // Polling does not wait for the join's answer. The first poll comes one STATUS_POLL_MS from
    // now, and a match may be learned from either request.
    poll_timer_->start();
}

void MatchmakingPage::_build() {
    using screen_kit::text_label;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 48, 24, 32);
    layout->setSpacing(18);
    QLabel *title = screen_kit::screen_title(context_.translations.t(TEXTS, QStringLiteral("title")), this);
    // Narrow phones take the title on two lines rather than cut it.
    title->setWordWrap(true);
    layout->addWidget(title);
    stake_label_ = text_label(QStringLiteral("stake_label"), {20, false, GlobalTheme::COLOR_GOLD, Qt::AlignCenter, true}, this);
    layout->addWidget(stake_label_);
    layout->addStretch(1);
    status_label_ =
        text_label(QStringLiteral("status_label"), {24, true, GlobalTheme::COLOR_TEXT_WHITE, Qt::AlignCenter, true}, this);
    layout->addWidget(status_label_);
    timer_label_ =
        text_label(QStringLiteral("timer_label"), {22, false, GlobalTheme::COLOR_STATUS_GREEN, Qt::AlignCenter, true}, this);
    layout->addWidget(timer_label_);
    layout->addStretch(1);

    notify_box_ = new QCheckBox(context_.translations.t(TEXTS, QStringLiteral("notify")), this);
    notify_box_->setObjectName(QStringLiteral("notifications_check"));
    // Ticked before toggled is connected; the other way round, opening the page would already post
    // a notification setting.
    notify_box_->setChecked(true);
    notify_box_->setFont(screen_kit::pixel_font(18));
    notify_box_->setMinimumHeight(44);
    screen_kit::set_text_colour(notify_box_, GlobalTheme::COLOR_TEXT_LIGHT);
    connect(notify_box_, &QCheckBox::toggled, this, &MatchmakingPage::_toggle_notifications);
    layout->addWidget(notify_box_, 0, Qt::AlignHCenter);

    cancel_button_ = screen_kit::action_button(QStringLiteral("cancel_button"),
                                               context_.translations.t(TEXTS, QStringLiteral("cancel")), this, 22, 56);
    connect(cancel_button_, &QPushButton::clicked, this, &MatchmakingPage::_cancel);
    layout->addWidget(cancel_button_);

    // The panel is a child of the page but not of its layout: it floats over the other widgets,
    // and _place_panel() sets its position.
    panel_ = text_label(QStringLiteral("notification_panel"),
                        {16, true, GlobalTheme::COLOR_TEXT_WHITE, Qt::AlignCenter, true}, this);
    panel_->setStyleSheet(QStringLiteral("QLabel#notification_panel { background: %1; border: 2px solid %2; "
                                         "border-radius: 10px; padding: 6px; }")
                              .arg(GlobalTheme::COLOR_MATCH_NOTICE.name(QColor::HexArgb),
                                   GlobalTheme::COLOR_TEXT_WHITE.name()));
    // _place_panel() computes with these same constants, so the size must not follow the text.
    panel_->setFixedSize(PANEL_WIDTH, PANEL_HEIGHT);
    panel_->hide();
    // No property is named on the animation; the movement comes from the valueChanged handler,
    // which passes the running value to _place_panel().
    panel_animation_ = new QPropertyAnimation(this);
    panel_animation_->setTargetObject(this);
    connect(panel_animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { _place_panel(value.toDouble()); });
}

void MatchmakingPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    match_screen_look::paint_backdrop(painter, rect());
}

void MatchmakingPage::resizeEvent(QResizeEvent *event) {
    ScreenBase::resizeEvent(event);
    // The layout does not move the panel, so it is centred again here, at the point of its slide
    // it had reached.
    _place_panel(panel_shown_);
}

bool MatchmakingPage::polling() const { return poll_timer_->isActive(); }

void MatchmakingPage::_set_status(const QString &text) { status_label_->setText(text); }

void MatchmakingPage::_join() {
    _set_status(QStringLiteral("🔍 ") + context_.translations.t(TEXTS, QStringLiteral("joining_pool")));
    join_->post(QStringLiteral("/matchmaking/join"), QJsonObject{{QStringLiteral("play_price_id"), play_price_id_}},
                [this](const ServiceReply &reply) {
                    // A join that never went out has no HTTP status to judge, so it is kept away
                    // from _on_join_reply().
                    if (!reply.sent) {
                        _show_error(context_.translations.t(TEXTS, QStringLiteral("join_failed")));
                        return;
                    }
                    _on_join_reply(reply);
                });
}

void MatchmakingPage::_on_join_reply(const ServiceReply &reply) {
    // A status poll can find the match while the join is still out; its late answer must not put
    // an error over the found match or store the session values again.
    if (matched_) {
        return;
    }
    // Tested before the general failure below, because a 400 can carry a message worth showing to
    // the player. Without a JSON object there is none to read, and the generic text is used.
    if (reply.status == 400) {
        if (!reply.is_object()) {
            _show_error(context_.translations.t(TEXTS, QStringLiteral("bad_request")));
        } else {
            _show_error(reply.message.isEmpty() ? context_.translations.t(TEXTS, QStringLiteral("invalid_request")) : reply.message);
        }
        return;
    }
    // Any other failed status, or a body that is not an object, is shown by its number: a 503
    // reads "Server error: 503".
    if (!reply.ok() || !reply.is_object()) {
        _show_error(context_.translations.t(TEXTS, QStringLiteral("server_status"),
                                           {{QStringLiteral("status"), QString::number(reply.status)}}));
        return;
    }
    const QJsonObject &fields = reply.object;
    if (!reply.says_success()) {
        const QString message = reply.message.isEmpty() ? context_.translations.t(TEXTS, QStringLiteral("join_refused")) : reply.message;
        // This test has to come first: the phrase itself contains "match", so the next branch
        // would take it too and retry without the longer wait. The comparisons are case-sensitive.
        if (message.contains(QLatin1String("Invalid match configuration"))) {
            _show_error(context_.translations.t(TEXTS, QStringLiteral("validation_failed")));
            _leave_and_retry(VALIDATION_RETRY_MS);
        } else if (message.contains(QLatin1String("already")) || message.contains(QLatin1String("match"))) {
            _show_error(context_.translations.t(TEXTS, QStringLiteral("cleaning_up")));
            _leave_and_retry(0);
        } else {
            _show_error(message);
        }
        return;
    }
    // Only a JSON true counts as a match; a missing field, a 1 or the string "true" means still
    // searching, and the running polls take over from there.
    if (fields.value(QStringLiteral("matched")) != QJsonValue(true)) {
        _set_status(QStringLiteral("🔍 ") + context_.translations.t(TEXTS, QStringLiteral("searching_opponent")));
        return;
    }
    const qint64 game_id = json_util::integer(fields.value(QStringLiteral("game_id")));
    const QString room = json_util::text(fields.value(QStringLiteral("room_name")));
    // When opponent is missing or not an object, toObject() yields an empty one, so the lookup is
    // harmless and the check below decides.
    const qint64 opponent =
        json_util::integer(fields.value(QStringLiteral("opponent")).toObject().value(QStringLiteral("user_id")));
    if (game_id <= 0 || opponent <= 0 || room.isEmpty()) {
        _show_error(context_.translations.t(TEXTS, QStringLiteral("no_connection_info")));
        return;
    }
    // Stored before _match_found() is called, so the session holds these values before the match
    // screen can open.
    context_.session.set_session_meta(QStringLiteral("room_name"), room);
    context_.session.set_session_meta(QStringLiteral("colyseus_url"),
                                      json_util::text(fields.value(QStringLiteral("colyseus_url"))));
    context_.session.set_session_meta(QStringLiteral("player_number"),
                                      int(json_util::integer(fields.value(QStringLiteral("player_number")), 2)));
    _match_found(game_id);
}

// Runs in three steps: wait, leave, wait again and join. Even with a delay of 0 the first step
// runs from the event loop, so join_ is cancelled after the reply handler that called this has
// returned, not from inside it.
void MatchmakingPage::_leave_and_retry(int delay_before_leave_ms) {
    // Drops the handler of an earlier retry; otherwise both would run at the next timeout.
    retry_timer_->disconnect(this);
    connect(retry_timer_, &QTimer::timeout, this, [this] {
        // The leave's answer, whatever it is, is the signal to try again.
        join_->cancel();
        // Sent through status_ because join_ was just cancelled and is needed for the new join;
        // the Parallel policy lets the leave run beside the status polls.
        status_->post(QStringLiteral("/matchmaking/leave"), QJsonObject{}, [this](const ServiceReply &) {
            // Without this the first handler would still be connected, and the second wait would
            // end in another leave as well as the join.
            retry_timer_->disconnect(this);
            connect(retry_timer_, &QTimer::timeout, this, [this] {
                // Checked when the wait ends, not when it starts, since a match or the end of the
                // countdown can come in between.
                if (!matched_ && !timed_out_) {
                    _join();
                }
            });
            retry_timer_->start(RETRY_DELAY_MS);
        });
    });
    retry_timer_->start(delay_before_leave_ms);
}

void MatchmakingPage::_poll_status() {
    status_->get(QStringLiteral("/matchmaking/status"), [this](const ServiceReply &reply) {
        // A poll that was not sent changes nothing on the page.
        if (reply.sent) {
            _on_status_reply(reply);
        }
    });
}

void MatchmakingPage::_on_status_reply(const ServiceReply &reply) {
    // Failures are left to the next tick.
    if (matched_ || !reply.ok() || !reply.is_object() || !reply.says_success()) {
        return;
    }
    const QString status = json_util::text(reply.object.value(QStringLiteral("status")));
    if (status == QLatin1String("matched")) {
        const QString room = json_util::text(reply.object.value(QStringLiteral("room_name")));
        // An empty room name leaves the one already in the session untouched.
        if (!room.isEmpty()) {
            context_.session.set_session_meta(QStringLiteral("room_name"), room);
        }
        context_.session.set_session_meta(QStringLiteral("player_number"),
                                          int(json_util::integer(reply.object.value(QStringLiteral("player_number")), 0)));
        _match_found(json_util::integer(reply.object.value(QStringLiteral("game_id"))));
    } else if (status == QLatin1String("expired")) {
        _time_out();
    }
}

// Reached from the join's answer, which has checked the id already, and from a status poll, which
// has not; the check on game_id below is there for the latter.
void MatchmakingPage::_match_found(qint64 game_id) {
    poll_timer_->stop();
    _set_status(QStringLiteral("✅ ") + context_.translations.t(TEXTS, QStringLiteral("match_found")));
    if (game_id <= 0) {
        _show_error(context_.translations.t(TEXTS, QStringLiteral("invalid_game_id")));
        return;
    }
    // Set before the delayed opening, so that answers arriving during the delay are ignored by
    // both reply handlers.
    matched_ = true;
    retry_timer_->stop();
    context_.session.set_session_meta(QStringLiteral("current_game_id"), game_id);
    context_.session.set_session_meta(QStringLiteral("in_game"), true);
    // With the page as context, the call is dropped if the page is destroyed before the delay is
    // over.
    QTimer::singleShot(MATCH_OPEN_DELAY_MS, this, [this] { go_to(screen_ids::MATCH); });
}

// Called once when the service says "expired", but on every frame once the countdown has run out,
// so whatever is done here must bear repeating.
void MatchmakingPage::_time_out() {
    poll_timer_->stop();
    timed_out_ = true;
    _set_status(QStringLiteral("⏱ ") + context_.translations.t(TEXTS, QStringLiteral("no_opponent_found")));
    // An "expired" that comes early leaves this label alone: _frame() is still writing the
    // countdown into it and would replace the text at the next tick.
    if (elapsed_seconds() >= MAX_WAIT_TIME) {
        timer_label_->setText(context_.translations.t(TEXTS, QStringLiteral("please_try_again")));
    }
    cancel_button_->setText(context_.translations.t(QStringLiteral("back")));
}

// Changes only the status text and the button's label. The timers run on, and the button still
// goes through _cancel(), so leaving after an error sends the leave too.
void MatchmakingPage::_show_error(const QString &message) {
    _set_status(QStringLiteral("❌ ") + message);
    cancel_button_->setText(context_.translations.t(QStringLiteral("back")));
}

void MatchmakingPage::_frame() {
    const double elapsed = elapsed_seconds();
    const double left = MAX_WAIT_TIME - elapsed;
    if (left > 0) {
        // Green above half of the wait, amber above a quarter, red for the rest; exactly half is
        // already amber.
        const QColor tint = left > MAX_WAIT_TIME / 2   ? GlobalTheme::COLOR_STATUS_GREEN
                            : left > MAX_WAIT_TIME / 4 ? GlobalTheme::COLOR_STATUS_AMBER
                                                       : GlobalTheme::COLOR_STATUS_RED;
        screen_kit::set_text_colour(timer_label_, tint);
        // The cast cuts off the fraction: 12.9 seconds left shows 12s, and the last second shows
        // 0s.
        timer_label_->setText(QStringLiteral("⌚ ") + context_.translations.t(TEXTS, QStringLiteral("time_remaining")) +
                              QLatin1Char(' ') + QString::number(static_cast<int>(left)) + QStringLiteral("s"));
    } else {
        screen_kit::set_text_colour(timer_label_, GlobalTheme::COLOR_STATUS_RED);
        _time_out();
    }
    // A slow breath of brightness on the status text.
    const double pulse = 0.75 + 0.25 * std::sin(elapsed * 3.0);
    QColor status = GlobalTheme::COLOR_TEXT_WHITE;
    status.setAlphaF(static_cast<float>(pulse));
    screen_kit::set_text_colour(status_label_, status);
}

void MatchmakingPage::_toggle_notifications(bool on) {
    notifications_enabled_ = on;
    // The setting is captured by value, so each answer announces the state it was sent with, even
    // if the box has been toggled again since. A failed post shows no message.
    toggle_->post(QStringLiteral("/toggle-notifications"), QJsonObject{{QStringLiteral("enabled"), on}},
                  [this, on](const ServiceReply &reply) {
                      if (reply.ok() && reply.says_success()) {
                          show_notification(context_.translations.t(TEXTS, on ? QStringLiteral("notifications_on")
                                                                               : QStringLiteral("notifications_off")),
                                            2.0);
                      }
                  });
}

void MatchmakingPage::_cancel() {
    // The leave outlives the screen: it is sent and nobody waits for it.
    auto *leave = new ServiceRequest(context_.config, &context_.session, &context_.session,
                                     ServiceRequest::Policy::FireAndForget);
    leave->post(QStringLiteral("/matchmaking/leave"), QJsonObject{});
    // Frees the request after twice the fallback timeout in milliseconds; a timeout of 10 seconds,
    // say, would give 20000. If the request is gone sooner, the timer does nothing.
    QTimer::singleShot(ServiceRequest::FALLBACK_TIMEOUT_SECONDS * 2000, leave, &QObject::deleteLater);
    go_to(screen_ids::MATCH_STAKES);
}

// May be called while a panel is still showing: the pending hide and the running slide are
// stopped, and the new slide starts from panel_shown_, so the panel does not jump.
void MatchmakingPage::show_notification(const QString &message, double duration_seconds) {
    panel_->setText(message);
    panel_->show();
    panel_->raise();
    panel_timer_->stop();
    panel_animation_->stop();
    panel_animation_->setStartValue(panel_shown_);
    panel_animation_->setEndValue(1.0);
    panel_animation_->setDuration(500);
    panel_animation_->setEasingCurve(QEasingCurve::OutBack);
    panel_animation_->start();
    // A phone buzzes with the panel; a device without a motor says so.
    if (context_.vibrator) {
        context_.vibrator->vibrate(PANEL_VIBRATION_MS);
    }
    // Removes the handler of the previous message, so one timeout starts one slide out.
    panel_timer_->disconnect(this);
    connect(panel_timer_, &QTimer::timeout, this, [this] {
        panel_animation_->stop();
        panel_animation_->setStartValue(panel_shown_);
        panel_animation_->setEndValue(0.0);
        panel_animation_->setDuration(300);
        panel_animation_->setEasingCurve(QEasingCurve::InQuad);
        // A slide out stopped halfway by a new message emits no finished, so this connection waits
        // on and fires when the new slide in ends. panel_shown_ is 1 by then, and the check keeps
        // the panel visible.
        connect(panel_animation_, &QVariantAnimation::finished, panel_, [this] {
            if (panel_shown_ <= 0.0) {
                panel_->hide();
            }
        }, Qt::SingleShotConnection);
        panel_animation_->start();
    });
    // The 500 covers the slide in, so the message stays for its full duration afterwards: 2.0
    // seconds gives 2500 ms before the slide out begins.
    panel_timer_->start(500 + static_cast<int>(duration_seconds * 1000.0));
}

void MatchmakingPage::_place_panel(double shown) {
    // Remembered for resizeEvent() and as the start of the next slide.
    panel_shown_ = shown;
    // Hidden above the top edge at 0, 20 px down from it at 1.
    const int hidden_y = -PANEL_HEIGHT - 4;
    // With a PANEL_HEIGHT of 60, say, hidden_y is -64 and the path is 84 px long: 0.5 gives -22
    // and 1 gives 20. OutBack overshoots, so the value passes 1 for a moment and the panel dips
    // below 20 before settling.
    const int y = hidden_y + static_cast<int>(std::lround((20 - hidden_y) * shown));
    panel_->move((width() - PANEL_WIDTH) / 2, y);
}
