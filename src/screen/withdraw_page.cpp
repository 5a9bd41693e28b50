/*
 * Lets a player request a withdrawal, lists earlier ones and cancels those that still can be.
 * Replies are stored first (available_methods, user_withdrawals) and the matching widgets are then
 * rebuilt from the stored arrays. A withdrawal or cancellation that succeeds changes nothing
 * locally: it fetches the profile and the list again, and the session's user_changed signal
 * refreshes the balance line. The chosen method is kept apart from its buttons, so it outlives a
 * rebuild of them.
 */
#include "screen/withdraw_page.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "core/game_format.h"
#include "models/user_profile.h"
#include "wallet/wallet_ink.h"
#include "wallet/withdraw_check.h"
#include "wallet/withdrawal_item.h"
#include "widgets/global_theme.h"
#include "widgets/list_card.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int METHOD_HEIGHT = 50;
constexpr int METHOD_FONT = 18;
constexpr int FIELD_HEIGHT = 50;

// The withdraw screen's own texts read the same in every language; its
// labels and status words come from the shared table.
constexpr LocalText TEXTS[] = {
    {u"title", u"↓ Withdraw Balance", u"", u"", u""},
    {u"withdraw", u"💸 WITHDRAW", u"", u"", u""},
    {u"message_title", u"Withdraw", u"", u"", u""},
    {u"network_error", u"Network error", u"", u"", u""},
    {u"submitted", u"Withdrawal request submitted!\nStatus: Pending", u"", u"", u""},
    {u"request_failed", u"Failed to create withdrawal", u"", u"", u""},
    {u"list_title", u"📋 Last 10 Withdrawals", u"", u"", u""},
    {u"cancel_failed", u"Failed to cancel withdrawal", u"", u"", u""},
    {u"cancelled", u"Withdrawal cancelled!\n{amount} coins refunded", u"", u"", u""},
};
}  // namespace

// The three loads use NewerReplacesOlder, since a later answer makes an earlier one stale; the
// withdrawal itself uses OneAtATime, because each post asks for money. All of the requests get the
// page as parent.
WithdrawPage::WithdrawPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    methods_request_ = new ServiceRequest(context_.config, &context_.session, this,
                                          ServiceRequest::Policy::NewerReplacesOlder);
    withdraw_request_ =
        new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    list_request_ = new ServiceRequest(context_.config, &context_.session, this,
                                       ServiceRequest::Policy::NewerReplacesOlder);
    profile_request_ = new ServiceRequest(context_.config, &context_.session, this,
                                          ServiceRequest::Policy::NewerReplacesOlder);
    cancel_request_ = new ServiceRequest(context_.config, &context_.session, this);
    set_backdrop(Backdrop::Violet);
    // Has to run before _refill_balance, which writes into the label created here.
    _build();
    _refill_balance();
    // Passing the page as context ends the connection when the page is destroyed, so the lambda
    // cannot run on a dead page even though the session lives on.
    connect(&context_.session, &GlobalSession::user_changed, this, [this] { _refill_balance(); });
    enter();
    // The page is built and entered in either case; without a sign-in it just sends neither of the
    // two loads.
    if (!require_sign_in()) {
        return;
    }
    load_methods();
    load_user_withdrawals();
}

