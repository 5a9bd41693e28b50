/*
 * Runs the login form and, on top of it, an overlay that asks the service for a password reset
 * link. A login passes from the fields through the empty checks to User::login; on success the
 * identifier goes to disk, the record and token go to the session, the account's country is
 * applied and the home screen follows. Two separate states block repeats: signing_in_ for the
 * form, and the reset request's own busy() for the overlay. The form is built in the constructor,
 * before its texts and signals; the overlay is built on first use and then reused.
 */
#include "screen/login_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "models/user.h"
#include "widgets/floating_signs.h"
#include "widgets/global_theme.h"
#include "widgets/glow_panel.h"
#include "widgets/screen_kit.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using screen_kit::set_text_colour;
using screen_kit::themed_field;

constexpr int SIGN_COUNT = 15;

// QSettings reads the part before the slash as a group, so in the INI file both keys belong to the
// section [credentials].
const QString SECTION_EMAIL = QStringLiteral("credentials/email");
const QString SECTION_PASSWORD = QStringLiteral("credentials/password");

constexpr LocalText OWN_TEXTS[] = {
    {u"error_empty_email", u"Please enter your email or phone number",
     u"Veuillez entrer votre email ou téléphone", u"Tanpri mete imèl oswa nimewo telefòn ou",
     u"Introduce tu correo o teléfono"},
    {u"error_empty_password", u"Please enter your password", u"Veuillez entrer votre mot de passe",
     u"Tanpri mete modpas ou", u"Introduce tu contraseña"},
    {u"error_login_failed", u"Login failed. Please check your credentials.",
     u"Connexion échouée. Vérifiez vos identifiants.",
     u"Koneksyon an pa mache. Tcheke enfòmasyon ou yo.", u"No se pudo iniciar sesión. Revisa tus datos."},
    {u"login", u"LOGIN", u"CONNEXION", u"KONEKTE", u"ENTRAR"},
    // The reset overlay and the forgot link read in English whatever the
    // language.
    {u"forgot", u"Forgot Password?", u"", u"", u""},
    {u"reset_title", u"🔑 Reset Password", u"", u"", u""},
    {u"reset_note", u"Enter your email or phone.\nA reset link will be sent to you.", u"", u"", u""},
    {u"reset_placeholder", u"✉️ Email or phone number", u"", u"", u""},
    {u"reset_send", u"📤 Send Reset Link", u"", u"", u""},
    {u"reset_back", u"← Back to Login", u"", u"", u""},
    {u"reset_empty", u"⚠️ Please enter your email or phone", u"", u"", u""},
    {u"reset_sending_caption", u"Sending...", u"", u"", u""},
    {u"reset_sending", u"📤 Sending...", u"", u"", u""},
    {u"reset_sent", u"Reset link sent! Check your inbox.", u"", u"", u""},
    {u"reset_failed", u"Failed to send reset link", u"", u"", u""},
};

// The invalid QColor names no colour here; callers set one with set_text_colour, and the title
// gets its own from the backdrop's hue cycle.
QLabel *plain_label(const QString &name, int pixels, bool bold, QWidget *parent) {
    return screen_kit::text_label(name, {pixels, bold, QColor(), {}, true}, parent);
}

QPushButton *flat_link(const QString &name, QWidget *parent) { return screen_kit::link_button(name, parent); }

// Made with an empty caption. The callers fill it in later through screen_kit::set_caption, which
// is also how it changes while a request is running.
QPushButton *themed_button(const QString &name, int pixels, QWidget *parent) {
    return screen_kit::themed_button(name, QString(), {pixels, 76, 0, true, false}, parent);
}

}  // namespace

LoginPage::LoginPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    // Only resets go through this object; the login itself goes through User::login. No session
    // token is sent along, as a player who asks for a reset is not signed in on this screen.
    reset_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    reset_->set_sends_token(false);
    // Single shot: the message is hidden once, and the timer then rests until _show_error starts
    // it again.
    error_hide_timer_.setSingleShot(true);
    error_hide_timer_.setInterval(ERROR_VISIBLE_MS);
    connect(&error_hide_timer_, &QTimer::timeout, this, [this] { error_label_->hide(); });

    // The form comes first, because the next two calls and the connections below all use its
    // widgets.
    _build_form();
    _apply_texts();
    _load_saved_login();

    connect(login_button_, &QPushButton::clicked, this, &LoginPage::_on_login_pressed);
    connect(password_field_, &QLineEdit::returnPressed, this, &LoginPage::_on_login_pressed);
    // Enter in the first field moves on to the password, and Enter there submits, so the form can
    // be completed from the keyboard.
    connect(identifier_field_, &QLineEdit::returnPressed, password_field_,
            [this] { password_field_->setFocus(); });
    connect(show_password_button_, &QToolButton::clicked, this, &LoginPage::_toggle_password_shown);
    connect(forgot_button_, &QPushButton::clicked, this, &LoginPage::_open_reset);
    connect(register_button_, &QPushButton::clicked, this,
            [this] { go_to(screen_ids::REGISTER); });
    connect(back_button_, &QPushButton::clicked, this,
            [this] { go_to(screen_ids::START); });

    enter(FADE_SECONDS);
}

