/*
 * Builds a page with two balance lines above a scrolling list of cards and fills it from one GET
 * of /transactions/history. The constructor lays out the widgets with placeholder figures first
 * and then sends the request if a player is signed in, so the reply handler finds its labels and
 * list ready. A reply that passes the checks replaces the stored array and both balance texts,
 * then rebuilds the list. Cards are made from that array by index, some of them after the rebuild
 * has returned, so the array and the list have to change together.
 */
#include "screen/history_page.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "core/game_format.h"
#include "wallet/history_item.h"
#include "wallet/wallet_ink.h"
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
// The history's own texts read the same in every language; its labels and
// status words come from the shared table.
constexpr LocalText TEXTS[] = {
    {u"title", u"☰ Transaction History", u"", u"", u""},
    {u"unknown_amount", u" —", u"", u"", u""},
};
}  // namespace

HistoryPage::HistoryPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    history_request_ = new ServiceRequest(context_.config, &context_.session, this);
    set_backdrop(Backdrop::Violet);
    _build();
    enter();
    // Without a signed-in player nothing is sent, and the dashes set by _build stay in the balance
    // lines.
    if (!require_sign_in()) {
        return;
    }
    history_request_->get(QStringLiteral("/transactions/history"), [this](const ServiceReply &reply) {
        show_reply(reply);
    });
}

void HistoryPage::_build() {
    GlobalTranslations &texts = context_.translations;
    auto *layout = new QVBoxLayout(this);
    screen_kit::set_margins(layout, {16, 24, 16, 16}, 10);

    QLabel *title = screen_kit::text_label(QStringLiteral("title"),
                                           {28, true, GlobalTheme::COLOR_TITLE_GOLD, Qt::AlignCenter, true}, this,
                                           texts.t(TEXTS, QStringLiteral("title")));
    layout->addWidget(title);

    // Until the reply comes the lines say that the figure is not known yet.
    const QString coins = QLatin1Char(' ') + texts.t(QStringLiteral("coins"), QStringLiteral("coins"));
    // The placeholder brings its own leading space, so with the default words this line reads "🪙
    // Play: — coins". show_reply puts that space in itself before a real number.
    played_label_ = screen_kit::text_label(
        QStringLiteral("played_balance_label"), {20, true, GlobalTheme::COLOR_PLAYABLE, Qt::AlignCenter, true}, this,
        QStringLiteral("🪙 ") + texts.t(QStringLiteral("play_balance"), QStringLiteral("Play:")) +
            texts.t(TEXTS, QStringLiteral("unknown_amount")) + coins);
    real_label_ = screen_kit::text_label(
        QStringLiteral("real_balance_label"), {20, true, GlobalTheme::COLOR_WITHDRAWABLE, Qt::AlignCenter, true}, this,
        QStringLiteral("💰 ") + texts.t(QStringLiteral("withdraw_balance"), QStringLiteral("Withdraw:")) +
            texts.t(TEXTS, QStringLiteral("unknown_amount")) + coins);
    layout->addWidget(played_label_);
    layout->addWidget(real_label_);

    list_ = new ScrollingList(QStringLiteral("history_scroll"), QStringLiteral("history_list"), QMargins(2, 2, 2, 2),
                              10, this);
    // The stretch of 1 gives the list the spare height, so the balances above and the back button
    // below stay in place while the cards scroll.
    layout->addWidget(list_, 1);

    QPushButton *back = make_back_button(screen_ids::HOME);
    screen_kit::set_min_height(back, 56, true);
    layout->addWidget(back);
}

