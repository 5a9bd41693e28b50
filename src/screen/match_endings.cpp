/*
 * Runs the end of a match, from the menu's quit and draw questions to the switch back to the
 * stakes screen. An ending shows its popup, and a win, an accepted draw or a quit is also reported
 * to the service. If the report is refused or fails, the match record is read, and it can confirm
 * the popup, replace it or resume the match. verdict_ tracks that exchange, and a return asked for
 * meanwhile is kept in return_wanted_ until it settles. The way back then ends the game, leaves it
 * and reads the balances before the screen changes.
 */
#include "screen/match_endings.h"

#include "core/app_context.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "match/match_record.h"
#include "models/user_profile.h"
#include "widgets/match_menu.h"
#include "widgets/screen_kit.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The match's texts are the game's own, in one language.
constexpr LocalText TEXTS[] = {
    {u"quit_text",
     u"⚠️ WARNING ⚠️\n\nIf you quit, you will LOSE the game\nand ALL your coins!\n\n"
     u"Your opponent will WIN and take all coins.\n\nAre you sure you want to quit?", u"", u"", u""},
    {u"quit_confirm", u"❌ Yes, Quit (I Lose)", u"", u"", u""},
    {u"quit_cancel", u"✅ No, Continue Playing", u"", u"", u""},
    {u"quit_status", u"❌ You quit - Opponent wins!", u"", u"", u""},
    {u"offer_again", u"⏳ Draw already offered, waiting for response...", u"", u"", u""},
    {u"offer_sent", u"🤝 Draw offer sent, waiting for opponent response...", u"", u"", u""},
    {u"offer_received", u"🤝 Opponent offered a draw!", u"", u"", u""},
    {u"draw_text",
     u"🤝 DRAW OFFER FROM OPPONENT\n\nYour opponent wants to end the game in a draw.\n\n"
     u"If you ACCEPT:\n• Both players lose 5% of bet\n• Both get 95% coins back\n\n"
     u"If you DECLINE:\n• Game continues\n• Play to win or lose\n\nWhat do you want to do?", u"", u"", u""},
    {u"draw_accept", u"✅ ACCEPT DRAW", u"", u"", u""},
    {u"draw_decline", u"❌ DECLINE (Keep Playing)", u"", u"", u""},
    {u"draw_accepted", u"✅ You accepted the draw", u"", u"", u""},
    {u"draw_declined", u"❌ You declined the draw - game continues", u"", u"", u""},
    {u"service_result", u"⚠ The server decided this game", u"", u"", u""},
    {u"service_continues", u"⚠ Not confirmed by the server - game continues", u"", u"", u""},
};

// The drawn width of the answer to a draw offer, in design pixels.
constexpr int DRAW_DIALOG_WIDTH = 400;

QString key(const char *name) { return QString::fromLatin1(name); }

// The ending the service's record shows, or nothing while the match runs.
std::optional<MatchPopup::Kind> ending_of(const MatchRecord &record, qint64 own_id) {
    // Tested before completion, so a record that is both crashed and completed counts as a crash.
    if (record.crashed()) {
        return MatchPopup::Kind::Crash;
    }
    if (!record.completed()) {
        return std::nullopt;
    }
    // A completed record without a winner is a draw. This has to come before the id comparison,
    // which would take 0 for a loss. With own_id 7, winner 0 gives Draw, 7 gives Win and 9 gives
    // Loss.
    if (record.winner_id == 0) {
        return MatchPopup::Kind::Draw;
    }
    return record.winner_id == own_id ? MatchPopup::Kind::Win : MatchPopup::Kind::Loss;
}

}  // namespace

MatchEndings::MatchEndings(AppContext &context, MatchEndingsHost &host, QObject *parent)
    : QObject(parent), context_(context), host_(host) {
    // Each kind of call gets its own request object, owned by this one. The way back depends on
    // that, as it reads the profile while the end and leave calls are still under way.
    auto request = [this] { return new ServiceRequest(context_.config, &context_.session, this); };
    win_ = request();
    draw_ = request();
    offer_ = request();
    offer_clear_ = request();
    quit_ = request();
    end_ = request();
    leave_ = request();
    record_ = new ServiceRequest(context_.config, &context_.session, this,
                                 ServiceRequest::Policy::NewerReplacesOlder);
    profile_ = request();
}

QString MatchEndings::text(const char *name) const { return context_.translations.t(TEXTS, key(name)); }

