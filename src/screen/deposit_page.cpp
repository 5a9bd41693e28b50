/*
 * Draws the deposit screen and carries a deposit from the typed amount to the service's answer.
 * The constructor builds the widgets, then asks for the payment methods and the past deposits; the
 * methods reply fills deposit_methods_, from which the choice cards are drawn. Picking a card
 * stores its name in selected_method_, and the Deposit button hands that name and the raw amount
 * text to deposit_rules::decide(), whose step leads to a balance transfer, an external request or
 * one of the crypto dialogs. Replies arrive in callbacks, which show the outcome and reload the
 * history. The chosen country goes along with the methods query and the deposit requests, but not
 * with the transfer.
 */
#include "screen/deposit_page.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "platform/url_opener.h"
#include "screen/crypto_address_dialog.h"
#include "screen/crypto_hash_dialog.h"
#include "screen/crypto_payment_dialog.h"
#include "wallet/crypto_rules.h"
#include "wallet/deposit_rules.h"
#include "widgets/choice_card.h"
#include "widgets/deposit_glyphs.h"
#include "widgets/floating_signs.h"
#include "widgets/global_theme.h"
#include "widgets/list_card.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// References, not copies: binding one does not read the colour, so these names do not depend on
// the theme's statics being constructed before this file's.
const QColor &LIGHT_RED = GlobalTheme::COLOR_STATUS_RED;
const QColor &GREY = GlobalTheme::COLOR_MUTED;
const QColor &CRYPTO_GREEN = GlobalTheme::COLOR_STATUS_GREEN;

// A button in the screen's cyan glowing look.
QPushButton *cyan_button(const QString &name, const QString &caption, QWidget *parent) {
    QPushButton *button =
        screen_kit::tile_button(name, caption, GlobalTheme::COLOR_TILE, GlobalTheme::COLOR_CYAN, parent);
    screen_kit::set_font(button, 22, true);
    screen_kit::set_min_height(button, 60, true);
    return button;
}

// Escape closes the success dialog without its OK, which alone leads home.
class EscapeCloses : public QObject {
public:
    using QObject::QObject;

protected:
    // QMessageBox treats a lone button as its escape button, so letting the key through would
    // click OK and go home. Returning true stops the key here, and close() shuts the box without a
    // click. The cast to QWidget holds because the filter is only installed on a message box, in
    // _show_success().
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            static_cast<QWidget *>(watched)->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Empties a layout but keeps it usable, so the same column can be filled again at once. takeAt(0)
// shifts the remaining items down and returns null when none are left, which ends the loop.
void clear_layout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Later, for the picker may be the sender of what clears it; gone
        // from view now, so nothing old lies under what replaces it.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Destroying a layout does not destroy the widgets it arranged, so a nested row such as
        // the location line is emptied first. Without this its label and picker would stay visible
        // in the parent widget.
        if (QLayout *inner = item->layout())
            clear_layout(inner);
        // takeAt() passes ownership to the caller. For a widget this frees only the item wrapped
        // around it; for a nested layout the item is the layout itself, so it must come after the
        // recursion above.
        delete item;
    }
}

// The deposit screen's own texts read the same in every language; the
// labels and captions it shares with the other wallet screens come from
// the shared table.
constexpr LocalText TEXTS[] = {
    {u"paid", u"✅ Paiement confirmé ! {amount} coins ajoutés.", u"", u"", u""},
    {u"title", u"💰 DEPOSIT", u"", u"", u""},
    {u"amount_hint", u"Amount (coins)", u"", u"", u""},
    {u"history", u"🧾 History", u"", u"", u""},
    {u"sign_in_first", u"Please login first", u"", u"", u""},
    {u"authentication_error", u"Authentication error", u"", u"", u""},
    {u"methods_failed", u"Failed to load methods", u"", u"", u""},
    {u"processing", u"Processing...", u"", u"", u""},
    {u"success_title", u"Success", u"", u"", u""},
    {u"ok", u"OK", u"", u"", u""},
    {u"transfer_failed_to_process", u"Failed to process transfer", u"", u"", u""},
    {u"bad_response", u"Error processing response", u"", u"", u""},
    {u"transfer_failed", u"Transfer failed", u"", u"", u""},
    {u"request_failed", u"Deposit request failed", u"", u"", u""},
    {u"page_not_opened", u"The payment page could not be opened", u"", u"", u""},
    {u"request_done", u"Deposit request successful!", u"", u"", u""},
    {u"crypto_unavailable", u"Crypto deposit unavailable", u"", u"", u""},
    {u"crypto_failed", u"Crypto deposit failed", u"", u"", u""},
    {u"crypto_submitted", u"Crypto deposit submitted", u"", u"", u""},
    {u"page_opened", u"Payment page opened in browser. Complete the payment and come back to verify.", u"", u"", u""},
};

}  // namespace

