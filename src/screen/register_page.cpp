/*
 * Shows the registration form, sends it and acts on the answer. _build creates the widgets without
 * their texts; the constructor then fills the picker, and _apply_texts words everything. A press
 * runs the checks of register_form, posts the body and leads through _on_reply to an error line or
 * to the home screen, with sending_ held from the post until the reply. Beside this, each text
 * field has a hint that moves from inside the field to a label above it when it does not fit,
 * judged again on every resize.
 */
#include "screen/register_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "screen/register_form.h"
#include "widgets/floating_signs.h"
#include "widgets/global_theme.h"
#include "widgets/glow_panel.h"
#include "widgets/screen_kit.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

using screen_kit::pixel_font;
using screen_kit::set_text_colour;

constexpr int SIGN_COUNT = 15;
constexpr int FIELD_PX = 17;
constexpr int HINT_PX = 14;
constexpr int FIELD_HEIGHT = 48;
constexpr int TITLE_PULSE_MS = 2400;

const QColor TITLE_DIM = GlobalTheme::COLOR_REGISTER_TITLE_DIM;
const QColor TITLE_BRIGHT = GlobalTheme::COLOR_REGISTER_TITLE_BRIGHT;

constexpr LocalText TEXTS[] = {
    // Fixed in English, like the checks' messages.
    {u"send_failed", u"Failed to send request", u"", u"", u""},
};

// Created without a text; _apply_texts supplies it in the player's language.
QLabel *field_label(const QString &name, QWidget *parent) {
    return screen_kit::text_label(name, {FIELD_PX, true, Qt::white, {}, true}, parent);
}

QLineEdit *form_field(const QString &name, Qt::InputMethodHints hints, QWidget *parent) {
    QLineEdit *field = screen_kit::themed_field(name, parent);
    field->setFont(pixel_font(FIELD_PX));
    field->setMinimumHeight(FIELD_HEIGHT);
    field->setInputMethodHints(hints);
    return field;
}

// The room a line edit gives its placeholder, as the style lays it out.
int placeholder_room(const QLineEdit *field) {
    // The style works out the room from this option, so it has to describe the field as it is now,
    // frame included. With contents 200 pixels wide and text margins of 10 on both sides, 200 - 20
    // - 4 leaves 176, and a hint of 177 no longer fits.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    const QRect room = field->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                           .marginsRemoved(field->textMargins());
    return room.width() - 4;
}

QString picker_sheet() {
    const QString normal = GlobalTheme::style_declarations(GlobalTheme::create_input_style(false));
    const QString lit = GlobalTheme::style_declarations(GlobalTheme::create_input_style(true));
    // All four values go into a single arg call, which replaces the markers in one pass. Chained
    // calls would search the inserted style text for markers as well.
    return QStringLiteral("QComboBox { %1 color: white; padding: 4px 12px; }"
                          " QComboBox:hover, QComboBox:on, QComboBox:focus { %2 }"
                          " QComboBox QAbstractItemView { background: %3; color: white;"
                          " selection-background-color: %4; }")
        .arg(normal, lit, GlobalTheme::css_color(GlobalTheme::COLOR_PICKER_LIST),
             GlobalTheme::css_color(GlobalTheme::COLOR_PICKER_SELECTION));
}

}  // namespace

// Later steps lean on earlier ones: the picker is filled after _build has created it, the country
// is chosen once there are entries, and the buttons are connected when the form is complete.
RegisterPage::RegisterPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    request_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    // Creating an account does not depend on a session, so the request goes out without a token.
    request_->set_sends_token(false);
    // Single-shot, so that each message is hidden once and the timer then rests until the next
    // one.
    error_hide_timer_.setSingleShot(true);
    error_hide_timer_.setInterval(ERROR_VISIBLE_MS);
    connect(&error_hide_timer_, &QTimer::timeout, this, [this] { error_label_->hide(); });

    _build();

    // The picker lists the countries in their order; the device's country
    // is chosen when it is one of them.
    for (const register_form::Country &country : register_form::countries()) {
        country_picker_->addItem(register_form::picker_text(country));
    }
    // Called directly because the signal is not connected yet, and because it would not help for
    // index 0: adding the first entry already makes that one current, so selecting it again
    // changes nothing. Without this call the prefix box would stay empty.
    _choose_country(register_form::index_for_device_country(context_.translations.device_country()));
    connect(country_picker_, &QComboBox::currentIndexChanged, this, &RegisterPage::_choose_country);

    _apply_texts();
    connect(register_button_, &QPushButton::clicked, this, &RegisterPage::_on_register_pressed);
    connect(back_button_, &QPushButton::clicked, this, [this] { go_to(screen_ids::LOGIN); });
    enter(FADE_SECONDS);
}

