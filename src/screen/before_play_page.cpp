/*
 * Shows the stakes a player can enter a head-to-head match with, and carries the chosen one into
 * matchmaking. The constructor builds the widgets, checks the sign-in, copies the playable balance
 * and then fetches the price list once. The reply ends either in an error on the loading label or
 * in one panel per stake with a price above zero. That single copy of the balance decides which
 * play buttons are enabled and is tested again on a pick. A pick leaves its id and price in the
 * session meta before the screen changes.
 */
#include "screen/before_play_page.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "core/game_format.h"
#include "models/play_price.h"
#include "screen/match_screen_look.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr LocalText TEXTS[] = {
    {u"title", u"⚔ HEAD TO HEAD", u"⚔ FACE À FACE", u"⚔ YOUN KONT YOUN", u"⚔ CARA A CARA"},
    {u"entry", u"Entry:", u"Mise :", u"Antre:", u"Entrada:"},
    {u"insufficient", u"INSUFFICIENT", u"INSUFFISANT", u"PA ASE", u"INSUFICIENTE"},
    {u"loading", u"Loading stakes...", u"Chargement des mises...", u"N ap chaje miz yo...", u"Cargando apuestas..."},
    // The amounts, the failures and the unnamed stake read the same in every
    // language.
    {u"amount", u"{amount} coins", u"", u"", u""},
    {u"server_error", u"Server error", u"", u"", u""},
    {u"prices_failed", u"Failed to load play prices", u"", u"", u""},
    {u"unnamed_stake", u"Game Mode", u"", u"", u""},
    {u"insufficient_balance", u"Insufficient balance!", u"", u"", u""},
};

}  // namespace

BeforePlayPage::BeforePlayPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    prices_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    prices_->set_sends_token(false);
    error_timer_ = new QTimer(this);
    error_timer_->setSingleShot(true);
    // The timer only hides the label and leaves its text and colour alone, so whoever shows the
    // label next must set both first, as _load_prices and _show_error do.
    connect(error_timer_, &QTimer::timeout, this, [this] { loading_label_->hide(); });
    _build();
    enter();
    // Without a sign-in the page stops here: the widgets exist, but the balance stays at 0, its
    // label stays hidden and no prices are requested.
    if (!require_sign_in()) {
        return;
    }
    // This is a copy, not a live value. A balance that changes while the page is open does not
    // alter which stakes count as covered.
    playable_balance_ = context_.session.user().played_balance;
    balance_label_->setText(context_.translations.t(QStringLiteral("available_balance")) + QLatin1Char(' ') +
                            _coins(playable_balance_));
    balance_label_->show();
    _load_prices();
}

// The number is formatted first and then put into the {amount} placeholder, so the balance line
// and the stake entries read alike.
QString BeforePlayPage::_coins(double amount) const {
    return context_.translations.t(TEXTS, QStringLiteral("amount"),
                                   {{QStringLiteral("amount"), game_format::decimal_number(amount)}});
}

void BeforePlayPage::_build() {
    using screen_kit::text_label;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 40, 24, 28);
    layout->setSpacing(16);
    QLabel *title = screen_kit::screen_title(context_.translations.t(TEXTS, QStringLiteral("title")), this);
    // Narrow phones take the title on two lines rather than cut it.
    title->setWordWrap(true);
    layout->addWidget(title);

    balance_label_ = text_label(QStringLiteral("balance_label"),
                                {22, false, GlobalTheme::COLOR_TEXT_LIGHT, Qt::AlignCenter, true}, this);
    // It stays hidden until the constructor has a signed-in user's balance to put in it.
    balance_label_->hide();
    layout->addWidget(balance_label_);

    loading_label_ =
        text_label(QStringLiteral("loading_label"), {20, false, GlobalTheme::COLOR_CYAN, Qt::AlignCenter, true}, this);
    loading_label_->hide();
    layout->addWidget(loading_label_);

    stake_list_ = new ScrollingList(QStringLiteral("stake_scroll"), QStringLiteral("stake_list"),
                                    QMargins(4, 4, 4, 4), 14, this);
    // The stretch of 1 gives the list the spare height, so the title, the labels and the back
    // button keep to their own.
    layout->addWidget(stake_list_, 1);
    layout->addWidget(make_back_button(screen_ids::HOME));
}

void BeforePlayPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    match_screen_look::paint_backdrop(painter, rect());
}