// Each kind of call has its own request object, except that the balance transfer and the external
// deposit share payments_. The three crypto requests are given their own time limits; the others
// keep the default.
DepositPage::DepositPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    methods_ = new ServiceRequest(context_.config, &context_.session, this);
    history_ = new ServiceRequest(context_.config, &context_.session, this);
    payments_ = new ServiceRequest(context_.config, &context_.session, this);
    addresses_ = new ServiceRequest(context_.config, &context_.session, this);
    addresses_->set_timeout(ADDRESS_TIMEOUT_SECONDS);
    intents_ = new ServiceRequest(context_.config, &context_.session, this);
    intents_->set_timeout(INTENT_TIMEOUT_SECONDS);
    submissions_ = new ServiceRequest(context_.config, &context_.session, this);
    submissions_->set_timeout(SUBMIT_TIMEOUT_SECONDS);
    // Must come before the two loads. When nobody is signed in, load_deposit_methods() writes its
    // note straight away, without waiting for a reply, and needs the methods column and the
    // scrolling list to exist.
    _build();
    load_deposit_methods();
    load_deposit_history();
    enter(0.5);
}

QString DepositPage::_text(const QString &key) const { return context_.translations.t(TEXTS, key); }

QString DepositPage::_t(const QString &key, const QString &english) const {
    return context_.translations.t(key, english);
}

void DepositPage::_build() {
    decoration_ = new FloatingSigns(this);
    decoration_->setObjectName(QStringLiteral("deposit_decoration"));
    decoration_->set_backdrop(FloatingSigns::Backdrop::Diagonal, deposit_glyphs::BACKDROP_FROM,
                              deposit_glyphs::BACKDROP_TO);
    // A local generator seeded from the global one, so the signs are not laid out from a fixed
    // seed.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    decoration_->set_sprites(deposit_glyphs::make(deposit_glyphs::COUNT, random));
    // The decoration is a plain child outside the layout and shares the page with the controls; at
    // the bottom of the stacking order it is painted behind them.
    decoration_->lower();

    auto *layout = new QVBoxLayout(this);
    screen_kit::set_margins(layout, {18, 24, 18, 18}, 12);
    layout->addWidget(screen_kit::screen_title(_text(QStringLiteral("title")), this));

    amount_field_ = screen_kit::themed_field(QStringLiteral("amount_field"), this);
    amount_field_->setPlaceholderText(_text(QStringLiteral("amount_hint")));
    // Only a hint to on-screen keyboards: it does not reject other characters. The text is
    // therefore passed on unparsed and judged by deposit_rules::decide() when the button is
    // pressed.
    amount_field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    screen_kit::set_min_height(amount_field_, 54, true);
    screen_kit::set_font(amount_field_, 22);
    layout->addWidget(amount_field_);

    scroll_ = new ScrollingList(QStringLiteral("deposit_scroll"), QStringLiteral("deposit_column"), QMargins(2, 2, 6, 2),
                                10, this);
    // The methods and the history each get a widget and column of their own within the scrolling
    // list, so either can be emptied and refilled without disturbing the other or the heading
    // between them.
    methods_area_ = new QWidget(scroll_->list());
    methods_area_->setObjectName(QStringLiteral("methods_area"));
    methods_column_ = new QVBoxLayout(methods_area_);
    screen_kit::set_margins(methods_column_, {}, 10);
    scroll_->add(methods_area_);
    scroll_->add(screen_kit::text_label(QStringLiteral("history_title"),
                                        {20, true, GlobalTheme::COLOR_TITLE_GOLD, {}, true}, scroll_->list(),
                                        _text(QStringLiteral("history"))));
    history_box_ = new QWidget(scroll_->list());
    history_box_->setObjectName(QStringLiteral("history_list"));
    history_column_ = new QVBoxLayout(history_box_);
    screen_kit::set_margins(history_column_, {}, 8);
    scroll_->add(history_box_);
    // The stretch gives the list the spare height, while the amount field above and the buttons
    // below stay outside it and do not scroll away.
    layout->addWidget(scroll_, 1);

    auto *buttons = new QHBoxLayout;
    screen_kit::set_margins(buttons, {}, 12);
    deposit_button_ = cyan_button(QStringLiteral("deposit_button"), _t(QStringLiteral("deposit_button"), QStringLiteral("Deposit")), this);
    back_button_ = cyan_button(QStringLiteral("back_button"), _t(QStringLiteral("back"), QStringLiteral("BACK")), this);
    connect(deposit_button_, &QPushButton::clicked, this, &DepositPage::_on_deposit_pressed);
    connect(back_button_, &QPushButton::clicked, this, [this] { go_to(screen_ids::HOME); });
    buttons->addWidget(deposit_button_, 1);
    buttons->addWidget(back_button_, 1);
    layout->addLayout(buttons);
}