// Static, with the language passed in, so it can be asked without a page. A key that is not found
// comes back as the text itself, which makes a mistyped key visible on screen.
QString LoginPage::own_text(const QString &key, const QString &language) {
    return LocalText::lookup(OWN_TEXTS, key, language).value_or(key);
}

QString LoginPage::_text(const QString &key) const { return context_.translations.t(OWN_TEXTS, key); }

QString LoginPage::saved_login_path() const {
    return QDir(context_.data_dir).filePath(QString::fromLatin1(SAVED_LOGIN_FILE));
}

void LoginPage::_build_form() {
    decoration_ = new FloatingSigns(this);
    decoration_->set_backdrop(FloatingSigns::Backdrop::Vertical, GlobalTheme::COLOR_LOGIN_SKY_TOP,
                              GlobalTheme::COLOR_LOGIN_SKY_BOTTOM);
    // Seeded from the global generator, so the signs need not start in the same places each time
    // the page is made.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    QList<FloatingSigns::Sprite> signs = FloatingSigns::money_signs(SIGN_COUNT, random);
    for (FloatingSigns::Sprite &sign : signs) {
        sign.flicker = 0.0;  // the login backdrop only bobs and sways
    }
    decoration_->set_sprites(std::move(signs));

    // Everything the player fills in or presses for a login sits under this one widget, which lets
    // _open_reset switch it all off with a single call.
    form_ = new QWidget(this);
    form_->setObjectName(QStringLiteral("login_form"));
    auto *screen_layout = new QVBoxLayout(this);
    screen_layout->setContentsMargins(0, 0, 0, 0);
    screen_layout->addWidget(form_);

    auto *column = new QVBoxLayout(form_);
    screen_kit::set_margins(column, {40, 32, 40, 32}, 12);
    // Together with the stretch of 3 at the end, this places the content a little above the
    // middle: of 250 px to spare, 100 go above the title and 150 below the panel.
    column->addStretch(2);

    title_ = plain_label(QStringLiteral("title"), 58, true, form_);
    title_->setAlignment(Qt::AlignCenter);
    // The backdrop drives the title's colour from here on, which is why the title gets no
    // set_text_colour call as the subtitle does.
    decoration_->attach_hue_cycle(title_);
    subtitle_ = plain_label(QStringLiteral("login_subtitle"), 26, false, form_);
    subtitle_->setAlignment(Qt::AlignCenter);
    set_text_colour(subtitle_, GlobalTheme::COLOR_LAVENDER_SOFT);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addSpacing(16);

    auto *panel = new GlowPanel(form_);
    panel->setObjectName(QStringLiteral("login_panel"));
    auto *fields = new QVBoxLayout(panel);
    screen_kit::set_margins(fields, {24, 24, 24, 20}, 12);  // inside the glow's margins

    identifier_label_ = plain_label(QStringLiteral("email_label"), 24, true, panel);
    set_text_colour(identifier_label_, Qt::white);
    identifier_field_ = themed_field(QStringLiteral("identifier_field"), panel);
    // These are hints to an on-screen keyboard, not a check of the input. Digits remain available,
    // so a phone number can be typed as well.
    identifier_field_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    fields->addWidget(identifier_label_);
    fields->addWidget(identifier_field_);

    password_label_ = plain_label(QStringLiteral("password_label"), 24, true, panel);
    set_text_colour(password_label_, Qt::white);
    password_field_ = themed_field(QStringLiteral("password_field"), panel);
    // The field starts masked, which matches the eye icon below and the "show_password" name set
    // in _apply_texts. _toggle_password_shown changes all three together.
    password_field_->setEchoMode(QLineEdit::Password);
    show_password_button_ = new QToolButton(panel);
    show_password_button_->setObjectName(QStringLiteral("show_password_button"));
    show_password_button_->setText(QStringLiteral("👁"));
    screen_kit::set_font(show_password_button_, 30);
    screen_kit::follow_scale(show_password_button_, [this](const ScreenScale &scale) {
        show_password_button_->setMinimumSize(scale.touch_px(68), scale.touch_px(68));
    });
    show_password_button_->setCursor(Qt::PointingHandCursor);
    show_password_button_->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 2px solid %2; border-radius: 15px; color: white; }")
            .arg(GlobalTheme::css_color(GlobalTheme::COLOR_EYE_FILL), GlobalTheme::css_color(GlobalTheme::COLOR_EYE_BORDER)));
    auto *password_row = new QHBoxLayout;
    screen_kit::set_margins(password_row, {}, 10);
    // The stretch gives the field the width that the eye button leaves free.
    password_row->addWidget(password_field_, 1);
    password_row->addWidget(show_password_button_);
    fields->addWidget(password_label_);
    fields->addLayout(password_row);

    error_label_ = plain_label(QStringLiteral("error_label"), 22, true, panel);
    error_label_->setAlignment(Qt::AlignCenter);
    set_text_colour(error_label_, STATUS_RED);
    // The label keeps its place in the layout while hidden; without this the buttons below would
    // jump whenever an error appears or times out.
    QSizePolicy keep_place = error_label_->sizePolicy();
    keep_place.setRetainSizeWhenHidden(true);
    error_label_->setSizePolicy(keep_place);
    error_label_->hide();
    fields->addWidget(error_label_);

    login_button_ = themed_button(QStringLiteral("login_button"), 30, panel);
    fields->addWidget(login_button_);
    forgot_button_ = flat_link(QStringLiteral("forgot_button"), panel);
    // Set here and not in _apply_texts because this caption comes from the page's own table, while
    // that method reads the shared one.
    screen_kit::set_caption(forgot_button_, _text(QStringLiteral("forgot")));
    fields->addWidget(forgot_button_, 0, Qt::AlignHCenter);
    register_button_ = themed_button(QStringLiteral("register_button"), 24, panel);
    fields->addWidget(register_button_);
    back_button_ = themed_button(QStringLiteral("back_button"), 24, panel);
    fields->addWidget(back_button_);

    column->addWidget(panel);
    column->addStretch(3);
}