// Game 42 and "quit" give "/games/42/quit". The id is read at the moment of the call, so paths
// must be built before finish_return sets it to 0.
QString MatchEndings::path(const QString &action) const {
    return QStringLiteral("/games/") + QString::number(host_.match_state().game_id) + QLatin1Char('/') + action;
}

void MatchEndings::create_menu_button() {
    if (menu_button_) {
        return;
    }
    menu_button_ = new MatchMenuButton(context_.translations, host_.ending_parent());
    connect(menu_button_, &QPushButton::clicked, this, &MatchEndings::open_menu);
    menu_button_->show();
}

void MatchEndings::open_menu() {
    // A menu that is already open, or an ending on screen, keeps a second menu from opening.
    if (menu_ || popup_) {
        return;
    }
    menu_ = new MatchMenu(context_.translations, host_.ending_parent(), menu_button_);
    connect(menu_, &MatchMenu::quit_chosen, this, &MatchEndings::ask_quit);
    connect(menu_, &MatchMenu::draw_chosen, this, &MatchEndings::offer_draw);
    menu_->open();
}

// Quitting.

void MatchEndings::ask_quit() {
    if (quit_dialog_ || popup_ || host_.match_state().markers.game_over_shown) {
        return;
    }
    // Staying in the match is what Enter and Escape choose.
    QList<QPushButton *> buttons;
    quit_dialog_ = screen_kit::open_dialog(host_.ending_parent(),
                                           screen_kit::game_question(QStringLiteral("match_quit_dialog"), text("quit_text"),
                                                                     text("quit_confirm"), text("quit_cancel")),
                                           &buttons);
    // Button 0 is the confirming one. The cancel button gets no handler here, because staying in
    // the match changes nothing.
    connect(buttons.at(0), &QPushButton::clicked, this, &MatchEndings::confirm_quit);
}

void MatchEndings::confirm_quit() {
    MatchState &state = host_.match_state();
    // The match may have ended while the question was open; that ending stands and no quit is
    // sent.
    if (state.markers.game_over_shown) {
        return;
    }
    host_.send_room_message(QJsonObject{{QStringLiteral("type"), QStringLiteral("quit")},
                                        {QStringLiteral("user_id"), state.current_player_id},
                                        {QStringLiteral("with_draw_offer"), false}});
    host_.set_status(text("quit_status"));
    // The match is over for this player: a late poll or room message must
    // not put a second ending over the one the quit shows.
    state.markers.game_over_shown = true;
    host_.stop_polling();
    host_.set_cells_enabled(false);
    // Set before the call goes out, since report_answered drops every reply that finds verdict_ in
    // another state.
    verdict_ = Verdict::Report;
    quit_->post(path(QStringLiteral("quit")),
                QJsonObject{{QStringLiteral("quitter_id"), state.current_player_id},
                            {QStringLiteral("winner_id"), state.opponent_id}},
                [this](const ServiceReply &reply) {
                    // Whatever the call's outcome, the player has quit.
                    show_popup(MatchPopup::Kind::Loss);
                    // Comes after show_popup, so that a differing record replaces the loss popup
                    // and is not itself covered by it.
                    report_answered(MatchPopup::Kind::Loss, reply);
                });
}

// Draw offers.

void MatchEndings::offer_draw() {
    MatchState &state = host_.match_state();
    if (state.markers.game_over_shown) {
        return;
    }
    if (state.draw_offered) {
        host_.set_status(text("offer_again"));
        return;
    }
    // Set before anything is sent, so a second press only repeats the waiting notice and sends no
    // second offer.
    state.draw_offered = true;
    host_.set_status(text("offer_sent"));
    host_.send_room_message(QJsonObject{{QStringLiteral("type"), QStringLiteral("draw_offer")},
                                        {QStringLiteral("from_user_id"), state.current_player_id}});
    offer_->post(path(QStringLiteral("draw_offer")),
                 QJsonObject{{QStringLiteral("from_user_id"), state.current_player_id}});
}

void MatchEndings::open_draw_dialog() {
    if (draw_dialog_ || popup_) {
        return;
    }
    host_.set_status(text("offer_received"));
    // Taking the cells away ends the own turn; a declined offer gives it back.
    turn_before_offer_ = host_.match_state().is_my_turn;
    host_.set_cells_enabled(false);
    host_.refresh_turn_display();
    if (menu_) {
        menu_->hide();
        menu_->deleteLater();
    }
    // Closing the dialog declines, as its decline button does.
    screen_kit::DialogSpec spec = screen_kit::game_question(QStringLiteral("match_draw_dialog"), text("draw_text"),
                                                            text("draw_accept"), text("draw_decline"));
    spec.width = DRAW_DIALOG_WIDTH;
    QList<QPushButton *> buttons;
    draw_dialog_ = screen_kit::open_dialog(host_.ending_parent(), spec, &buttons);
    connect(buttons.at(0), &QPushButton::clicked, this, &MatchEndings::accept_draw);
    connect(buttons.at(1), &QPushButton::clicked, this, &MatchEndings::decline_draw);
}