// Replaces the whole methods area, country picker included, with one line of text. The cards go
// with it, so choices_ is dropped too, and _clear_choice() takes the null to mean that there is
// nothing to uncheck.
void DepositPage::_set_methods_note(const QString &text, const QColor &colour) {
    clear_layout(methods_column_);
    choices_ = nullptr;
    methods_column_->addWidget(screen_kit::text_label(QStringLiteral("methods_note"), {18, false, colour, {}, true},
                                                      methods_area_, text));
    scroll_->settle();
}

// Runs when the page is made and again after each change of country. Both session checks come
// before the request, so without a user or a token nothing is sent and the reason takes the place
// of the cards.
void DepositPage::load_deposit_methods() {
    if (!context_.session.is_user_logged_in()) {
        _set_methods_note(_text(QStringLiteral("sign_in_first")), LIGHT_RED);
        return;
    }
    if (context_.session.get_token().isEmpty()) {
        _set_methods_note(_text(QStringLiteral("authentication_error")), LIGHT_RED);
        return;
    }
    _set_methods_note(_t(QStringLiteral("loading_payment_methods"), QStringLiteral("Loading payment methods...")),
                      GlobalTheme::COLOR_STATUS_LIGHT_BLUE);
    // The path is built from selected_country_ at this moment, so a new country has to be stored
    // before this method is called.
    methods_->get(deposit_rules::methods_path(selected_country_), [this](const ServiceReply &reply) {
        if (!reply.sent) {
            _set_methods_note(_text(QStringLiteral("methods_failed")), LIGHT_RED);
            return;
        }
        _on_methods(reply);
    });
}

void DepositPage::_on_methods(const ServiceReply &reply) {
    // Read whatever the status: a 500 that says success is used.
    if (!reply.is_object()) {
        // Parsed a second time only to find a reason for the log. A body cut off after an opening
        // brace gives the parser's own error text, while a body of [] parses without error and is
        // logged as "not a JSON object".
        QJsonParseError error{};
        QJsonDocument::fromJson(reply.body, &error);
        const QString reason = error.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object")
                                                                       : error.errorString();
        console::error(QStringLiteral("Error parsing deposit methods JSON: ") + reason);
        return;
    }
    if (!reply.says_success()) {
        console::error(QStringLiteral("Failed to load deposit methods: ") +
                       (reply.message.isEmpty() ? QStringLiteral("Unknown error") : reply.message));
        return;
    }
    // Reached only once the reply is known to be good, so a failed one leaves the earlier list
    // alone. Entries that are not objects are skipped, and a missing "methods" value reads as an
    // empty array, which display_methods() shows as no external methods.
    deposit_methods_.clear();
    for (const QJsonValue &value : reply.object.value(QStringLiteral("methods")).toArray())
        if (value.isObject())
            deposit_methods_.append(DepositMethod::from_json(value.toObject()));
    const QJsonValue country = reply.object.value(QStringLiteral("country"));
    // An absent country and an explicit null both become a null string, rather than being put
    // through the text conversion.
    detected_country_ = country.isUndefined() || country.isNull() ? QString() : json_util::text(country);
    display_methods();
}