// Takes every text from the shared translation table and needs the widgets of _build_form. The two
// emoji are put in front of the placeholders here and are no part of the translations.
void LoginPage::_apply_texts() {
    const GlobalTranslations &tr = context_.translations;
    title_->setText(tr.t(QStringLiteral("title")));
    subtitle_->setText(tr.t(QStringLiteral("login_subtitle")));
    identifier_label_->setText(tr.t(QStringLiteral("email")));
    identifier_field_->setPlaceholderText(QStringLiteral("✉️ ") + tr.t(QStringLiteral("email_placeholder")));
    password_label_->setText(tr.t(QStringLiteral("password")));
    password_field_->setPlaceholderText(QStringLiteral("🔒 ") + tr.t(QStringLiteral("password_placeholder")));
    screen_kit::set_caption(login_button_, tr.t(QStringLiteral("login_button")));
    // Screen readers name the fields by their labels and the eye by what
    // it does.
    identifier_field_->setAccessibleName(tr.t(QStringLiteral("email")).chopped(1));
    // chopped(1) drops the last character, so a label such as "Password:" is read out without its
    // colon.
    password_field_->setAccessibleName(tr.t(QStringLiteral("password")).chopped(1));
    show_password_button_->setAccessibleName(tr.t(QStringLiteral("show_password")));
    screen_kit::set_caption(register_button_, tr.t(QStringLiteral("register_link")));
    screen_kit::set_caption(back_button_, tr.t(QStringLiteral("back")));
}

// A file that does not exist yet is no error to QSettings: the status is fine, the value is empty
// and the field stays blank. An unreadable or malformed file ends the method before anything is
// read or removed.
void LoginPage::_load_saved_login() {
    QSettings saved(saved_login_path(), QSettings::IniFormat);
    if (saved.status() != QSettings::NoError) {
        return;
    }
    const QString identifier = saved.value(SECTION_EMAIL).toString();
    if (!identifier.isEmpty()) {
        identifier_field_->setText(identifier);
    }
    // Older builds kept the password next to the identifier. It goes
    // whatever else the file holds.
    if (saved.contains(SECTION_PASSWORD)) {
        saved.remove(SECTION_PASSWORD);
        // Writes the removal to disk now instead of leaving it to the destructor.
        saved.sync();
    }
}

