#include "screen/ball_sort_before_play.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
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
}  // namespace

BallSortBeforePlay::BallSortBeforePlay(AppContext &context, QWidget *parent)
    : ScreenBase(context, SCREEN_ID, parent) {
    prices_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    prices_->set_sends_token(false);
    start_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    profile_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    set_backdrop(Backdrop::Violet);
    _build();

    if (!require_sign_in()) {
        return;
    }
    _show_balance();
    balance_label_->show();
    _load_prices();
    _refresh_balance();
}

void BallSortBeforePlay::_show_balance() {
    playable_balance_ = context_.session.user().played_balance;
    balance_label_->setText(context_.translations.t(QStringLiteral("available_balance")) + QLatin1Char(' ') +
                            game_format::decimal_number(playable_balance_) + QStringLiteral(" coins"));
}

void BallSortBeforePlay::_refresh_balance() {
    // The record may be older than the last game's stake or payout: the
    // service's balances decide which stakes the player can cover.
    UserProfile::fetch(*profile_, [this](const UserProfile &profile) {
        if (!profile.ok || !context_.session.is_user_logged_in()) {
            return;
        }
        if (!context_.session.update_balances(profile.balances.played, profile.balances.real)) {
            return;
        }
        _show_balance();
        _set_stakes_enabled(!starting_game());
    });
}

void BallSortBeforePlay::_build() {
    using screen_kit::text_label;
    auto *layout = new QVBoxLayout(this);
    screen_kit::set_margins(layout, {40, 60, 40, 40}, 20);

    title_ = screen_kit::screen_title(QStringLiteral("🧩 SELECT STAKE"), this);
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
    layout->addWidget(stake_list_, 1);

    back_button_ = make_back_button(screen_ids::HOME);
    layout->addWidget(back_button_);

    enter();
}

bool BallSortBeforePlay::starting_game() const { return start_->busy(); }

void BallSortBeforePlay::_load_prices() {
    _show_loading(QStringLiteral("Loading stakes..."));
    PlayPriceList::fetch(*prices_, [this](const PlayPriceList &list) {
        if (!list.reply.sent) {
            console::error(
                QStringLiteral("❌ Stake list request could not be sent (error %1)").arg(int(list.reply.start_error)));
            _show_loading(context_.translations.t(QStringLiteral("failed_to_load_prices")));
            return;
        }
        _on_prices_reply(list);
    });
}

void BallSortBeforePlay::_on_prices_reply(const PlayPriceList &list) {
    _hide_loading();
    if (!list.ok) {
        show_error(QStringLiteral("Server error"));
        return;
    }
    if (list.success) {
        _show_stakes(list.prices);
    } else {
        show_error(QStringLiteral("Failed to load prices"));
    }
}

void BallSortBeforePlay::_show_stakes(const QList<PlayPrice> &stakes) {
    for (const StakeButton &entry : std::as_const(stake_buttons_)) {
        delete entry.button;
    }
    stake_buttons_.clear();

    const QString disabled_look = screen_kit::disabled_rule();
    for (const PlayPrice &stake : stakes) {
        const double price = stake.price;
        QPushButton *button = screen_kit::action_button(
            STAKE_BUTTON_NAME,
            stake.name + QLatin1Char('\n') + game_format::decimal_number(price) + QStringLiteral(" coins"),
            nullptr, 26, STAKE_BUTTON_MIN_HEIGHT);
        button->setStyleSheet(button->styleSheet() + disabled_look);
        button->setEnabled(price <= playable_balance_ && !starting_game());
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

    if (confirm_dialog_) {
        confirm_dialog_->close();
    }
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("stake_confirm_dialog");
    spec.title = QStringLiteral("Confirm");
    spec.text = QStringLiteral("Play Ball Sort Puzzle with %1 stake?\nLevel will be chosen automatically.").arg(name);
    spec.standard = QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox *box = screen_kit::open_dialog(this, spec);
    connect(box, &QMessageBox::buttonClicked, this, [this, box, play_price_id](QAbstractButton *button) {
        if (box->standardButton(button) == QMessageBox::Ok) {
            _start_game(play_price_id);
        }
    });
    confirm_dialog_ = box;
}

void BallSortBeforePlay::_start_game(qint64 play_price_id) {
    if (starting_game()) {
        return;
    }
    _show_loading(QStringLiteral("Finding match..."));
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
                show_error(QStringLiteral("Failed to start game"));
                return;
            }
            _set_stakes_enabled(true);
            _on_start_reply(reply, play_price_id);
        });
    if (sent) {
        _set_stakes_enabled(false);
    }
}

void BallSortBeforePlay::_on_start_reply(const ServiceReply &reply, qint64 play_price_id) {
    _hide_loading();
    console::print(QStringLiteral("[START_GAME] Response code: ") + QString::number(reply.status));
    console::print(QStringLiteral("[START_GAME] Body: ") + QString::fromUtf8(reply.body));

    if (reply.status != 200 || reply.json != ServiceReply::Json::Object) {
        show_error(QStringLiteral("Server error: ") + QString::number(reply.status));
        return;
    }
    const QJsonObject *fields = &reply.object;
    if (!fields->value(QStringLiteral("success")).toBool()) {
        show_error(reply.message.isEmpty() ? QStringLiteral("Failed to start game") : reply.message);
        return;
    }

    const qint64 game_id = json_util::integer(fields->value(QStringLiteral("game_id")));
    const bool matched = fields->value(QStringLiteral("matched")).toBool(false);
    const int level = int(json_util::integer(fields->value(QStringLiteral("level")), 1));
    console::print(QStringLiteral("[START_GAME] Received game_id=%1, matched=%2, level=%3")
                       .arg(game_id)
                       .arg(matched ? QStringLiteral("true") : QStringLiteral("false"))
                       .arg(level));
    if (game_id <= 0) {
        // A game the service did not name cannot be played or shown.
        show_error(QStringLiteral("Failed to start game"));
        return;
    }
    if (!open_ball_sort_game(context_, game_id, level, play_price_id, matched)) {
        show_error(QStringLiteral("Failed to load game scene"));
    }
}

void BallSortBeforePlay::_set_stakes_enabled(bool on) {
    for (const StakeButton &entry : std::as_const(stake_buttons_)) {
        entry.button->setEnabled(on && entry.price <= playable_balance_);
    }
}

void BallSortBeforePlay::_show_loading(const QString &text) {
    loading_label_->setText(text);
    loading_label_->show();
}

void BallSortBeforePlay::_hide_loading() { loading_label_->hide(); }