// A reply that fails either check leaves the page as it was, and the reason goes to the console
// alone. After a failed first load the dashes stay and the list is empty, without its "No
// transactions yet" line, because _rebuild_list is not reached.
void HistoryPage::show_reply(const ServiceReply &reply) {
    // The body is filled in after the status, so a "%1" inside it is not taken for a placeholder.
    console::print(QStringLiteral("📜 History response: code=%1 body=%2")
                       .arg(reply.status)
                       .arg(QString::fromUtf8(reply.body.left(200))));
    if (reply.status != 200) {
        console::error(QStringLiteral("❌ Failed to load history: %1 - %2")
                           .arg(reply.status)
                           .arg(QString::fromUtf8(reply.body.left(200))));
        return;
    }
    if (!reply.is_object() || !reply.object.contains(QStringLiteral("transactions"))) {
        console::error(QStringLiteral("❌ History JSON parse failed or missing 'transactions' key"));
        return;
    }
    // The check above asks just for the key. A value that is not an array becomes an empty one
    // here, and the list then says there are no transactions.
    transactions = reply.object.value(QStringLiteral("transactions")).toArray();
    GlobalTranslations &texts = context_.translations;
    // A reply without current_balances gives an empty object: both lookups below find nothing, and
    // json_util::real settles which figure is shown.
    const QJsonObject balances = reply.object.value(QStringLiteral("current_balances")).toObject();
    const QString coins = QLatin1Char(' ') + texts.t(QStringLiteral("coins"), QStringLiteral("coins"));
    played_label_->setText(
        QStringLiteral("🪙 ") + texts.t(QStringLiteral("play_balance"), QStringLiteral("Play:")) + QLatin1Char(' ') +
        game_format::decimal_number(json_util::real(balances.value(QStringLiteral("played_balance")))) + coins);
    real_label_->setText(
        QStringLiteral("💰 ") + texts.t(QStringLiteral("withdraw_balance"), QStringLiteral("Withdraw:")) +
        QLatin1Char(' ') + game_format::decimal_number(json_util::real(balances.value(QStringLiteral("real_balance")))) +
        coins);
    _rebuild_list();
}

void HistoryPage::_rebuild_list() {
    // Cleared before anything is added, so a second reply does not put its cards under the old
    // ones.
    list_->clear();
    if (transactions.isEmpty()) {
        list_->add(screen_kit::text_label(
            QStringLiteral("no_transactions"), {18, false, GlobalTheme::COLOR_MUTED, Qt::AlignCenter, true},
            list_->list(),
            context_.translations.t(QStringLiteral("no_transactions"), QStringLiteral("No transactions yet"))));
        return;
    }
    // A long history shows its first cards at once and makes the rest on
    // the next turns.
    list_->fill(int(transactions.size()), [this](int index) {
        return _make_item(HistoryItem::from_record(transactions.at(index).toObject(), context_.translations));
    });
}

// Lays out one record as icon and amount, then the description, then date and status. Colours
// follow the item's tone and inks through wallet_ink; nothing is worked out here from the amount
// or the status word.
QWidget *HistoryPage::_make_item(const HistoryItem &item) {
    auto *card = new ListCard(QStringLiteral("history_item"), {wallet_ink::background(item.tone), {}, 2}, list_->list());
    card->set_min_height(0);
    card->set_padding({12, 10, 12, 10});
    QVBoxLayout *column = card->column();

    auto *top = new QHBoxLayout;
    screen_kit::set_margins(top, {}, 8);
    // An item without an icon gets no label for it, and the stretch below still pushes the amount
    // to the right edge.
    if (!item.icon.isEmpty()) {
        QLabel *icon = ListCard::line_label(QStringLiteral("item_icon"), item.icon, GlobalTheme::COLOR_TEXT_WHITE, 18,
                                            true, card);
        icon->setWordWrap(false);
        top->addWidget(icon);
    }
    top->addStretch(1);
    QLabel *amount = ListCard::line_label(QStringLiteral("item_amount"), item.amount_text,
                                          wallet_ink::colour(item.amount_ink), 17, true, card);
    amount->setWordWrap(false);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(amount);
    column->addLayout(top);
    // The service's own words take the card's whole width.
    card->add_line(QStringLiteral("item_description"), item.description, GlobalTheme::COLOR_TEXT_WHITE, 16, false);

    auto *bottom = new QHBoxLayout;
    screen_kit::set_margins(bottom, {}, 6);
    QLabel *date = ListCard::line_label(QStringLiteral("item_date"), QStringLiteral("📅 ") + item.date,
                                        GlobalTheme::COLOR_TEXT_LIGHT, 15, false, card);
    date->setWordWrap(false);
    // The date takes the spare width, which moves the status, when there is one, to the right edge
    // under the amount.
    bottom->addWidget(date, 1);
    if (!item.status_text.isEmpty()) {
        QLabel *status = ListCard::line_label(QStringLiteral("item_status"), item.status_text,
                                              wallet_ink::colour(item.status_ink), 15, true, card);
        status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        status->setWordWrap(false);
        bottom->addWidget(status);
    }
    column->addLayout(bottom);
    return card;
}