// Creates the widgets from back to front and from top to bottom. Labels, hints and buttons get
// their texts later, so _apply_texts must run before the page is seen.
void RegisterPage::_build() {
    // The decoration is in no layout, since the form has to lie on top of it; resizeEvent gives it
    // its size.
    decoration_ = new FloatingSigns(this);
    decoration_->set_backdrop(FloatingSigns::Backdrop::Vertical, GlobalTheme::COLOR_ACCOUNT_SKY_TOP,
                              GlobalTheme::COLOR_ACCOUNT_SKY_BOTTOM);
    QRandomGenerator random(QRandomGenerator::global()->generate());
    QList<FloatingSigns::Sprite> signs = FloatingSigns::money_signs(SIGN_COUNT, random);
    for (FloatingSigns::Sprite &sign : signs) {
        sign.flicker = 0.0;  // these only bob and sway
    }
    decoration_->set_sprites(std::move(signs));

    auto *screen_layout = new QVBoxLayout(this);
    screen_layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("register_scroll"));
    // Lets the form grow with the viewport, which is what gives the stretches in its column room
    // to work. When the form is taller than the screen, it scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    screen_layout->addWidget(scroll);

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("register_form"));
    scroll->setWidget(form);
    // After the column is in: the look makes the column transparent too.
    screen_kit::apply_scroll_area(scroll);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    // Together with the stretch of 2 at the end, this places the form above the middle: of 300
    // spare pixels, about 100 go above it and 200 below.
    column->addStretch(1);

    title_ = screen_kit::text_label(QStringLiteral("title"), {28, true, TITLE_DIM, Qt::AlignCenter, true}, form);
    subtitle_ = screen_kit::text_label(QStringLiteral("subtitle"),
                                       {17, false, GlobalTheme::COLOR_LAVENDER_SOFT, Qt::AlignCenter, true}, form);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addSpacing(6);

    // The title glows in a slow orange pulse.
    title_glow_ = new QVariantAnimation(this);
    // Start and end are the same colour, so the endless loop has no visible jump. The bright
    // colour is reached halfway, after 1200 of the 2400 ms.
    title_glow_->setStartValue(TITLE_DIM);
    title_glow_->setKeyValueAt(0.5, TITLE_BRIGHT);
    title_glow_->setEndValue(TITLE_DIM);
    title_glow_->setDuration(TITLE_PULSE_MS);
    title_glow_->setLoopCount(-1);
    // The label is the context object, so the connection ends with it and the lambda cannot run on
    // a deleted title.
    connect(title_glow_, &QVariantAnimation::valueChanged, title_,
            [this](const QVariant &value) { set_text_colour(title_, value.value<QColor>()); });
    title_glow_->start();

    auto *panel = new GlowPanel(form);
    panel->setObjectName(QStringLiteral("register_panel"));
    panel->set_colours(GlobalTheme::COLOR_REGISTER_PANEL, GlobalTheme::COLOR_REGISTER_PANEL_BORDER,
                       GlobalTheme::COLOR_REGISTER_PANEL_GLOW);
    auto *fields = new QVBoxLayout(panel);
    fields->setContentsMargins(16, 16, 16, 16);
    fields->setSpacing(6);

    country_label_ = field_label(QStringLiteral("country_label"), panel);
    country_picker_ = new QComboBox(panel);
    country_picker_->setObjectName(QStringLiteral("country_picker"));
    country_picker_->setFont(pixel_font(FIELD_PX));
    country_picker_->setMinimumHeight(FIELD_HEIGHT);
    country_picker_->setStyleSheet(picker_sheet());
    fields->addWidget(country_label_);
    fields->addWidget(country_picker_);

    phone_label_ = field_label(QStringLiteral("phone_label"), panel);
    // A label styled like an input: it looks like part of the phone row, but the prefix can be
    // changed through the picker alone.
    prefix_box_ = screen_kit::text_label(QStringLiteral("prefix_box"), {FIELD_PX, true, Qt::white, Qt::AlignCenter},
                                         panel);
    prefix_box_->setMinimumSize(72, FIELD_HEIGHT);
    prefix_box_->setStyleSheet(QStringLiteral("QLabel { %1 padding: 0 8px; }")
                                   .arg(GlobalTheme::style_declarations(GlobalTheme::create_input_style(false))));
    fields->addWidget(phone_label_);
    // Phone does not use _labelled_field because its field shares a row with the prefix box.
    // _hinted_field puts just the hint into the column and leaves the field to its caller, so the
    // order stays label, hint, row.
    phone_field_ = _hinted_field(QStringLiteral("phone_field"), Qt::ImhDialableCharactersOnly, panel, fields);
    auto *phone_row = new QHBoxLayout;
    phone_row->setSpacing(8);
    phone_row->addWidget(prefix_box_);
    phone_row->addWidget(phone_field_, 1);
    fields->addLayout(phone_row);

    email_field_ = _labelled_field(QStringLiteral("email"), Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase, panel,
                                   fields, &email_label_);
    password_field_ = _labelled_field(QStringLiteral("password"),
                                      Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                          Qt::ImhNoAutoUppercase,
                                      panel, fields, &password_label_);
    // The input hints above merely advise an on-screen keyboard; it is the echo mode that hides
    // the typed characters.
    password_field_->setEchoMode(QLineEdit::Password);
    referral_field_ = _labelled_field(QStringLiteral("referral"), Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase,
                                      panel, fields, &referral_label_);

    error_label_ = screen_kit::text_label(QStringLiteral("error_label"),
                                          {16, true, GlobalTheme::COLOR_STATUS_RED, Qt::AlignCenter, true}, panel);
    // Hidden until there is something to report, so it leaves no gap above the button.
    error_label_->hide();
    fields->addWidget(error_label_);

    fields->addSpacing(4);
    register_button_ = screen_kit::themed_button(QStringLiteral("register_button"), QString(),
                                                 {22, 52, 0, true, true}, panel);
    fields->addWidget(register_button_);
    back_button_ = screen_kit::link_button(QStringLiteral("back_button"), panel);
    back_button_->setFont(pixel_font(18));
    back_button_->setMinimumHeight(44);
    fields->addWidget(back_button_, 0, Qt::AlignHCenter);

    column->addWidget(panel);
    column->addStretch(2);
    // Keeps the decoration behind the scroll area, which is its sibling; in front, it would cover
    // the form.
    decoration_->lower();
}