void BeforePlayPage::_load_prices() {
    loading_label_->setText(context_.translations.t(TEXTS, QStringLiteral("loading")));
    screen_kit::set_text_colour(loading_label_, GlobalTheme::COLOR_CYAN);
    loading_label_->show();
    // The callback also runs when the request could not start, so list.reply.sent has to be looked
    // at before the outcome of the reply itself.
    PlayPriceList::fetch(*prices_, [this](const PlayPriceList &list) {
        if (!list.reply.sent) {
            // Nothing went out and nothing will come: the label says so and stays.
            console::error(QStringLiteral("❌ Stake list request could not be sent (error %1)")
                               .arg(int(list.reply.start_error)));
            loading_label_->setText(context_.translations.t(QStringLiteral("failed_to_load_prices")));
            return;
        }
        _on_prices_reply(list);
    });
}

// Two failures are told apart: a reply that is not ok reads as a server error, while an ok reply
// without success reads as prices that failed to load. A successful but empty list shows no
// message, just an empty list.
void BeforePlayPage::_on_prices_reply(const PlayPriceList &list) {
    // The label must be hidden before the checks, because _show_error uses the same label and
    // shows it again.
    loading_label_->hide();
    if (!list.ok) {
        _show_error(context_.translations.t(TEXTS, QStringLiteral("server_error")));
        return;
    }
    if (!list.success) {
        _show_error(context_.translations.t(TEXTS, QStringLiteral("prices_failed")));
        return;
    }
    _show_stakes(list.prices);
}

void BeforePlayPage::_show_stakes(const QList<PlayPrice> &stakes) {
    using screen_kit::text_label;
    // Clearing first makes a second call replace the panels rather than add to them.
    stake_list_->clear();
    for (const PlayPrice &stake : stakes) {
        const double price = stake.price;
        if (price <= 0.0) {
            continue;  // a free stake is no head-to-head stake
        }
        const qint64 id = stake.id;
        QString name = stake.name;
        if (name.isEmpty()) {
            name = context_.translations.t(TEXTS, QStringLiteral("unnamed_stake"));
        }
        // The panel starts without a parent and is handed to the list at the end of the pass; a
        // stake skipped above never gets one.
        auto *panel = new QFrame;
        panel->setObjectName(QStringLiteral("stake_panel"));
        match_screen_look::apply_panel(panel);
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(6);
        column->addWidget(text_label(QStringLiteral("stake_name"),
                                     {22, true, GlobalTheme::COLOR_TEXT_WHITE, Qt::AlignLeft, true}, panel,
                                     QStringLiteral("▶ ") + name));
        column->addWidget(text_label(QStringLiteral("stake_entry"), {18, false, GlobalTheme::COLOR_GOLD, Qt::AlignLeft, true},
                                     panel,
                                     context_.translations.t(TEXTS, QStringLiteral("entry")) + QLatin1Char(' ') +
                                         _coins(price)));
        // An exact match is enough: with a balance of 10, a stake of 10 can be played, while one
        // of 10.5 gets a disabled button with the insufficient text.
        const bool covered = playable_balance_ >= price;
        QPushButton *play = screen_kit::action_button(
            QStringLiteral("play_button"),
            covered ? context_.translations.t(QStringLiteral("play_button"))
                    : context_.translations.t(TEXTS, QStringLiteral("insufficient")),
            panel, 20, 48);
        // setStyleSheet replaces the whole sheet, so the disabled rule is appended to what
        // action_button already set.
        play->setStyleSheet(play->styleSheet() + screen_kit::disabled_rule());
        play->setEnabled(covered);
        // The id and the price are captured by value because `stake` refers into a list that need
        // not exist any more when the button is clicked.
        connect(play, &QPushButton::clicked, this, [this, id, price] { _pick(id, price); });
        column->addWidget(play);
        stake_list_->add(panel);
    }
}

// Repeats the button's own test, so a stake above the balance cannot reach matchmaking even if
// this is called by another way than an enabled button. Both meta values are written before go_to,
// so they are in place when the next screen needs them.
void BeforePlayPage::_pick(qint64 id, double price) {
    if (playable_balance_ < price) {
        _show_error(context_.translations.t(TEXTS, QStringLiteral("insufficient_balance")));
        return;
    }
    context_.session.set_session_meta(QStringLiteral("selected_play_price_id"), id);
    context_.session.set_session_meta(QStringLiteral("selected_play_price_value"), price);
    go_to(screen_ids::MATCHMAKING);
}

// Borrows the loading label for ERROR_MS, which is 3 seconds. Starting a timer that already runs
// restarts it, so a second error within that time gets its full 3 seconds too.
void BeforePlayPage::_show_error(const QString &text) {
    loading_label_->setText(text);
    screen_kit::set_text_colour(loading_label_, GlobalTheme::COLOR_MATCH_ERROR);
    loading_label_->show();
    error_timer_->start(ERROR_MS);
}