// Rebuilds the area from deposit_methods_, the chosen country and the session's balance, without
// asking the service. It runs after a methods reply and after a transfer, when the balance shown
// on the first card has changed.
void DepositPage::display_methods() {
    clear_layout(methods_column_);
    choices_ = new QButtonGroup(methods_area_);
    choices_->setExclusive(true);
    // The new cards all start unchecked, so the remembered name must go as well; otherwise the
    // Deposit button would act on a choice that no card shows.
    selected_method_.clear();

    auto *location = new QHBoxLayout;
    screen_kit::set_margins(location, {}, 8);
    location->addWidget(screen_kit::text_label(QStringLiteral("location_label"),
                                               {18, true, GlobalTheme::COLOR_TEXT_WHITE, {}, false}, methods_area_,
                                               deposit_rules::location_text(detected_country_)));
    auto *picker = new QComboBox(methods_area_);
    picker->setObjectName(QStringLiteral("country_picker"));
    screen_kit::set_font(picker, 18);
    screen_kit::set_min_height(picker, 48, true);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QList<deposit_rules::CountryChoice> &countries = deposit_rules::country_choices();
    for (const deposit_rules::CountryChoice &choice : countries)
        picker->addItem(choice.label, choice.code);
    // Items are added in the order of country_choices(), so a row number is also an index into
    // that list, which _choose_country() relies on. If no code matches, the box stays on its first
    // item.
    for (int i = 0; i < countries.size(); ++i)
        if (countries[i].code == selected_country_)
            picker->setCurrentIndex(i);
    // activated is emitted for the user's picks, not for setCurrentIndex(). A signal that also
    // followed program changes could start a reload from within a redraw, and that reload would
    // redraw again.
    connect(picker, &QComboBox::activated, this, &DepositPage::_choose_country);
    location->addWidget(picker, 1);
    methods_column_->addLayout(location);

    const QString coins = _t(QStringLiteral("coins"), QStringLiteral("coins"));
    auto *transfer = new ChoiceCard(
        QStringLiteral("transfer_choice"),
        QStringLiteral("  💰 ") + _t(QStringLiteral("withdraw_button_text"), QStringLiteral("Withdraw Balance")),
        QStringLiteral("  ") + _t(QStringLiteral("available"), QStringLiteral("Available:")) + QLatin1Char(' ') +
            deposit_rules::plain_number(_real_balance()) + QLatin1Char(' ') + coins,
        GlobalTheme::COLOR_GOLD, methods_area_);
    // The transfer card joins the same exclusive group as the method cards, so checking any one of
    // them unchecks the one before.
    choices_->addButton(transfer);
    // toggled is also emitted by the card that loses its check. Acting only on true keeps that
    // signal from putting the old name back into selected_method_.
    connect(transfer, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            _choose(deposit_rules::TRANSFER_METHOD);
    });
    methods_column_->addWidget(transfer);

    auto *line = new QFrame(methods_area_);
    line->setObjectName(QStringLiteral("methods_separator"));
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(GlobalTheme::css_color(GlobalTheme::COLOR_VIOLET_BORDER)));
    methods_column_->addWidget(line);

    // The transfer does not depend on external methods, so its card is already in place when this
    // branch ends the method early.
    if (deposit_methods_.isEmpty()) {
        methods_column_->addWidget(screen_kit::text_label(
            QStringLiteral("no_methods_label"), {17, false, GREY, {}, true}, methods_area_,
            _t(QStringLiteral("no_payment_methods"), QStringLiteral("No external payment methods available"))));
        scroll_->settle();
        return;
    }
    const QString range = _t(QStringLiteral("range"), QStringLiteral("Range:"));
    for (const DepositMethod &method : deposit_methods_) {
        // Built in steps: one long string-builder expression trips a false
        // overflow warning of the optimising compiler.
        QString title = QStringLiteral("  ");
        title += method.is_crypto() ? QStringLiteral("🪙 ") : QStringLiteral("💳 ");
        title += method.label();
        QString detail = QStringLiteral("  ");
        // If plain_number() writes the bounds as 10 and 500, the English line reads "Range: 10 -
        // 500 coins" after its two leading spaces.
        detail += range + QLatin1Char(' ') + deposit_rules::plain_number(method.minimum_deposit);
        detail += QStringLiteral(" - ") + deposit_rules::plain_number(method.maximum_deposit) + QLatin1Char(' ') + coins;
        auto *card = new ChoiceCard(QStringLiteral("method_choice"), title, detail,
                                    method.is_crypto() ? CRYPTO_GREEN : GlobalTheme::COLOR_CYAN, methods_area_);
        // The method cards share one object name, so this property is what tells one from another.
        card->setProperty("method_name", method.name);
        choices_->addButton(card);
        // Captured by value: the loop's reference points into deposit_methods_, which the next
        // good methods reply clears, whereas the card may still emit until it is deleted.
        const QString name = method.name;
        connect(card, &QAbstractButton::toggled, this, [this, name](bool on) {
            if (on)
                _choose(name);
        });
        methods_column_->addWidget(card);
    }
    scroll_->settle();
}