// Runs after _build, since it writes to widgets created there. Hints go through _set_hint instead
// of straight into the field, so that their width is measured.
void RegisterPage::_apply_texts() {
    const GlobalTranslations &tr = context_.translations;
    title_->setText(tr.t(QStringLiteral("register_title")));
    subtitle_->setText(tr.t(QStringLiteral("register_subtitle")));
    country_label_->setText(tr.t(QStringLiteral("country")));
    phone_label_->setText(tr.t(QStringLiteral("phone")));
    _set_hint(phone_field_, QStringLiteral("📱 ") + tr.t(QStringLiteral("phone_placeholder")));
    email_label_->setText(tr.t(QStringLiteral("email")));
    _set_hint(email_field_, QStringLiteral("✉️ ") + tr.t(QStringLiteral("email_placeholder")));
    password_label_->setText(tr.t(QStringLiteral("password")));
    _set_hint(password_field_, QStringLiteral("🔒 ") + tr.t(QStringLiteral("password_placeholder")));
    referral_label_->setText(tr.t(QStringLiteral("referral")));
    _set_hint(referral_field_, tr.t(QStringLiteral("referral_placeholder")));
    // Each field is read out by its label, without the label's colon.
    const auto name_by = [](QWidget *field, const QLabel *label) {
        // Takes the name from the label's finished text: "Email:" is read out as "Email". This is
        // why the calls below come after the labels have been set.
        QString name = label->text().trimmed();
        if (name.endsWith(QLatin1Char(':'))) {
            name.chop(1);
        }
        field->setAccessibleName(name);
    };
    name_by(country_picker_, country_label_);
    name_by(phone_field_, phone_label_);
    name_by(email_field_, email_label_);
    name_by(password_field_, password_label_);
    name_by(referral_field_, referral_label_);
    register_button_->setText(tr.t(QStringLiteral("register")));
    back_button_->setText(tr.t(QStringLiteral("back_to_login")));
}