// Returns whether the file was really written. clear() empties it first, so after a login the
// identifier is the one entry left, whatever the file held before.
bool LoginPage::_save_login(const QString &identifier) {
    QSettings saved(saved_login_path(), QSettings::IniFormat);
    saved.clear();
    saved.setValue(SECTION_EMAIL, identifier);
    // The status is read after sync() because a failed write does not show until the data goes to
    // disk.
    saved.sync();
    return saved.status() == QSettings::NoError;
}

// Reached from the button and from Enter in the password field. Disabling the button does not stop
// Enter, so signing_in_ is what keeps a second login from starting while one is running.
void LoginPage::_on_login_pressed() {
    if (signing_in_) {
        return;
    }
    // An older message goes away together with its countdown, so a new attempt starts with a clear
    // line.
    error_hide_timer_.stop();
    error_label_->hide();
    // Both texts are trimmed before the checks, so a field holding nothing but spaces counts as
    // empty. The identifier is checked first: with both fields empty, the player is asked for that
    // one.
    const QString identifier = identifier_field_->text().trimmed();
    const QString password = password_field_->text().trimmed();
    if (identifier.isEmpty()) {
        _show_error(QStringLiteral("error_empty_email"));
        return;
    }
    if (password.isEmpty()) {
        _show_error(QStringLiteral("error_empty_password"));
        return;
    }
    signing_in_ = true;
    login_button_->setEnabled(false);
    screen_kit::set_caption(login_button_, QStringLiteral("..."));
    // The identifier is captured by value. What gets stored afterwards is the text that was sent,
    // even if the field is edited while the answer is on its way.
    User::login(context_.config, this, identifier, password,
                [this, identifier](const LoginResult &result) { _on_login_done(result, identifier); });
}

// Gives the form back before looking at the result, so a failed login can be tried again at once.
// Every failure shows the same message, whatever its cause.
void LoginPage::_on_login_done(const LoginResult &result, const QString &identifier) {
    signing_in_ = false;
    login_button_->setEnabled(true);
    screen_kit::set_caption(login_button_, _text(QStringLiteral("login")));
    if (!result.success) {
        _show_error(QStringLiteral("error_login_failed"));
        return;
    }
    // Failing to store the identifier costs no more than the prefilled field next time, so it is
    // logged and the login goes on.
    if (!_save_login(identifier)) {
        console::warn(QStringLiteral("Could not remember the login identifier"));
    }
    const QJsonObject record = result.user.to_dict();
    // The session has to hold the player before go_to: the home page checks for a signed-in player
    // as it is built and would otherwise send them back here.
    context_.session.save_session(record, result.token);
    context_.translations.apply_account_country(json_util::text(record.value(QStringLiteral("country"))));
    go_to(screen_ids::HOME);
}

// Takes a key of the page's own table, not a finished text. The same message also goes to the
// console.
void LoginPage::_show_error(const QString &key) {
    const QString message = _text(key);
    error_label_->setText(message);
    error_label_->show();
    // A new message gets its full time on screen: an older message's
    // countdown must not cut it short.
    error_hide_timer_.start();
    console::print(message);
}

void LoginPage::_toggle_password_shown() {
    // Holds the state before the switch. If the field was masked, it becomes readable, the icon
    // turns to 🙈 and the button's name becomes "hide_password", the action that the next press
    // performs.
    const bool masked = password_field_->echoMode() == QLineEdit::Password;
    password_field_->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    // The echo mode resets the keyboard hints, and plain mode would let the
    // keyboard learn and suggest the password: it stays sensitive.
    Qt::InputMethodHints hints = password_field_->inputMethodHints();
    // The hints are read after setEchoMode, which rewrites them, and the flags are added to what
    // it left. Read earlier, the old set would overwrite that change.
    hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    password_field_->setInputMethodHints(hints);
    show_password_button_->setText(masked ? QStringLiteral("🙈") : QStringLiteral("👁"));
    show_password_button_->setAccessibleName(
        context_.translations.t(masked ? QStringLiteral("hide_password") : QStringLiteral("show_password")));
}

