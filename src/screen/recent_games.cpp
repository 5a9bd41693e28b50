/*
 * Loads the player's recent games and shows them as cards, some with a button that reopens the
 * game. load_games empties the list and sends the request; its answer passes through _on_reply to
 * _show_games, which has RecentGameCard work out the wording and _make_card build the widgets. The
 * loading label also carries the message when a request could not be sent, while other failures go
 * to show_error.
 */
#include "screen/recent_games.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "screen/ball_sort_game_opener.h"
#include "screen/recent_game_card.h"
#include "widgets/global_theme.h"
#include "widgets/list_card.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString CARD_NAME = QStringLiteral("recent_game_card");

// The screen reads the same in every language (its cards word themselves).
constexpr LocalText TEXTS[] = {
    {u"title", u"🎮 RECENT GAMES", u"", u"", u""},
    {u"loading", u"Loading recent games...", u"", u"", u""},
    {u"load_failed", u"Failed to load games", u"", u"", u""},
    {u"server_error", u"Server error", u"", u"", u""},
    {u"no_games", u"No recent games found", u"", u"", u""},
    {u"refresh", u"🔄 REFRESH", u"", u"", u""},
    {u"resume", u"▶ RESUME", u"", u"", u""},
    {u"scene_failed", u"Failed to load game scene", u"", u"", u""},
};

// Other has no colour of its own, so a status the card does not know is drawn in plain white.
QColor state_color(RecentGameCard::State state) {
    switch (state) {
    case RecentGameCard::State::PendingMatch:
        return GlobalTheme::COLOR_PENDING;
    case RecentGameCard::State::InProgress:
        return GlobalTheme::COLOR_IN_PROGRESS;
    case RecentGameCard::State::Completed:
        return GlobalTheme::COLOR_WON;
    case RecentGameCard::State::Other:
        break;
    }
    return GlobalTheme::COLOR_TEXT_WHITE;
}

// None falls through to white, but _make_card does not get to use it: a card without an outcome
// has an empty result text and so no result line.
QColor outcome_color(RecentGameCard::Outcome outcome) {
    switch (outcome) {
    case RecentGameCard::Outcome::Won:
        return GlobalTheme::COLOR_WON;
    case RecentGameCard::Outcome::Lost:
        return GlobalTheme::COLOR_LOST;
    case RecentGameCard::Outcome::Draw:
        return GlobalTheme::COLOR_DRAW;
    case RecentGameCard::Outcome::None:
        break;
    }
    return GlobalTheme::COLOR_TEXT_WHITE;
}

// Every card text carries what the service sent (names, ids, states), so
// none of it may be read as markup: the card's lines are plain text.
QLabel *card_label(const QString &name, const QString &text, const QColor &color, int pixel_size, bool bold,
                   QWidget *parent) {
    return ListCard::line_label(name, text, color, pixel_size, bold, parent);
}
}  // namespace

// The order matters: load_games writes to the label and list that _build creates and sends through
// games_, so both have to exist before it runs.
RecentGames::RecentGames(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    games_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::NewerReplacesOlder);
    set_backdrop(Backdrop::Violet);
    _build();
    load_games();
}

QString RecentGames::_text(const QString &key) const { return context_.translations.t(TEXTS, key); }

void RecentGames::_build() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 60, 30, 40);
    layout->setSpacing(18);

    layout->addWidget(screen_kit::screen_title(_text(QStringLiteral("title")), this));

    loading_label_ = screen_kit::text_label(QStringLiteral("loading_label"),
                                            {22, false, GlobalTheme::COLOR_CYAN, Qt::AlignCenter}, this);
    loading_label_->hide();
    layout->addWidget(loading_label_);

    list_ = new ScrollingList(QStringLiteral("game_scroll"), QStringLiteral("game_list"), QMargins(4, 4, 4, 4), 14,
                              this);
    // The stretch of 1 gives the list the height that the title, label and buttons leave over.
    layout->addWidget(list_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    refresh_button_ = screen_kit::action_button(QStringLiteral("refresh_button"), _text(QStringLiteral("refresh")), this);
    back_button_ = make_back_button(screen_ids::HOME);
    buttons->addWidget(refresh_button_, 1);
    buttons->addWidget(back_button_, 1);
    // REFRESH sends once per answer: it waits for its reply (or for its
    // request failing to start). The opening load does not hold it: a
    // refresh pressed while that is on its way replaces it.
    connect(refresh_button_, &QPushButton::clicked, this, [this] {
        refresh_button_->setEnabled(false);
        load_games();
    });
    layout->addLayout(buttons);

    enter();
}

bool RecentGames::loading() const { return games_->busy(); }

// With nobody signed in there is no user object, and the id becomes 0. RecentGameCard treats 0 as
// holding no seat, so the cards still appear but none offers to resume.
qint64 RecentGames::_player_id() const {
    const QJsonObject *user = context_.session.get_user();
    return user ? json_util::integer(user->value(QStringLiteral("id"))) : 0;
}