// Adds label, hint and field to the column in that order. The label is handed back through the
// pointer, which must not be null, because _apply_texts needs it later.
QLineEdit *RegisterPage::_labelled_field(const QString &key, Qt::InputMethodHints hints, QWidget *parent,
                                         QLayout *column, QLabel **label) {
    *label = field_label(key + QStringLiteral("_label"), parent);
    column->addWidget(*label);
    QLineEdit *field = _hinted_field(key + QStringLiteral("_field"), hints, parent, column);
    column->addWidget(field);
    return field;
}

// Creates a field together with its hidden hint label and records the pair in hints_, where
// _set_hint and _fit_hint look it up. The caller still has to put the returned field into a
// layout.
QLineEdit *RegisterPage::_hinted_field(const QString &name, Qt::InputMethodHints hints, QWidget *parent,
                                       QLayout *column) {
    QLabel *hint = screen_kit::text_label(name + QStringLiteral("_hint"),
                                          {HINT_PX, false, GlobalTheme::COLOR_LAVENDER_SOFT, {}, true}, parent);
    hint->hide();
    column->addWidget(hint);
    QLineEdit *field = form_field(name, hints, parent);
    // Sends the field's events through eventFilter, which is how a change of width gets the hint
    // fitted again.
    field->installEventFilter(this);
    // The text is empty until _set_hint fills it, so a resize before then shows no hint at all.
    hints_.append({field, hint, QString()});
    return field;
}

// Stores the text as well as showing it, because _fit_hint blanks the placeholder of a narrow
// field and needs the words back when the field widens. A field without an entry in hints_ is left
// alone.
void RegisterPage::_set_hint(QLineEdit *field, const QString &text) {
    for (Hint &hint : hints_) {
        if (hint.field == field) {
            hint.text = text;
            hint.label->setText(text);
            // Read out whether shown inside the field or above it.
            field->setAccessibleDescription(text);
        }
    }
    _fit_hint(field);
}

// Shows the hint in exactly one place. A hint 260 pixels wide in a field with room for 240 clears
// the placeholder and shows the label; once the room reaches 260 it goes back inside.
void RegisterPage::_fit_hint(QLineEdit *field) {
    for (const Hint &hint : hints_) {
        if (hint.field != field) {
            continue;
        }
        const bool fits = field->fontMetrics().horizontalAdvance(hint.text) <= placeholder_room(field);
        field->setPlaceholderText(fits ? hint.text : QString());
        // The test for an empty text keeps a blank label from taking up a row when the field has
        // no room at all.
        hint.label->setVisible(!fits && !hint.text.isEmpty());
    }
}

// Qt delivers the resize event after the field has its new geometry, so the width measured here is
// the current one. The event is passed on to the base class, since the field still has to handle
// it itself.
bool RegisterPage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (auto *field = qobject_cast<QLineEdit *>(watched)) {
            _fit_hint(field);
        }
    }
    return ScreenBase::eventFilter(watched, event);
}