// Creates the fixed parts once. The title and the back button go into the outer layout, everything
// else into the scrolling column. The method buttons and the withdrawal cards are missing here:
// they are made when their replies arrive.
void WithdrawPage::_build() {
    GlobalTranslations &texts = context_.translations;
    auto *layout = new QVBoxLayout(this);
    screen_kit::set_margins(layout, {16, 24, 16, 16}, 10);

    QLabel *title = screen_kit::text_label(QStringLiteral("title"),
                                           {28, true, GlobalTheme::COLOR_TITLE_GOLD, Qt::AlignCenter, true}, this,
                                           context_.translations.t(TEXTS, QStringLiteral("title")));
    layout->addWidget(title);

    // The form and the list scroll as one, so the small phone shows all
    // of it and the back button stays in reach.
    scroll_ = new ScrollingList(QStringLiteral("withdraw_scroll"), QStringLiteral("withdraw_column"),
                                QMargins(2, 2, 2, 2), 10, this);
    // The stretch gives the scrolling part the height that the title and the back button leave
    // over.
    layout->addWidget(scroll_, 1);
    QWidget *column = scroll_->list();

    balance_label_ = screen_kit::text_label(QStringLiteral("balance_label"),
                                            {20, true, GlobalTheme::COLOR_GOLD, Qt::AlignCenter, true}, column);
    scroll_->add(balance_label_);

    // A container of its own holds the place between the balance and the amount field, so
    // _rebuild_methods can replace the buttons without touching the order of the column.
    methods_area_ = new QWidget(column);
    methods_area_->setObjectName(QStringLiteral("methods_area"));
    methods_column_ = new QVBoxLayout(methods_area_);
    screen_kit::set_margins(methods_column_, {}, 8);
    scroll_->add(methods_area_);

    amount_field_ = screen_kit::themed_field(QStringLiteral("amount_field"), column);
    amount_field_->setPlaceholderText(texts.t(QStringLiteral("enter_amount"), QStringLiteral("Enter amount")));
    // The hint only picks a fitting on-screen keyboard. It does not validate: pasted or typed text
    // can hold anything, and WithdrawCheck judges it in _on_withdraw.
    amount_field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    screen_kit::set_min_height(amount_field_, FIELD_HEIGHT, true);
    scroll_->add(amount_field_);

    phone_field_ = screen_kit::themed_field(QStringLiteral("phone_field"), column);
    phone_field_->setPlaceholderText(texts.t(QStringLiteral("phone_number"), QStringLiteral("Phone number")));
    phone_field_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    screen_kit::set_min_height(phone_field_, FIELD_HEIGHT, true);
    scroll_->add(phone_field_);

    withdraw_button_ = screen_kit::themed_button(QStringLiteral("withdraw_button"), context_.translations.t(TEXTS, QStringLiteral("withdraw")),
                                                 {22, 56, 0, true, true}, column);
    connect(withdraw_button_, &QPushButton::clicked, this, &WithdrawPage::_on_withdraw);
    scroll_->add(withdraw_button_);


    QPushButton *back = make_back_button(screen_ids::HOME);
    screen_kit::set_min_height(back, 56, true);
    layout->addWidget(back);
}

// Reads the session's record anew on each call instead of keeping a copy, so the balance line and
// the check of the form work from the same figure.
double WithdrawPage::_balance() const {
    return context_.session.user().real_balance;
}

// Joins the caption, the number and the unit with single spaces. Runs once after the build and
// again on each user_changed.
void WithdrawPage::_refill_balance() {
    GlobalTranslations &texts = context_.translations;
    balance_label_->setText(texts.t(QStringLiteral("available"), QStringLiteral("Available:")) + QLatin1Char(' ') +
                            game_format::decimal_number(_balance()) + QLatin1Char(' ') +
                            texts.t(QStringLiteral("coins"), QStringLiteral("coins")));
}

// Any failure is logged and returns early, which leaves the buttons of an earlier load in place.
// An accepted reply must have status 200 and a JSON array as its body.
void WithdrawPage::load_methods() {
    methods_request_->get(QStringLiteral("/withdraws/methods"), [this](const ServiceReply &reply) {
        if (!reply.sent) {
            console::error(QStringLiteral("Error loading withdraw methods"));
            return;
        }
        if (reply.status != 200 || reply.json != ServiceReply::Json::Array) {
            console::error(QStringLiteral("Failed to load methods: %1").arg(reply.status));
            return;
        }
        available_methods = reply.array;
        _rebuild_methods();
    });
}