void RecentGames::load_games() {
    // A newer list replaces an older one that is still on its way; the old
    // reply must not land on top of it.
    loading_label_->setText(_text(QStringLiteral("loading")));
    // The label may be hidden by an earlier reply or still hold a failure text, so its text is set
    // and it is shown on every load. The cards go at once, which leaves the list empty until the
    // answer is in.
    loading_label_->show();
    _clear_cards();
    games_->get(QStringLiteral("/ball-sort/recent-games"), [this](const ServiceReply &reply) {
        // Comes before the checks, so that the button works again after a failure as well as after
        // a success.
        refresh_button_->setEnabled(true);
        if (!reply.sent) {
            console::error(
                QStringLiteral("❌ Recent games request could not be sent (error %1)").arg(int(reply.start_error)));
            // The label is left visible here and takes the failure text in place of "Loading
            // recent games...". The next load overwrites it.
            loading_label_->setText(_text(QStringLiteral("load_failed")));
            return;
        }
        _on_reply(reply);
    });
}

// Judges a reply in two steps: first whether it is a good response holding a JSON object, then
// whether the service reports success in it. The label is hidden beforehand, since each path from
// here shows something else.
void RecentGames::_on_reply(const ServiceReply &reply) {
    loading_label_->hide();
    if (!reply.ok() || reply.json != ServiceReply::Json::Object) {
        show_error(_text(QStringLiteral("server_error")));
        return;
    }
    // A missing "success", or one that is not a boolean, reads as false and is reported as a
    // failed load.
    if (!reply.object.value(QStringLiteral("success")).toBool()) {
        show_error(_text(QStringLiteral("load_failed")));
        return;
    }
    // If "games" is missing or not an array, toArray gives an empty array, and the player sees the
    // "No recent games found" text.
    _show_games(reply.object.value(QStringLiteral("games")).toArray());
}

void RecentGames::_clear_cards() { list_->clear(); }

// Clears the list itself, so the cards it adds replace what is there whoever calls it. The
// player's id is read once, and all cards of one reply are judged for the same player.
void RecentGames::_show_games(const QJsonArray &games) {
    _clear_cards();
    const qint64 player_id = _player_id();
    // Counts the cards made, not the entries received: an array of two entries that are not
    // objects still ends with the empty text.
    int shown = 0;
    for (const QJsonValue &value : games) {
        if (!value.isObject()) {
            continue;  // not a game entry
        }
        const RecentGameCard card = RecentGameCard::from_entry(value.toObject(), player_id, context_.translations);
        list_->add(_make_card(card));
        ++shown;
    }
    if (shown == 0) {
        QLabel *empty = card_label(QStringLiteral("empty_label"), _text(QStringLiteral("no_games")),
                                   GlobalTheme::COLOR_TEXT_LIGHT, 24, false, list_->list());
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(CARD_MIN_HEIGHT);
        list_->add_first(empty);
    }
}

// Builds the widgets for one card. Optional lines are added only when their text is not empty, so
// a card without them takes up no blank rows.
ListCard *RecentGames::_make_card(const RecentGameCard &card) {
    auto *frame = new ListCard(CARD_NAME, list_->list());
    QVBoxLayout *layout = frame->column();

    auto *header = new QHBoxLayout;
    // The header text stretches and the state does not, which pushes the state to the right edge.
    header->addWidget(card_label(QStringLiteral("card_header"), card.header, GlobalTheme::COLOR_CARD_HEADER, 24, true, frame), 1);
    QLabel *state = card_label(QStringLiteral("card_state"), card.state_text, state_color(card.state), 22, true, frame);
    state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(state);
    layout->addLayout(header);

    frame->add_line(QStringLiteral("card_info"), card.info, GlobalTheme::COLOR_TEXT_WHITE, 20, false);
    if (!card.time_line.isEmpty()) {
        frame->add_line(QStringLiteral("card_time"), card.time_line, GlobalTheme::COLOR_MUTED, 17, false);
    }
    if (!card.opponent_line.isEmpty()) {
        frame->add_line(QStringLiteral("card_opponent"), card.opponent_line, GlobalTheme::COLOR_OPPONENT, 17, false);
    }
    if (!card.result_text.isEmpty()) {
        frame->add_line(QStringLiteral("card_result"), card.result_text, outcome_color(card.outcome), 22, true);
    }
    if (card.can_resume()) {
        QPushButton *resume =
            screen_kit::action_button(QStringLiteral("resume_button"), _text(QStringLiteral("resume")), frame, 20, 54);
        // The card is captured by value: the caller's object is a local of the loop in _show_games
        // and is gone long before a click.
        connect(resume, &QPushButton::clicked, this, [this, card] { _resume(card); });
        layout->addWidget(resume, 0, Qt::AlignRight);
    }
    return frame;
}

// can_resume lets through just two states, so the flag tells them apart: true for a game in
// progress, false for one still waiting for its opponent. If the game cannot be opened, the player
// stays here and sees an error.
void RecentGames::_resume(const RecentGameCard &card) {
    const bool matched = card.state == RecentGameCard::State::InProgress;
    if (!open_ball_sort_game(context_, card.game_id, card.level, card.play_price_id, matched)) {
        show_error(_text(QStringLiteral("scene_failed")));
    }
}