// Ends the match as a draw at once, without waiting for the service. The opponent is told through
// the room, the pending offer is cleared by a call whose reply is not looked at, and
// draw_ending(true) reports the result.
void MatchEndings::accept_draw() {
    MatchState &state = host_.match_state();
    if (state.markers.game_over_shown) {
        return;
    }
    host_.set_status(text("draw_accepted"));
    host_.send_room_message(QJsonObject{{QStringLiteral("type"), QStringLiteral("draw_accepted")}});
    offer_clear_->post(path(QStringLiteral("draw_offer_clear")), QJsonObject{});
    state.markers.game_over_shown = true;
    host_.stop_polling();
    draw_ending(true);
}

// Undoes what open_draw_dialog took away and lets the match go on. Clearing draw_received and
// draw_dialog_shown at the end puts the offer's marks back to their state before it came.
void MatchEndings::decline_draw() {
    MatchState &state = host_.match_state();
    if (state.markers.game_over_shown) {
        return;
    }
    // Every cell takes taps again, taken ones too: the tap rules answer those.
    host_.set_cells_enabled(true);
    // The turn is given back only if the player held it when the offer arrived; otherwise it is
    // still the opponent's.
    if (turn_before_offer_) {
        state.is_my_turn = true;
    }
    host_.send_room_message(QJsonObject{{QStringLiteral("type"), QStringLiteral("draw_declined")}});
    // draw_answers goes up twice, once at the press and once when the clear call is answered, and
    // draw_clears_in_flight covers the time between. Starting from 3 and 0, the press makes them 4
    // and 1, and the reply makes them 5 and 0. A count noted before either step therefore no
    // longer matches after it.
    ++state.draw_answers;
    ++state.draw_clears_in_flight;
    offer_clear_->post(path(QStringLiteral("draw_offer_clear")), QJsonObject{}, [this](const ServiceReply &) {
        MatchState &answered = host_.match_state();
        ++answered.draw_answers;
        --answered.draw_clears_in_flight;
    });
    state.draw_received = false;
    state.markers.draw_dialog_shown = false;
    host_.set_status(text("draw_declined"));
    host_.refresh_turn_display();
}

// Endings.

void MatchEndings::start_win_ending() {
    MatchState &state = host_.match_state();
    if (popup_) {
        return;
    }
    state.markers.game_over_shown = true;
    host_.stop_polling();
    host_.set_cells_enabled(false);
    show_popup(MatchPopup::Kind::Win);
    // Only the room message depends on an open room; the report to the service is posted either
    // way.
    if (host_.room_open()) {
        host_.send_room_message(QJsonObject{{QStringLiteral("type"), QStringLiteral("win")},
                                            {QStringLiteral("winner_id"), state.current_player_id}});
    }
    verdict_ = Verdict::Report;
    win_->post(path(QStringLiteral("win")), QJsonObject{{QStringLiteral("winner_id"), state.current_player_id}},
               [this](const ServiceReply &reply) {
                   // The new record carries the balances the win paid.
                   if (reply.ok() && reply.is_object() && reply.object.value(QStringLiteral("user")).isObject()) {
                       context_.session.set_user_data(reply.object.value(QStringLiteral("user")).toObject());
                   }
                   report_answered(MatchPopup::Kind::Win, reply);
               });
}

// Shows the draw and posts it in both cases; `report` only decides whether the reply is judged.
// With false, the handler stays empty and verdict_ keeps its value, so a failed call cannot reopen
// a draw that the poll has already found.
void MatchEndings::draw_ending(bool report) {
    MatchState &state = host_.match_state();
    host_.set_cells_enabled(false);
    show_popup(MatchPopup::Kind::Draw);
    // The O player first, whichever seat this player holds.
    const bool own_o = state.my_symbol == QLatin1String("O");
    const qint64 o_player = own_o ? state.current_player_id : state.opponent_id;
    const qint64 x_player = own_o ? state.opponent_id : state.current_player_id;
    ServiceRequest::Handler handler;
    if (report) {
        verdict_ = Verdict::Report;
        handler = [this](const ServiceReply &reply) { report_answered(MatchPopup::Kind::Draw, reply); };
    }
    draw_->post(path(QStringLiteral("draw")),
                QJsonObject{{QStringLiteral("player1_id"), o_player}, {QStringLiteral("player2_id"), x_player}},
                handler);
}

