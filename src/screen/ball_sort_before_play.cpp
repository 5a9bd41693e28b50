/*
 * Lists the stakes a player can choose and starts a game for the one confirmed. Construction sends
 * two independent requests, one for the prices and one for fresh balances; either may answer
 * first, since both paths compare prices with `playable_balance_` when they set the buttons. A
 * click leads through a confirmation dialog to the start request and, on a good reply, to the
 * game. The busy state of `start_` is the one lock against a second start, and starting_game()
 * reads it.
 */
#include "screen/ball_sort_before_play.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "models/play_price.h"
#include "models/user_profile.h"
#include "screen/ball_sort_game_opener.h"
#include "core/game_format.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString STAKE_BUTTON_NAME = QStringLiteral("stake_button");

// The stake screen reads the same in every language, but for its balance
// label and the line shown when the list cannot be asked for, which come
// from the shared table.
constexpr LocalText TEXTS[] = {
    {u"title", u"🧩 SELECT STAKE", u"", u"", u""},
    {u"amount", u"{amount} coins", u"", u"", u""},
    {u"loading", u"Loading stakes...", u"", u"", u""},
    {u"finding_match", u"Finding match...", u"", u"", u""},
    {u"confirm_title", u"Confirm", u"", u"", u""},
    {u"confirm_text", u"Play Ball Sort Puzzle with {stake} stake?\nLevel will be chosen automatically.", u"", u"", u""},
    {u"server_error", u"Server error", u"", u"", u""},
    {u"server_status", u"Server error: {status}", u"", u"", u""},
    {u"prices_failed", u"Failed to load prices", u"", u"", u""},
    {u"start_failed", u"Failed to start game", u"", u"", u""},
    {u"scene_failed", u"Failed to load game scene", u"", u"", u""},
};
}  // namespace

BallSortBeforePlay::BallSortBeforePlay(AppContext &context, QWidget *parent)
    : ScreenBase(context, SCREEN_ID, parent) {
    // Each task has a request object of its own, so loading prices or balances does not make
    // starting_game() true, which asks `start_` alone.
    prices_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    prices_->set_sends_token(false);
    start_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    profile_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    set_backdrop(Backdrop::Violet);
    _build();

    // The widgets are built before this check, so they exist even when sign-in is missing; the
    // return then leaves the balance hidden and sends no request.
    if (!require_sign_in()) {
        return;
    }
    // The session's stored balance goes in before the prices are asked for, so the buttons have
    // something to compare with even if the refresh is slow or fails.
    _show_balance();
    balance_label_->show();
    _load_prices();
    _refresh_balance();
}

QString BallSortBeforePlay::_text(const QString &key, const QHash<QString, QString> &values) const {
    return context_.translations.t(TEXTS, key, values);
}

QString BallSortBeforePlay::_coins(double amount) const {
    return _text(QStringLiteral("amount"), {{QStringLiteral("amount"), game_format::decimal_number(amount)}});
}

// Takes the balance from the session into the member the buttons are judged by, so label and
// buttons use one figure. The buttons themselves are not touched: once they exist, follow a
// changed balance with _set_stakes_enabled.
void BallSortBeforePlay::_show_balance() {
    playable_balance_ = context_.session.user().played_balance;
    balance_label_->setText(_text(QStringLiteral("available_balance")) + QLatin1Char(' ') +
                            _coins(playable_balance_));
}

void BallSortBeforePlay::_refresh_balance() {
    // The record may be older than the last game's stake or payout: the
    // service's balances decide which stakes the player can cover.
    UserProfile::fetch(*profile_, [this](const UserProfile &profile) {
        // The player may have signed out while the request was under way, so the session is
        // checked again before balances are written to it.
        if (!profile.ok || !context_.session.is_user_logged_in()) {
            return;
        }
        if (!context_.session.update_balances(profile.balances.played, profile.balances.real)) {
            return;
        }
        _show_balance();
        // While a start is in flight this passes false, so a late balance reply cannot switch the
        // buttons back on.
        _set_stakes_enabled(!starting_game());
    });
}