void WithdrawPage::_rebuild_methods() {
    // Deleting a button also takes it out of its layout. The list must be cleared right after,
    // since it would otherwise keep dangling pointers that _paint_choice follows.
    qDeleteAll(method_buttons_);
    method_buttons_.clear();
    for (const QJsonValue &value : available_methods) {
        const QJsonObject method = value.toObject();
        const qint64 id = json_util::integer(method.value(QStringLiteral("id")));
        const QString name = json_util::text(method.value(QStringLiteral("name")));
        // The player reads display_name, while the request later sends name; the two must not be
        // swapped.
        auto *button = new QPushButton(
            screen_kit::literal_caption(QStringLiteral("📱 ") +
                                        json_util::text(method.value(QStringLiteral("display_name")))),
            methods_area_);
        button->setObjectName(QStringLiteral("method_button"));
        // The id travels with the button so that _paint_choice can compare it with the selection
        // without looking into the JSON again.
        button->setProperty("method_id", id);
        screen_kit::set_font(button, METHOD_FONT, true);
        screen_kit::set_min_height(button, METHOD_HEIGHT, true);
        button->setCursor(Qt::PointingHandCursor);
        // Copies the id and the name, because both are locals of this loop pass and the click
        // comes much later.
        connect(button, &QPushButton::clicked, this, [this, id, name] { _choose(id, name); });
        methods_column_->addWidget(button);
        method_buttons_.append(button);
    }
    scroll_->settle();
    // New buttons have no fill until this call, which also marks the earlier choice again if its
    // id is still among them.
    _paint_choice();
}

// The id drives the highlight and the form check, the name goes into the request body. They
// describe one method and must change together.
void WithdrawPage::_choose(qint64 id, const QString &name) {
    selected_method = id;
    selected_method_name = name;
    _paint_choice();
}

// Repaints all buttons from selected_method. With ids 1 and 2 and a selection of 2, the first gets
// the normal colour and the second the chosen one. An empty selection matches no button, so the
// same call also clears the highlight.
void WithdrawPage::_paint_choice() {
    for (QPushButton *button : method_buttons_) {
        const bool chosen = selected_method && button->property("method_id").toLongLong() == *selected_method;
        button->setProperty("chosen", chosen);
        screen_kit::apply_filled_look(button, chosen ? GlobalTheme::COLOR_METHOD_CHOSEN : GlobalTheme::COLOR_METHOD, 10);
    }
}

// Expects text that is already translated; the title is the same for errors and for success.
void WithdrawPage::_show_message(const QString &text) {
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("withdraw_message");
    spec.title = context_.translations.t(TEXTS, QStringLiteral("message_title"));
    spec.text = text;
    screen_kit::open_dialog(this, spec);
}

// Gathers the form with the balance of this moment and has it checked before anything is sent. If
// the check fails, its message is shown and the fields stay as typed.
void WithdrawPage::_on_withdraw() {
    WithdrawCheck::Form form;
    form.selected_method = selected_method;
    form.amount_text = amount_field_->text();
    form.phone_text = phone_field_->text();
    form.balance = _balance();
    const WithdrawCheck check = WithdrawCheck::of(form, context_.translations);
    if (!check.ok()) {
        _show_message(check.message);
        return;
    }
    // Amount and phone come from the check's result, not from the raw text of the fields.
    const QJsonObject body{{QStringLiteral("method_name"), selected_method_name},
                           {QStringLiteral("amount"), check.amount},
                           {QStringLiteral("phone_number"), check.phone}};
    // Blocks a second tap while the request is under way. The callback enables the button again
    // before it looks at the reply, so each of its branches leaves the form usable.
    withdraw_button_->setEnabled(false);
    withdraw_request_->post(QStringLiteral("/withdraws/request"), body, [this](const ServiceReply &reply) {
        withdraw_button_->setEnabled(true);
        if (!reply.sent) {
            console::error(QStringLiteral("❌ Withdrawal request could not be sent (error %1)")
                               .arg(int(reply.start_error)));
            _show_message(context_.translations.t(TEXTS, QStringLiteral("network_error")));
            return;
        }
        _on_withdraw_reply(reply);
    });
}

// Handles replies to a request that was sent; the caller has dealt with the others. Success
// empties the form and reloads what the withdrawal changed on the server.
void WithdrawPage::_on_withdraw_reply(const ServiceReply &reply) {
    if (reply.status == 200) {
        if (!reply.says_success()) {
            return;
        }
        _show_message(context_.translations.t(TEXTS, QStringLiteral("submitted")));
        amount_field_->clear();
        phone_field_->clear();
        // Id and name are reset as a pair. That alone leaves the old button highlighted, hence the
        // repaint that follows.
        selected_method.reset();
        selected_method_name.clear();
        _paint_choice();
        reload_user_data();
        load_user_withdrawals();
        return;
    }
    // The body is read as an object only when it is one. The server's own error text is preferred,
    // and an empty or absent one falls back to the general message.
    const QString error = reply.is_object() ? json_util::text(reply.object.value(QStringLiteral("error"))) : QString();
    _show_message(error.isEmpty() ? context_.translations.t(TEXTS, QStringLiteral("request_failed")) : error);
}