// Shows an ending found by polling, where winner_id 0 stands for a draw. Once a popup is up, later
// polls change nothing here.
void MatchEndings::end_from_poll(qint64 winner_id) {
    if (popup_) {
        return;
    }
    const MatchState &state = host_.match_state();
    if (winner_id == 0) {
        draw_ending(false);
    } else {
        // The service has settled it already: a win is shown, not reported.
        show_popup(winner_id == state.current_player_id ? MatchPopup::Kind::Win : MatchPopup::Kind::Loss);
    }
}

void MatchEndings::show_crash_ending() {
    // A crash does not replace an ending that is already shown.
    if (!popup_) {
        show_popup(MatchPopup::Kind::Crash);
    }
}

// Keeps at most one current popup. The same kind again leaves the present one in place, while
// another kind replaces it, which is how the service's result takes over from the one shown first.
// Open questions are closed in either case.
void MatchEndings::show_popup(MatchPopup::Kind kind) {
    close_open_dialogs();
    if (popup_) {
        if (popup_->kind() == kind) {
            return;
        }
        popup_->hide();
        popup_->deleteLater();
    }
    host_.match_state().markers.game_over_shown = true;
    popup_ = new MatchPopup(kind, context_.translations, host_.ending_parent());
    connect(popup_, &MatchPopup::button_pressed, this, &MatchEndings::return_to_menu);
    popup_->open();
}

void MatchEndings::close_open_dialogs() {
    // An ending answers every open question: none of them runs any more.
    for (QMessageBox *dialog : {draw_dialog_.data(), quit_dialog_.data()}) {
        if (dialog) {
            // Disconnected before closing, because closing the draw dialog counts as declining.
            // show_popup sets game_over_shown only after this step, so decline_draw's own check
            // might not stop it from enabling the cells and sending a decline during an ending.
            for (QAbstractButton *button : dialog->buttons()) {
                button->disconnect(this);
            }
            dialog->close();
        }
    }
    if (menu_) {
        menu_->hide();
        menu_->deleteLater();
    }
}

// The service's verdict.

void MatchEndings::report_answered(MatchPopup::Kind shown, const ServiceReply &reply) {
    if (verdict_ != Verdict::Report) {
        return;
    }
    // Only an explicit boolean false is a refusal. An object without "success" yields an undefined
    // value, which differs from false, so such a reply counts as accepted if the call itself went
    // well.
    const bool refused = reply.is_object() && reply.object.value(QStringLiteral("success")) == QJsonValue(false);
    if (reply.ok() && !refused) {
        settle_verdict();
        return;
    }
    // Refused, or no answer at all: the record says how the match stands.
    read_record(shown);
}

void MatchEndings::read_record(MatchPopup::Kind shown) {
    // Leaving the Report state means that a further report reply is ignored while the record is
    // being read.
    verdict_ = Verdict::Record;
    MatchRecordReply::fetch(*record_, host_.match_state().game_id,
                            [this, shown](const MatchRecordReply &answer) { record_read(shown, answer.record); });
}

// Weighs the record against the popup. No record or the same ending settles things as shown, and a
// different ending replaces the popup. A match still running is resumed, unless the popup shows a
// loss. For example, a shown win with a record naming the opponent becomes a loss.
void MatchEndings::record_read(MatchPopup::Kind shown, const std::optional<MatchRecord> &record) {
    if (!record) {
        // Nothing better is known than what is on screen.
        settle_verdict();
        return;
    }
    const std::optional<MatchPopup::Kind> decided = ending_of(*record, host_.match_state().current_player_id);
    if (!decided) {
        if (shown == MatchPopup::Kind::Loss) {
            // A quit stands for this player whatever the service made of it.
            settle_verdict();
        } else {
            resume_match();
        }
        return;
    }
    if (*decided == shown) {
        settle_verdict();
        return;
    }
    // The service's result replaces ours; the player reads it and goes
    // back with its button.
    verdict_ = Verdict::None;
    // An earlier press on the button answered the replaced ending, so it is forgotten and the
    // player has to press again.
    return_wanted_ = false;
    show_popup(*decided);
    host_.set_status(text("service_result"));
    emit verdict_settled();
}