// On the first opening _build_reset_overlay copies the identifier itself; on later ones it is
// copied here. If the login field is empty, the contact typed earlier stays in place.
void LoginPage::_open_reset() {
    if (!reset_overlay_) {
        _build_reset_overlay();
    } else if (!identifier_field_->text().isEmpty()) {
        reset_contact_field_->setText(identifier_field_->text());
    }
    // Keys must not reach the form under the overlay either.
    form_->setEnabled(false);
    // The overlay is in no layout, so it is sized to the page by hand. It is shown and raised
    // before it asks for the focus, as a hidden field cannot take it.
    reset_overlay_->setGeometry(rect());
    reset_overlay_->show();
    reset_overlay_->raise();
    reset_contact_field_->setFocus();
}

void LoginPage::_build_reset_overlay() {
    reset_overlay_ = new QWidget(this);
    reset_overlay_->setObjectName(QStringLiteral("reset_overlay"));
    reset_overlay_->setAttribute(Qt::WA_StyledBackground);
    reset_overlay_->setStyleSheet(QStringLiteral("#reset_overlay { background-color: %1; }")
                                      .arg(GlobalTheme::css_color(GlobalTheme::COLOR_DIM)));
    auto *overlay_layout = new QVBoxLayout(reset_overlay_);
    overlay_layout->setContentsMargins(0, 0, 0, 0);

    // The card sits in a scroll area, so its lower buttons can still be reached when the page is
    // shorter than the card.
    auto *scroll = new QScrollArea(reset_overlay_);
    scroll->setObjectName(QStringLiteral("reset_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow to the size of the view, which gives the stretches around the card room
    // to centre it; a taller card scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears the area and the page inside it, so the overlay's dimming colour shows around the
    // card.
    scroll->setStyleSheet(QStringLiteral("#reset_scroll, #reset_scroll > QWidget > QWidget { background: transparent; }"));
    overlay_layout->addWidget(scroll);

    // Created without a parent because setWidget() makes the scroll area its owner.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("reset_page"));
    scroll->setWidget(page);
    auto *page_layout = new QVBoxLayout(page);
    screen_kit::set_margins(page_layout, {32, 32, 32, 32});
    page_layout->addStretch(1);

    auto *card = new GlowPanel(page);
    card->setObjectName(QStringLiteral("reset_card"));
    card->setMaximumWidth(640);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Opaque: the form under the overlay must not show through the card.
    card->set_colours(GlobalTheme::COLOR_RESET_CARD, GlobalTheme::COLOR_RESET_CARD_BORDER,
                      GlobalTheme::COLOR_RESET_CARD_GLOW);
    auto *card_layout = new QVBoxLayout(card);
    screen_kit::set_margins(card_layout, {28, 28, 28, 24}, 16);  // inside the glow's margins

    auto *title = plain_label(QStringLiteral("reset_title"), 36, true, card);
    title->setText(_text(QStringLiteral("reset_title")));
    title->setAlignment(Qt::AlignCenter);
    set_text_colour(title, Qt::white);
    auto *note = plain_label(QStringLiteral("reset_note"), 24, false, card);
    note->setText(_text(QStringLiteral("reset_note")));
    note->setAlignment(Qt::AlignCenter);
    set_text_colour(note, GlobalTheme::COLOR_TEXT_LIGHT);

    reset_contact_field_ = themed_field(QStringLiteral("reset_contact_field"), card);
    reset_contact_field_->setPlaceholderText(_text(QStringLiteral("reset_placeholder")));
    reset_contact_field_->setAccessibleName(_text(QStringLiteral("reset_placeholder")));
    reset_contact_field_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Serves the first opening alone, since this method runs once; _open_reset does the same for
    // the later ones.
    if (!identifier_field_->text().isEmpty()) {
        reset_contact_field_->setText(identifier_field_->text());
    }

    reset_status_label_ = plain_label(QStringLiteral("reset_status"), 22, true, card);
    reset_status_label_->setAlignment(Qt::AlignCenter);
    // Unlike the form's error label, this one keeps no place while hidden, so the card grows when
    // a status appears.
    reset_status_label_->hide();

    reset_send_button_ = themed_button(QStringLiteral("reset_send_button"), 26, card);
    screen_kit::set_caption(reset_send_button_, _text(QStringLiteral("reset_send")));
    reset_close_button_ = flat_link(QStringLiteral("reset_close_button"), card);
    screen_kit::set_caption(reset_close_button_, _text(QStringLiteral("reset_back")));

    card_layout->addWidget(title);
    card_layout->addWidget(note);
    card_layout->addWidget(reset_contact_field_);
    card_layout->addWidget(reset_status_label_);
    card_layout->addWidget(reset_send_button_);
    card_layout->addWidget(reset_close_button_, 0, Qt::AlignHCenter);

    auto *card_row = new QHBoxLayout;
    card_row->addStretch(1);
    // With weights of 1, 100 and 1 the card takes nearly the whole width of a narrow page. On a
    // wide one it stops at its maximum of 640: of 936 px available, about 148 are left on each
    // side.
    card_row->addWidget(card, 100);
    card_row->addStretch(1);
    page_layout->addLayout(card_row);
    page_layout->addStretch(1);

    connect(reset_send_button_, &QPushButton::clicked, this, &LoginPage::_send_reset);
    connect(reset_contact_field_, &QLineEdit::returnPressed, this, &LoginPage::_send_reset);
    connect(reset_close_button_, &QPushButton::clicked, this, &LoginPage::_close_reset);
}

// Hides the overlay without destroying it and gives the form its input back. A request still under
// way is not stopped: its answer is written into the hidden overlay and can be read at the next
// opening.
void LoginPage::_close_reset() {
    reset_overlay_->hide();
    reset_status_label_->hide();
    form_->setEnabled(true);
}

// Asks the request object itself, so there is no second flag that could drift from it.
bool LoginPage::is_sending_reset() const { return reset_->busy(); }

// The send button and Enter in the contact field both lead here. The button is disabled during a
// request, but Enter is not, hence the check at the top.
void LoginPage::_send_reset() {
    if (is_sending_reset()) {
        return;
    }
    const QString contact = reset_contact_field_->text().trimmed();
    // An empty contact ends here with a hint, before the button is locked, so there is no sending
    // state to undo.
    if (contact.isEmpty()) {
        _set_reset_status(_text(QStringLiteral("reset_empty")), STATUS_AMBER);
        return;
    }
    reset_send_button_->setEnabled(false);
    screen_kit::set_caption(reset_send_button_, _text(QStringLiteral("reset_sending_caption")));
    _set_reset_status(_text(QStringLiteral("reset_sending")), STATUS_LIGHT_BLUE);

    // The service takes a phone number under "email" as well.
    reset_->post(QStringLiteral("/reset_password"), QJsonObject{{QStringLiteral("email"), contact}},
                 [this](const ServiceReply &reply) { _on_reset_done(reply); });
}

// Unlocks the button first, so each of the three endings below leaves the overlay ready for
// another try.
void LoginPage::_on_reset_done(const ServiceReply &reply) {
    _end_reset_sending();
    if (!reply.sent) {
        console::warn(QStringLiteral("Password reset request could not be sent, error code: ") +
                      QString::number(reply.start_error));
        // Nothing went out, so the player may simply try again.
        _set_reset_status(QStringLiteral("❌ ") + _text(QStringLiteral("reset_failed")), STATUS_RED);
        return;
    }
    console::print(QStringLiteral("Password reset response code: ") + QString::number(reply.status));
    // The service's own words are taken from a JSON object alone; with any other body the message
    // stays empty and the page's own text is used below.
    const QString message = reply.is_object() ? reply.message : QString();
    // All three conditions must hold. A reply with status 200 and an HTML page as its body is no
    // object, so it ends in "❌ Failed to send reset link".
    if (reply.ok() && reply.is_object() && reply.says_success()) {
        _set_reset_status(QStringLiteral("✅ ") +
                              (message.isEmpty() ? _text(QStringLiteral("reset_sent")) : message),
                          STATUS_GREEN);
        return;
    }
    _set_reset_status(QStringLiteral("❌ ") + (message.isEmpty() ? _text(QStringLiteral("reset_failed")) : message), STATUS_RED);
}

// Undoes exactly what _send_reset changed on the button: its enabled state and its caption.
void LoginPage::_end_reset_sending() {
    reset_send_button_->setEnabled(true);
    screen_kit::set_caption(reset_send_button_, _text(QStringLiteral("reset_send")));
}

// The one place that makes the status visible. It stays until the next status replaces it or
// _close_reset hides it, as no timer is attached.
void LoginPage::_set_reset_status(const QString &text, const QColor &colour) {
    reset_status_label_->setText(text);
    set_text_colour(reset_status_label_, colour);
    reset_status_label_->show();
}

void LoginPage::resizeEvent(QResizeEvent *event) {
    ScreenBase::resizeEvent(event);
    // There is no overlay until the first opening. After that it follows the page even while
    // hidden, since no layout does this for it.
    if (reset_overlay_) {
        reset_overlay_->setGeometry(rect());
    }
}