// For a method with a personal address, picking the card is enough: the address is requested at
// once, with no amount and no press of Deposit. The lookup may return null, as it does for the
// transfer unless the service lists a method of that name, hence the test.
void DepositPage::_choose(const QString &name) {
    selected_method_ = name;
    if (const DepositMethod *method = _method(name); method && method->personal_address)
        request_personal_address(*method);
}

void DepositPage::_choose_country(int index) {
    const QList<deposit_rules::CountryChoice> &countries = deposit_rules::country_choices();
    if (index < 0 || index >= countries.size())
        return;
    selected_country_ = countries[index].code;
    load_deposit_methods();
}

// Finds the first method with this exact name, or null. The pointer leads into deposit_methods_
// and is valid only until that list is refilled, so use it at once and copy the method if it has
// to outlive the call.
const DepositMethod *DepositPage::_method(const QString &name) const {
    for (const DepositMethod &method : deposit_methods_)
        if (method.name == name)
            return &method;
    return nullptr;
}

// Read from the session on each call rather than kept in the page, so a redraw after
// update_balances() shows the new figure. With no user, or no such value, it is 0.0.
double DepositPage::_real_balance() const {
    const QJsonObject *user = context_.session.get_user();
    return user ? json_util::real(user->value(QStringLiteral("real_balance")), 0.0) : 0.0;
}

// Forgets the chosen name even when there are no cards to uncheck, which is why the name is
// cleared before the test for null.
void DepositPage::_clear_choice() {
    selected_method_.clear();
    if (!choices_)
        return;
    // An exclusive group refuses to uncheck its checked button, so setChecked(false) would do
    // nothing with the rule in force. The toggled signals sent meanwhile carry false and are
    // ignored by the cards' handlers.
    choices_->setExclusive(false);
    for (QAbstractButton *button : choices_->buttons())
        button->setChecked(false);
    choices_->setExclusive(true);
}

// Switches the Deposit button between waiting and ready for the transfer and the external request.
// Each call with true needs a later one with false, or the button stays disabled.
void DepositPage::_set_processing(bool processing) {
    deposit_button_->setEnabled(!processing);
    deposit_button_->setText(processing ? _text(QStringLiteral("processing"))
                                        : _t(QStringLiteral("deposit_button"), QStringLiteral("Deposit")));
}

// Shows the result in a box whose OK leads home; Escape only closes it and leaves the user on this
// page.
void DepositPage::_show_success(const QString &text) {
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("success_dialog");
    spec.title = _text(QStringLiteral("success_title"));
    spec.text = text;
    spec.buttons = {{_text(QStringLiteral("ok")), QMessageBox::AcceptRole}};
    spec.default_button = 0;
    QList<QPushButton *> buttons;
    QMessageBox *box = screen_kit::open_dialog(this, spec, &buttons);
    // The filter is a child of the box, so it is destroyed together with it.
    box->installEventFilter(new EscapeCloses(box));
    // Connected after the box has been opened, so this relies on open_dialog() returning without
    // waiting for an answer. value(0) gives null instead of reading past the end if no button was
    // handed back.
    connect(buttons.value(0), &QPushButton::clicked, this, [this] { go_to(screen_ids::HOME); });
}