void BallSortBeforePlay::_build() {
    using screen_kit::text_label;
    auto *layout = new QVBoxLayout(this);
    screen_kit::set_margins(layout, {40, 60, 40, 40}, 20);

    title_ = screen_kit::screen_title(_text(QStringLiteral("title")), this);
    layout->addWidget(title_);

    balance_label_ = text_label(QStringLiteral("balance_label"),
                                {24, false, GlobalTheme::COLOR_TEXT_LIGHT, Qt::AlignCenter}, this);
    balance_label_->hide();
    layout->addWidget(balance_label_);

    loading_label_ =
        text_label(QStringLiteral("loading_label"), {22, false, GlobalTheme::COLOR_CYAN, Qt::AlignCenter, true}, this);
    loading_label_->hide();
    layout->addWidget(loading_label_);

    stake_list_ = new ScrollingList(QStringLiteral("stake_scroll"), QStringLiteral("stake_list"),
                                    QMargins(10, 10, 10, 10), 18, this);
    // The stretch of 1 gives the list the height the other widgets leave over.
    layout->addWidget(stake_list_, 1);

    back_button_ = make_back_button(screen_ids::HOME);
    layout->addWidget(back_button_);

    enter();
}

bool BallSortBeforePlay::starting_game() const { return start_->busy(); }

// The two kinds of failure show differently: a request that could not be sent leaves its message
// standing in the loading label, while a bad answer hides that label and goes through show_error.
void BallSortBeforePlay::_load_prices() {
    _show_loading(_text(QStringLiteral("loading")));
    PlayPriceList::fetch(*prices_, [this](const PlayPriceList &list) {
        if (!list.reply.sent) {
            console::error(
                QStringLiteral("❌ Stake list request could not be sent (error %1)").arg(int(list.reply.start_error)));
            _show_loading(_text(QStringLiteral("failed_to_load_prices")));
            return;
        }
        _on_prices_reply(list);
    });
}

void BallSortBeforePlay::_on_prices_reply(const PlayPriceList &list) {
    _hide_loading();
    if (!list.ok) {
        show_error(_text(QStringLiteral("server_error")));
        return;
    }
    if (list.success) {
        _show_stakes(list.prices);
    } else {
        show_error(_text(QStringLiteral("prices_failed")));
    }
}

void BallSortBeforePlay::_show_stakes(const QList<PlayPrice> &stakes) {
    // The buttons are deleted before the records are cleared, because the records hold the
    // pointers used to reach them.
    for (const StakeButton &entry : std::as_const(stake_buttons_)) {
        delete entry.button;
    }
    stake_buttons_.clear();

    const QString disabled_look = screen_kit::disabled_rule();
    for (const PlayPrice &stake : stakes) {
        const double price = stake.price;
        QPushButton *button = screen_kit::action_button(
            STAKE_BUTTON_NAME,
            stake.name + QLatin1Char('\n') + _coins(price),
            nullptr, 26, STAKE_BUTTON_MIN_HEIGHT);
        // Appended to the button's present sheet, since setStyleSheet replaces the whole text and
        // would lose the normal look.
        button->setStyleSheet(button->styleSheet() + disabled_look);
        // A price equal to the balance is still affordable: with 50 coins a stake of 50 is enabled
        // and one of 50.5 is not.
        button->setEnabled(price <= playable_balance_ && !starting_game());
        // The stake is captured by value because the click comes after this loop's reference is
        // gone.
        connect(button, &QPushButton::clicked, this, [this, stake] { _select_stake(stake); });
        stake_list_->add(button);
        stake_buttons_.append({button, price});
    }
}

void BallSortBeforePlay::_select_stake(const PlayPrice &stake) {
    if (starting_game()) {
        return;  // one game at a time: a second start would charge a second stake
    }
    const qint64 play_price_id = stake.id;
    const QString &name = stake.name;

    // An earlier confirmation is closed first, so that no question about another stake stays open
    // beside the new one.
    if (confirm_dialog_) {
        confirm_dialog_->close();
    }
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("stake_confirm_dialog");
    spec.title = _text(QStringLiteral("confirm_title"));
    spec.text = _text(QStringLiteral("confirm_text"), {{QStringLiteral("stake"), name}});
    spec.standard = QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox *box = screen_kit::open_dialog(this, spec);
    // The answer arrives through this handler after the function has returned, so the id travels
    // by value. Any button but Ok starts nothing.
    connect(box, &QMessageBox::buttonClicked, this, [this, box, play_price_id](QAbstractButton *button) {
        if (box->standardButton(button) == QMessageBox::Ok) {
            _start_game(play_price_id);
        }
    });
    confirm_dialog_ = box;
}