// Called after a withdrawal or a cancellation has succeeded. If the profile cannot be fetched, the
// session keeps its old balances and the line on the screen stays as it is.
void WithdrawPage::reload_user_data() {
    UserProfile::fetch(*profile_request_, [this](const UserProfile &profile) {
        if (!profile.ok) {
            return;
        }
        // This screen reads the balances at the reply's top level, never
        // inside a "user" member. The balance line follows the record
        // (user_changed).
        const UserProfile::Balances top = UserProfile::Balances::in(profile.reply.object);
        context_.session.update_balances(top.played, top.real, GlobalSession::Keep::AlsoInFile);
    });
}

// Stores and shows the list only for status 200 with an array. After a failure the cards already
// on screen remain, and the "no withdrawals" line is not shown, so it stands only for an empty
// answer from the server.
void WithdrawPage::load_user_withdrawals() {
    list_request_->get(QStringLiteral("/withdraws/list"), [this](const ServiceReply &reply) {
        if (reply.status != 200 || reply.json != ServiceReply::Json::Array) {
            console::error(QStringLiteral("Failed to load withdrawals: %1").arg(reply.status));
            return;
        }
        user_withdrawals = reply.array;
        _rebuild_list();
    });
}

// Replaces the header and all cards. It can run while a cancellation is still waiting for its
// reply, and then deletes the very button that was tapped; _cancel guards against that.
void WithdrawPage::_rebuild_list() {
    qDeleteAll(list_widgets_);
    list_widgets_.clear();
    QWidget *column = scroll_->list();
    list_widgets_.append(screen_kit::text_label(QStringLiteral("withdrawals_header"),
                                                {20, true, GlobalTheme::COLOR_GOLD, {}, true}, column,
                                                context_.translations.t(TEXTS, QStringLiteral("list_title"))));
    // The loop below has nothing to do for an empty array, so the header and this line are then
    // the whole list.
    if (user_withdrawals.isEmpty()) {
        list_widgets_.append(screen_kit::text_label(
            QStringLiteral("no_withdrawals"), {18, false, GlobalTheme::COLOR_MUTED, Qt::AlignCenter, true}, column,
            context_.translations.t(QStringLiteral("no_withdrawals"), QStringLiteral("No withdrawals yet"))));
    }
    for (const QJsonValue &value : user_withdrawals) {
        list_widgets_.append(_make_item(WithdrawalItem::from_record(value.toObject(), context_.translations)));
    }
    // Added in the order they were collected: header first, then the empty note or the cards in
    // the server's order.
    for (QWidget *widget : list_widgets_) {
        scroll_->add(widget);
    }
    scroll_->settle();
}