// decide() picks the step and the switch only carries it out. It is given a null method when the
// name is empty or belongs to the transfer. The four cases that dereference method rest on
// decide() returning them only when a method was found; keep to that when adding a step.
void DepositPage::_on_deposit_pressed() {
    const deposit_rules::Decision decision =
        deposit_rules::decide(amount_field_->text(), selected_method_, _method(selected_method_));
    const DepositMethod *method = _method(selected_method_);
    switch (decision.step) {
    case deposit_rules::Step::PersonalAddress:
        request_personal_address(*method);
        return;
    case deposit_rules::Step::EmptyAmount:
    case deposit_rules::Step::AmountNotPositive:
    case deposit_rules::Step::NoMethod:
        show_error(deposit_rules::refusal_text(decision.step, context_.translations));
        return;
    case deposit_rules::Step::Transfer:
        transfer_withdraw_to_played(decision.amount);
        return;
    case deposit_rules::Step::PaymentIntent:
        request_crypto_intent(*method, decision.amount);
        return;
    case deposit_rules::Step::TransactionHash:
        show_crypto_dialog(*method, decision.amount);
        return;
    case deposit_rules::Step::External:
        make_deposit_request(*method, decision.amount);
        return;
    }
}

void DepositPage::transfer_withdraw_to_played(double amount) {
    // Checked against the session's balance before anything is sent, so a refused amount costs no
    // request and never disables the button.
    if (const std::optional<QString> refusal = deposit_rules::transfer_refusal(amount, _real_balance(), context_.translations)) {
        show_error(*refusal);
        return;
    }
    _set_processing(true);
    payments_->post(QStringLiteral("/deposits/transfer"), QJsonObject{{QStringLiteral("amount"), amount}},
                    [this](const ServiceReply &reply) {
                        // Done before the reply is examined, so that each early return below
                        // leaves the button usable again.
                        _set_processing(false);
                        if (!reply.sent) {
                            show_error(_text(QStringLiteral("transfer_failed_to_process")));
                            return;
                        }
                        if (!reply.is_object()) {
                            show_error(_text(QStringLiteral("bad_response")));
                            return;
                        }
                        if (!reply.says_success()) {
                            show_error(reply.message.isEmpty() ? _text(QStringLiteral("transfer_failed")) : reply.message);
                            return;
                        }
                        // The new balances reach the session file too.
                        context_.session.update_balances(
                            json_util::real(reply.object.value(QStringLiteral("new_played_balance")), 0.0),
                            json_util::real(reply.object.value(QStringLiteral("new_real_balance")), 0.0),
                            GlobalSession::Keep::AlsoInFile);
                        _show_success(deposit_rules::transfer_success_text(reply.object.value(QStringLiteral("amount")), context_.translations));
                        amount_field_->clear();
                        // Has to follow update_balances(), since the transfer card reads its
                        // balance from the session while it is being drawn. The redraw also clears
                        // the chosen method.
                        display_methods();
                        load_deposit_history();
                    });
}

// Asks the service for a deposit by an external method. The reply either carries a page to pay on,
// which is opened in the browser, or just a message. The body is built before this returns, so the
// reference to the method is not needed once the reply comes.
void DepositPage::make_deposit_request(const DepositMethod &method, double amount) {
    _set_processing(true);
    payments_->post(
        QStringLiteral("/deposits/request"),
        QJsonObject{{QStringLiteral("method_name"), method.name}, {QStringLiteral("amount"), amount}, {QStringLiteral("country"), selected_country_}},
        [this](const ServiceReply &reply) {
            _set_processing(false);
            if (!reply.sent)
                return;
            if (!reply.is_object()) {
                show_error(_text(QStringLiteral("bad_response")));
                return;
            }
            if (!reply.says_success()) {
                show_error(reply.message.isEmpty() ? _text(QStringLiteral("request_failed")) : reply.message);
                return;
            }
            const QJsonValue url = reply.object.value(QStringLiteral("payment_url"));
            // Both a missing and a null address mean that there is no page to open, and the
            // deposit is then reported as requested.
            if (!url.isUndefined() && !url.isNull()) {
                console::print(QStringLiteral("Deposit reference: ") +
                               json_util::text(reply.object.value(QStringLiteral("reference_id"))));
                // Only a web address is handed to the browser; anything else
                // is not a page the player could pay on.
                if (!context_.urls.open(QUrl(json_util::text(url)))) {
                    show_error(_text(QStringLiteral("page_not_opened")));
                    return;
                }
                _show_success(_text(QStringLiteral("page_opened")));
            } else {
                _show_success(reply.message.isEmpty() ? _text(QStringLiteral("request_done")) : reply.message);
            }
            // Reached only after a success box. A refusal, or a page that would not open, has
            // returned earlier, so the amount and the chosen card are still there for another try.
            // Here the cards stay and are merely unchecked, as no balance has changed.
            amount_field_->clear();
            _clear_choice();
            load_deposit_history();
        });
}