// Serves both the constructor and the picker's signal. An index of -1, which the picker reports
// when nothing is selected, leaves the prefix as it was.
void RegisterPage::_choose_country(int index) {
    if (index < 0 || index >= country_picker_->count()) {
        return;
    }
    // Setting the index makes the picker emit its signal, which calls this method again once
    // connected. The comparison ends that: the second call finds the index already in place.
    if (country_picker_->currentIndex() != index) {
        country_picker_->setCurrentIndex(index);
    }
    // The prefix stands beside the number to show how it will be dialled;
    // it is sent apart, as "country_code", never joined to the phone.
    prefix_box_->setText(register_form::dial_prefix_of(country_picker_->itemText(index)));
    prefix_box_->show();
}

// Takes one snapshot of the fields and uses it for the checks and for the body, so the two cannot
// differ. Nothing is sent while a check fails.
void RegisterPage::_on_register_pressed() {
    if (sending_) {
        return;
    }
    // Without a selection the text is passed as empty, which first_problem answers with its
    // request to select a country.
    const register_form::Input input{country_picker_->currentIndex() >= 0 ? country_picker_->currentText() : QString(),
                                     phone_field_->text(), email_field_->text(), password_field_->text(),
                                     referral_field_->text()};
    const QString problem = register_form::first_problem(input, context_.translations);
    if (!problem.isEmpty()) {
        _show_error(problem);
        return;
    }
    // Set before the post, so that whatever _end_sending resets when the callback runs is not set
    // again afterwards.
    sending_ = true;
    register_button_->setEnabled(false);
    register_button_->setText(context_.translations.t(QStringLiteral("creating")));
    request_->post(QStringLiteral("/register"), register_form::request_body(input),
                   [this](const ServiceReply &reply) { _on_reply(reply); });
}

// The counterpart of the steps taken before the post: flag, button and wording go back together,
// and leaving one out would block the form or show the wrong text.
void RegisterPage::_end_sending() {
    sending_ = false;
    register_button_->setEnabled(true);
    register_button_->setText(context_.translations.t(QStringLiteral("register")));
}

void RegisterPage::_on_reply(const ServiceReply &reply) {
    // Done before any outcome is looked at, so that the form can be used again on every path,
    // including a request that was not sent.
    _end_sending();
    if (!reply.sent) {
        _show_error(context_.translations.t(TEXTS, QStringLiteral("send_failed")));
        return;
    }
    // The host the app really talks to: with the network address turned
    // off that is the loopback one, not the configured name.
    const QString host = QUrl(context_.config.get_base_url()).host();
    const register_form::Outcome outcome = register_form::read_reply(reply.result, reply.status, reply.body, host,
                                                                     context_.translations);
    switch (outcome.kind) {
    // The fields keep their contents, so the player can correct one and try again.
    case register_form::Outcome::Kind::Error:
        _show_error(outcome.message);
        return;
    case register_form::Outcome::Kind::SignedIn:
        // The session is saved before the page changes, so home opens with the player already
        // signed in.
        context_.session.save_session(outcome.user, outcome.token);
        go_to(screen_ids::HOME);
        return;
    // The account was accepted without a token. Nothing is saved, and the session stays as it was.
    case register_form::Outcome::Kind::NoSession:
        go_to(screen_ids::HOME);
        return;
    }
}

// Replaces whatever message is showing. The warning sign is added for the screen, while the
// console gets the bare text.
void RegisterPage::_show_error(const QString &message) {
    error_label_->setText(QStringLiteral("⚠ ") + message);
    error_label_->show();
    // A newer message gets its full time: an older one's countdown must not
    // hide it early.
    error_hide_timer_.start();
    console::print(message);
}

void RegisterPage::resizeEvent(QResizeEvent *event) {
    ScreenBase::resizeEvent(event);
    // No layout manages the decoration, so without this line it would keep its old size when the
    // page grows and leave part of the background bare.
    decoration_->setGeometry(rect());
}