void MatchEndings::settle_verdict() {
    // Reset before the signal, so listeners find no verdict pending. The kept return starts after
    // them, and its flag is cleared first so that it is used once.
    verdict_ = Verdict::None;
    emit verdict_settled();
    if (return_wanted_) {
        return_wanted_ = false;
        begin_return();
    }
}

// Takes back an ending the service does not confirm: popup and game-over marks go first, then the
// cells, the syncing and the turn display come back.
void MatchEndings::resume_match() {
    verdict_ = Verdict::None;
    return_wanted_ = false;
    MatchState &state = host_.match_state();
    if (popup_) {
        popup_->hide();
        popup_->deleteLater();
        // Cleared by hand because deleteLater keeps the object alive for a while, and the menu,
        // the quit question and return_to_menu all test popup_ to see whether an ending is shown.
        popup_ = nullptr;
    }
    state.markers.game_over_shown = false;
    state.draw_received = false;
    state.markers.draw_dialog_shown = false;
    host_.set_cells_enabled(true);
    host_.resume_sync();
    host_.refresh_turn_display();
    host_.set_status(text("service_continues"));
    emit verdict_settled();
}

// The way back.

void MatchEndings::return_to_menu() {
    // Only an ending on screen leads back; after a match that resumed,
    // a late automatic return has nothing to do.
    if (!popup_ || returning_) {
        return;
    }
    // Going back now would skip a correction by the service, so the wish is stored and
    // settle_verdict carries it out.
    if (awaiting_verdict()) {
        return_wanted_ = true;
        return;
    }
    begin_return();
}

// Starts two strands side by side: the end call followed by the leave call, and the reading of the
// balances. finish_return runs when both are through, and returning_ keeps a second press from
// starting them again.
void MatchEndings::begin_return() {
    if (returning_) {
        return;
    }
    returning_ = true;
    host_.stop_polling();
    // Failed or not, each call leads on to the next step.
    end_->call(HttpRequest::Method::POST, path(QStringLiteral("end")), std::nullopt, [this](const ServiceReply &) {
        leave_->call(HttpRequest::Method::POST, path(QStringLiteral("leave")), std::nullopt,
                     [this](const ServiceReply &) {
                         left_ = true;
                         // Whichever strand finishes last makes the switch. If the balances are
                         // still missing here, read_balances sees left_ and goes on from there.
                         if (balances_read_) {
                             finish_return();
                         }
                     });
    });
    read_balances();
    host_.close_room();
    // The session forgets the game at once, but the match state keeps its game_id, because the
    // leave path is built only after the end call has been answered.
    context_.session.set_session_meta(QStringLiteral("current_game_id"), 0);
    context_.session.set_session_meta(QStringLiteral("in_game"), false);
}

void MatchEndings::read_balances() {
    // The stake screen shows the session's balances, and only a win
    // reported from here brings new ones: whatever the ending, the
    // service's balances are read on the way back, beside its calls.
    UserProfile::fetch(*profile_, [this](const UserProfile &profile) {
        if (profile.ok) {
            context_.session.update_balances(profile.balances.played, profile.balances.real);
        }
        // Set even when the profile could not be read; the session then keeps its old balances and
        // the player still gets back.
        balances_read_ = true;
        if (left_) {
            finish_return();
        }
    });
}

void MatchEndings::finish_return() {
    // With the id at 0, screen_leaving finds no game and does not send a second leave call.
    host_.match_state().game_id = 0;
    host_.stop_polling();
    TransportState &transport = host_.transport_state();
    transport.ws_connected = false;
    transport.last_known_board_state.clear();
    emit returned();
    host_.switch_screen(screen_ids::MATCH_STAKES);
}

// Covers a screen that goes away without the normal way back. The room is closed in any case, but
// the leave call needs both a game id above 0 and a session token.
void MatchEndings::screen_leaving() {
    host_.close_room();
    const qint64 game_id = host_.match_state().game_id;
    if (game_id <= 0 || context_.session.get_token().isEmpty()) {
        return;
    }
    // The screen is going: the call belongs to the session and nobody
    // waits for it.
    auto *leave = new ServiceRequest(context_.config, &context_.session, &context_.session,
                                     ServiceRequest::Policy::FireAndForget);
    leave->call(HttpRequest::Method::POST, path(QStringLiteral("leave")), std::nullopt, {});
    // Removes the request after twice the fallback timeout, given in milliseconds: a timeout of 10
    // seconds would give 20000. The request is also the timer's context, so nothing fires if it is
    // gone before then.
    QTimer::singleShot(int(ServiceRequest::FALLBACK_TIMEOUT_SECONDS * 2000), leave, &QObject::deleteLater);
}