// Called when the page is made, after an accepted deposit or transfer, and when the address or
// payment dialog closes.
void DepositPage::load_deposit_history() {
    history_->get(QStringLiteral("/deposits/list"), [this](const ServiceReply &reply) { _on_history(reply); });
}

// Unlike the methods reply, this one must have status 200. The checks all come before the old
// cards are removed, so a failed reload leaves the previous list on screen.
void DepositPage::_on_history(const ServiceReply &reply) {
    if (reply.status != 200) {
        console::error(QStringLiteral("Failed to load deposit history: ") + QString::number(reply.status));
        return;
    }
    if (!reply.is_object() || !reply.says_success())
        return;
    clear_layout(history_column_);
    const QJsonArray deposits = reply.object.value(QStringLiteral("deposits")).toArray();
    if (deposits.isEmpty()) {
        history_column_->addWidget(screen_kit::text_label(QStringLiteral("no_deposits_label"),
                                                          {18, false, GREY, Qt::AlignCenter, true}, history_box_,
                                                          _t(QStringLiteral("no_deposits"), QStringLiteral("No deposits yet"))));
        scroll_->settle();
        return;
    }
    // Cards follow the order of the reply. An entry that is not an object reads as an empty one
    // and still gets a card.
    for (const QJsonValue &value : deposits) {
        const QJsonObject deposit = value.toObject();
        const deposit_rules::HistoryLines lines = deposit_rules::history_lines(deposit);
        const deposit_rules::StatusLook look =
            deposit_rules::status_look(json_util::text(deposit.value(QStringLiteral("status"))));
        auto *card = new ListCard(QStringLiteral("deposit_card"), history_box_);
        card->set_min_height(0);
        auto *top = new QHBoxLayout;
        screen_kit::set_margins(top, {}, 6);
        QLabel *method = ListCard::line_label(QStringLiteral("method_label"), lines.method, GlobalTheme::COLOR_TEXT_WHITE,
                                              17, true, card);
        method->setWordWrap(true);
        // The stretch gives the method name the width that the amount leaves over, and with word
        // wrap a long name runs onto more lines instead of pushing the amount aside. The status
        // and date row below works the same way.
        top->addWidget(method, 1);
        top->addWidget(ListCard::line_label(QStringLiteral("amount_label"), lines.amount, GlobalTheme::COLOR_GOLD, 18,
                                            true, card));
        auto *bottom = new QHBoxLayout;
        screen_kit::set_margins(bottom, {}, 6);
        // A status look without a key has no entry to look up in the shared table, so its own
        // wording is shown as it is.
        const QString status_text = look.key.isEmpty() ? look.fallback : _t(look.key, look.fallback);
        QLabel *status = ListCard::line_label(QStringLiteral("status_label"), look.sign + status_text, look.colour, 16,
                                              true, card);
        status->setWordWrap(true);
        bottom->addWidget(status, 1);
        bottom->addWidget(ListCard::line_label(QStringLiteral("date_label"), lines.date, GlobalTheme::COLOR_TEXT_LIGHT,
                                               15, false, card));
        card->column()->addLayout(top);
        card->column()->addLayout(bottom);
        history_column_->addWidget(card);
    }
    scroll_->settle();
}