void BallSortBeforePlay::_start_game(qint64 play_price_id) {
    // Asked again here because time passes between the click on a stake and the Ok, and a start
    // may have begun meanwhile.
    if (starting_game()) {
        return;
    }
    _show_loading(_text(QStringLiteral("finding_match")));
    const bool sent = start_->post(
        QStringLiteral("/ball-sort/start"), QJsonObject{{QStringLiteral("play_price_id"), play_price_id}},
        [this, play_price_id](const ServiceReply &reply) {
            if (!reply.sent) {
                // Nothing went out, so no game was started and nothing was
                // paid; no answer will come, so the player must not be left
                // waiting.
                _hide_loading();
                console::error(
                    QStringLiteral("[START_GAME] Request could not be sent (error %1)").arg(int(reply.start_error)));
                show_error(_text(QStringLiteral("start_failed")));
                return;
            }
            // Passes true instead of asking starting_game(), so the result does not depend on
            // whether the request still counts as busy inside its own callback. It comes before
            // the reply is handled, so the buttons are usable again when an error is shown.
            _set_stakes_enabled(true);
            _on_start_reply(reply, play_price_id);
        });
    // Only a request that went out disables the buttons. The callback's unsent branch returns
    // without enabling them, so disabling them after a failed send would leave them off.
    if (sent) {
        _set_stakes_enabled(false);
    }
}

// Checks the reply from the outside in: status and JSON shape, the success flag, the game id, then
// the opening of the game. The loading label is hidden first so that no exit leaves it standing.
void BallSortBeforePlay::_on_start_reply(const ServiceReply &reply, qint64 play_price_id) {
    _hide_loading();
    console::print(QStringLiteral("[START_GAME] Response code: ") + QString::number(reply.status));
    console::print(QStringLiteral("[START_GAME] Body: ") + QString::fromUtf8(reply.body));

    if (reply.status != 200 || reply.json != ServiceReply::Json::Object) {
        show_error(_text(QStringLiteral("server_status"), {{QStringLiteral("status"), QString::number(reply.status)}}));
        return;
    }
    const QJsonObject *fields = &reply.object;
    if (!fields->value(QStringLiteral("success")).toBool()) {
        // The service's own message is preferred, and the general text stands in when it is empty.
        show_error(reply.message.isEmpty() ? _text(QStringLiteral("start_failed")) : reply.message);
        return;
    }

    const qint64 game_id = json_util::integer(fields->value(QStringLiteral("game_id")));
    // A missing or non-boolean `matched` counts as false, and level 1 is the fallback for the
    // level.
    const bool matched = fields->value(QStringLiteral("matched")).toBool(false);
    const int level = int(json_util::integer(fields->value(QStringLiteral("level")), 1));
    console::print(QStringLiteral("[START_GAME] Received game_id=%1, matched=%2, level=%3")
                       .arg(game_id)
                       .arg(matched ? QStringLiteral("true") : QStringLiteral("false"))
                       .arg(level));
    if (game_id <= 0) {
        // A game the service did not name cannot be played or shown.
        show_error(_text(QStringLiteral("start_failed")));
        return;
    }
    // A failure at this point has its own text, because the service has already named a game and
    // only opening it did not work.
    if (!open_ball_sort_game(context_, game_id, level, play_price_id, matched)) {
        show_error(_text(QStringLiteral("scene_failed")));
    }
}

// `on` is a permission, not the final state: with a balance of 100, true enables stakes of 50 and
// 100 but not 200, and false disables all three.
void BallSortBeforePlay::_set_stakes_enabled(bool on) {
    for (const StakeButton &entry : std::as_const(stake_buttons_)) {
        entry.button->setEnabled(on && entry.price <= playable_balance_);
    }
}

// The text stays until _hide_loading or another call replaces it, which is how an unsent price
// request keeps its message on screen.
void BallSortBeforePlay::_show_loading(const QString &text) {
    loading_label_->setText(text);
    loading_label_->show();
}

void BallSortBeforePlay::_hide_loading() { loading_label_->hide(); }