// Builds one card from top to bottom: method and amount, phone, date, then status with an optional
// cancel button. The caller adds the card to the scrolling column and records it for the next
// rebuild.
QWidget *WithdrawPage::_make_item(const WithdrawalItem &item) {
    auto *card = new ListCard(QStringLiteral("withdrawal_item"), scroll_->list());
    card->set_min_height(0);
    card->set_padding({12, 10, 12, 10});
    QVBoxLayout *column = card->column();

    auto *top = new QHBoxLayout;
    screen_kit::set_margins(top, {}, 6);
    // The stretch lets the method line fill the row and keeps the amount at the right edge.
    top->addWidget(ListCard::line_label(QStringLiteral("item_method"), item.method_line, GlobalTheme::COLOR_TEXT_WHITE,
                                        16, true, card),
                   1);
    QLabel *amount = ListCard::line_label(QStringLiteral("item_amount"), item.amount_text, GlobalTheme::COLOR_GOLD, 16,
                                          true, card);
    amount->setWordWrap(false);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(amount);
    // Reaches just the labels that exist by now, those of the top row. The phone, date and status
    // labels are created later and switch wrapping off themselves.
    for (QLabel *label : card->findChildren<QLabel *>()) {
        label->setWordWrap(false);
    }
    column->addLayout(top);
    card->add_line(QStringLiteral("item_phone"), item.phone_line, GlobalTheme::COLOR_TEXT_LIGHT, 16, false)
        ->setWordWrap(false);
    card->add_line(QStringLiteral("item_date"), item.date_line, GlobalTheme::COLOR_TEXT_LIGHT, 16, false)
        ->setWordWrap(false);

    auto *bottom = new QHBoxLayout;
    screen_kit::set_margins(bottom, {}, 6);
    QLabel *status = ListCard::line_label(QStringLiteral("item_status"), item.status_text,
                                          wallet_ink::colour(item.status_ink), 16, true, card);
    status->setWordWrap(false);
    // Takes the spare width, so a cancel button sits at the right and a card without one gives the
    // status the full row.
    bottom->addWidget(status, 1);
    if (item.can_cancel) {
        auto *cancel = new QPushButton(context_.translations.t(QStringLiteral("cancel"), QStringLiteral("CANCEL")), card);
        cancel->setObjectName(QStringLiteral("cancel_button"));
        screen_kit::set_font(cancel, 16, true);
        // Taps need 44 px; the list's 30 would be missed on a phone.
        screen_kit::follow_scale(cancel, [cancel](const ScreenScale &scale) {
            cancel->setMinimumSize(scale.px(80), scale.touch_px(44));
        });
        screen_kit::apply_filled_look(cancel, GlobalTheme::COLOR_CANCEL, 8);
        // The item is a reference to a temporary that _rebuild_list creates for this one call. The
        // click handler outlives it and therefore captures a copy of the id.
        const qint64 id = item.id;
        connect(cancel, &QPushButton::clicked, this, [this, id, cancel] { _cancel(id, cancel); });
        bottom->addWidget(cancel);
    }
    column->addLayout(bottom);
    return card;
}

// Cancels one withdrawal. The button is switched off until the reply comes, so the same entry
// cannot be cancelled twice by a double tap.
void WithdrawPage::_cancel(qint64 id, QPushButton *button) {
    button->setEnabled(false);
    // The list may be rebuilt before the reply arrives, for instance when a withdrawal submitted
    // meanwhile reloads it. That deletes the button, and QPointer then reads as null where a plain
    // pointer would dangle.
    const QPointer<QPushButton> guard(button);
    // The id is part of the path and the post has no body: id 42 goes to /withdraws/cancel/42.
    cancel_request_->call(HttpRequest::Method::POST, QStringLiteral("/withdraws/cancel/%1").arg(id), std::nullopt,
                          [this, guard](const ServiceReply &reply) {
                              if (guard) {
                                  guard->setEnabled(true);
                              }
                              if (!reply.sent) {
                                  _show_message(context_.translations.t(TEXTS, QStringLiteral("network_error")));
                                  return;
                              }
                              if (reply.status == 200) {
                                  if (!reply.says_success()) {
                                      return;
                                  }
                                  // The reply's refunded_amount replaces {amount} in the text: a
                                  // value that reads as 30 gives "30 coins refunded".
                                  _show_message(context_.translations.t(
                                      TEXTS, QStringLiteral("cancelled"),
                                      {{QStringLiteral("amount"),
                                        json_util::text(reply.object.value(QStringLiteral("refunded_amount")))}}));
                                  // The refund and the new status are taken from the server, not
                                  // computed here. The old card stays on screen until the new list
                                  // arrives and _rebuild_list replaces it.
                                  reload_user_data();
                                  load_user_withdrawals();
                                  return;
                              }
                              const QString error =
                                  reply.is_object() ? json_util::text(reply.object.value(QStringLiteral("error")))
                                                    : QString();
                              // Same choice as for a refused withdrawal: the server's text if
                              // there is one, else the page's own.
                              _show_message(error.isEmpty() ? context_.translations.t(TEXTS, QStringLiteral("cancel_failed")) : error);
                          });
}