// Fetches the address to pay to and shows it in a dialog. It is reached both from picking the card
// and from the Deposit button, and no amount is sent.
void DepositPage::request_personal_address(const DepositMethod &method) {
    addresses_->get(crypto_rules::address_path(method.name, selected_country_), [this](const ServiceReply &reply) {
        if (!reply.is_object() || !reply.says_success()) {
            // The service's own message is used only when the reply is an object and the message
            // is not empty; otherwise the general text stands in. The other crypto replies follow
            // the same rule.
            show_error(reply.is_object() && !reply.message.isEmpty() ? reply.message
                                                                     : _text(QStringLiteral("crypto_unavailable")));
            return;
        }
        auto *dialog = new CryptoAddressDialog(context_, reply.object, this);
        connect(dialog, &CryptoAddressDialog::arrival_completed, this, &DepositPage::load_deposit_history);
        // The history is reloaded on closing whether or not an arrival was reported while the
        // dialog was open.
        connect(dialog, &OverlayDialog::closed, this, &DepositPage::load_deposit_history);
        dialog->open();
    });
}

void DepositPage::request_crypto_intent(const DepositMethod &method, double amount) {
    // Only this one is guarded: the deposit button waits for its answer.
    deposit_button_->setEnabled(false);
    intents_->post(
        QStringLiteral("/deposits/crypto/intent"),
        QJsonObject{{QStringLiteral("method_name"), method.name}, {QStringLiteral("amount"), amount}, {QStringLiteral("country"), selected_country_}},
        [this](const ServiceReply &reply) {
            // Comes first, so a refused intent also gives the button back. Its caption was never
            // changed, so there is none to restore.
            deposit_button_->setEnabled(true);
            if (!reply.is_object() || !reply.says_success()) {
                show_error(reply.is_object() && !reply.message.isEmpty() ? reply.message
                                                                         : _text(QStringLiteral("crypto_failed")));
                return;
            }
            auto *dialog = new CryptoPaymentDialog(context_, reply.object, this);
            // No history reload is needed in this handler: the dialog closes right after reporting
            // the payment, and the closed signal below does it. That signal also covers a dialog
            // closed before any payment.
            connect(dialog, &CryptoPaymentDialog::payment_completed, this, [this](const QJsonValue &credited) {
                _show_success(context_.translations.t(
                    TEXTS, QStringLiteral("paid"), {{QStringLiteral("amount"), deposit_rules::plain_number(credited)}}));
            });
            connect(dialog, &OverlayDialog::closed, this, &DepositPage::load_deposit_history);
            dialog->open();
        });
}

// Sends nothing by itself: the dialog collects a transaction hash, and the submission starts when
// the dialog reports one.
void DepositPage::show_crypto_dialog(const DepositMethod &method, double amount) {
    auto *dialog = new CryptoHashDialog(context_, method, amount, this);
    // The method is captured by value because the parameter refers into deposit_methods_, which
    // may be refilled before the hash is entered. The amount is likewise fixed at the moment
    // Deposit was pressed, whatever the field holds later.
    connect(dialog, &CryptoHashDialog::hash_submitted, this,
            [this, method, amount](const QString &hash) { submit_crypto_deposit(method, amount, hash); });
    dialog->open();
}

// Sends the hash with the method and amount the dialog was opened for, but with the country chosen
// at the time of submission.
void DepositPage::submit_crypto_deposit(const DepositMethod &method, double amount, const QString &hash) {
    submissions_->post(QStringLiteral("/deposits/crypto"),
                       QJsonObject{{QStringLiteral("method_name"), method.name},
                                   {QStringLiteral("amount"), amount},
                                   {QStringLiteral("tx_hash"), hash},
                                   {QStringLiteral("country"), selected_country_}},
                       [this](const ServiceReply &reply) {
                           if (!reply.is_object() || !reply.says_success()) {
                               show_error(reply.is_object() && !reply.message.isEmpty()
                                              ? reply.message
                                              : _text(QStringLiteral("crypto_failed")));
                               return;
                           }
                           _show_success(reply.message.isEmpty() ? _text(QStringLiteral("crypto_submitted"))
                                                                 : reply.message);
                           // Emptied only once the service has accepted the hash; after a refusal
                           // the amount is still in the field.
                           amount_field_->clear();
                           load_deposit_history();
                       });
}
