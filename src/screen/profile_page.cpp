/*
 * Shows the signed-in user's profile in one scrolling column and lets the user copy values and
 * change the password. The constructor builds the fixed frame and starts the load; the reply ends
 * either in one error line or in _build_sections, which fills the column from profile_. Formatting
 * is left to profile_format, while the rows are laid out by _add_section and _add_row. The
 * password form is created with the sections, so its fields and button can be used only once a
 * profile has arrived. Its texts are checked by password_change before a request goes out, and the
 * answer comes back as a toast.
 */
#include "screen/profile_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "models/user_profile.h"
#include "screen/account_backdrop.h"
#include "screen/password_change.h"
#include "screen/profile_format.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"
#include "widgets/toast.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using screen_kit::pixel_font;

constexpr int ROW_PX = 16;
constexpr int FIELD_HEIGHT = 46;

const QColor GOLD = GlobalTheme::COLOR_GOLD;
const QColor GREEN = GlobalTheme::COLOR_STATUS_GREEN;
const QColor RED = GlobalTheme::COLOR_STATUS_RED;
const QColor BLUE = GlobalTheme::COLOR_IN_PROGRESS;
const QColor LIGHT_BLUE = GlobalTheme::COLOR_LINK_BLUE;
const QColor GREY = GlobalTheme::COLOR_MUTED;
const QColor PLAIN = GlobalTheme::COLOR_TEXT_WHITE;
const QColor LABEL = GlobalTheme::COLOR_LAVENDER_SOFT;

// Every text of the screen is English whatever the language.
constexpr LocalText TEXTS[] = {
    {u"title", u"My Profile", u"", u"", u""},
    {u"back", u"← BACK", u"", u"", u""},
    {u"back_name", u"Back to home", u"", u"", u""},
    {u"loading", u"Loading profile...", u"", u"", u""},
    {u"failed", u"Failed to load profile (code {code})", u"", u"", u""},
    {u"account", u"Account Info", u"", u"", u""},
    {u"balances", u"Balances", u"", u"", u""},
    {u"stats", u"Game Stats", u"", u"", u""},
    {u"referral", u"Referral Program", u"", u"", u""},
    {u"security", u"🔐 Security", u"", u"", u""},
    {u"user_id", u"User ID", u"", u"", u""},
    {u"email", u"Email", u"", u"", u""},
    {u"phone", u"Phone", u"", u"", u""},
    {u"country", u"Country", u"", u"", u""},
    {u"joined", u"Joined", u"", u"", u""},
    {u"last_login", u"Last Login", u"", u"", u""},
    {u"play_balance", u"Play Balance", u"", u"", u""},
    {u"withdraw_balance", u"Withdraw Balance", u"", u"", u""},
    {u"tournament_points", u"Tournament pts", u"", u"", u""},
    {u"wins", u"Wins", u"", u"", u""},
    {u"losses", u"Losses", u"", u"", u""},
    {u"draws", u"Draws", u"", u"", u""},
    {u"total_games", u"Total Games", u"", u"", u""},
    {u"win_rate", u"Win Rate", u"", u"", u""},
    {u"referral_code", u"Referral Code", u"", u"", u""},
    {u"referral_count", u"People Referred", u"", u"", u""},
    {u"referral_earnings", u"Referral Earnings", u"", u"", u""},
    {u"copy", u"[Copy]", u"", u"", u""},
    {u"copy_name", u"Copy {what}", u"", u"", u""},
    {u"copied", u"Copied!", u"", u"", u""},
    {u"copy_link", u"Copy Referral Link", u"", u"", u""},
    {u"link_copied", u"Referral link copied!", u"", u"", u""},
    {u"current_password", u"🔑 Current password", u"", u"", u""},
    {u"new_password", u"🆕 New password  (min 6 chars)", u"", u"", u""},
    {u"confirm_password", u"✅ Confirm new password", u"", u"", u""},
    {u"change_password", u"🔒 Change Password", u"", u"", u""},
    {u"points", u"{points} pts", u"", u"", u""},
    {u"people", u"{count} people", u"", u"", u""},
};

// Long values without blanks (an e-mail address, a link) may break after
// these signs, so they wrap instead of running off a narrow screen.
QString breakable(const QString &text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        out += c;
        if (c == u'@' || c == u'.' || c == u'-' || c == u'_' || c == u'/') {
            out += QChar(0x200B);
        }
    }
    return out;
}

// For fields shown as they come, with "-" for an absent one. Fields that need a format of their
// own call profile_format directly.
QString field_json(const QJsonObject &profile, const char *key) {
    return profile_format::text_or_dash(profile.value(QLatin1String(key)));
}

QLineEdit *password_field(const QString &name, const QString &placeholder, QWidget *parent) {
    QLineEdit *field = screen_kit::themed_field(name, parent);
    field->setFont(pixel_font(17));
    field->setMinimumHeight(FIELD_HEIGHT);
    field->setEchoMode(QLineEdit::Password);
    // Password echo hides the characters on screen, while these hints speak to the on-screen
    // keyboard: they ask it not to predict or store the text, and not to turn the first letter
    // into a capital, which would change the password.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    field->setPlaceholderText(placeholder);
    // The placeholder is the field's only caption and disappears once something is typed, so the
    // same text is also given as the accessible name.
    field->setAccessibleName(placeholder);
    return field;
}

}  // namespace

ProfilePage::ProfilePage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    // Two request objects keep the two jobs apart, so a password post does not replace a running
    // profile load. A newer load takes the place of an older one, while password posts go one at a
    // time.
    profile_request_ =
        new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::NewerReplacesOlder);
    password_request_ =
        new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);

    // The back button and the title stay in place at the top. The column is the only item added
    // with a stretch, so it takes the height that is left and scrolls inside it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    QPushButton *back = make_back_button(screen_ids::HOME);
    back->setText(_text(QStringLiteral("back")));
    back->setMinimumHeight(48);
    back->setAccessibleName(_text(QStringLiteral("back_name")));
    top->addWidget(back);
    top->addStretch(1);
    layout->addLayout(top);
    QLabel *title = screen_kit::screen_title(_text(QStringLiteral("title")), this);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);

    column_ = new ScrollingList(QStringLiteral("profile_scroll"), QStringLiteral("profile_column"),
                                QMargins(4, 4, 4, 12), 8, this);
    layout->addWidget(column_, 1);

    // This comes last because _load_profile writes into column_, which has to exist by then. When
    // require_sign_in returns false, nothing is requested and the column stays empty.
    enter(FADE_SECONDS);
    if (require_sign_in()) {
        _load_profile();
    }
}

void ProfilePage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The backdrop covers the whole page on every repaint, whatever part was asked for. Child
    // widgets are drawn after their parent, so they end up on top of it.
    account_backdrop::paint(painter, rect());
}

void ProfilePage::_load_profile() {
    // The loading line goes up before the fetch starts, so the answer replaces it and can never be
    // overwritten by it.
    _show_line(QStringLiteral("loading_label"), _text(QStringLiteral("loading")), GREY);
    UserProfile::fetch(*profile_request_, [this](const UserProfile &profile) { _on_profile(profile); });
}

void ProfilePage::_show_line(const QString &name, const QString &text, const QColor &colour) {
    // The column is emptied first, so the line stands alone. Loading and failure share this path
    // and differ in the object name, the text and the colour.
    column_->clear();
    column_->add(screen_kit::text_label(name, {18, true, colour, Qt::AlignCenter, true}, column_->list(), text));
}

void ProfilePage::_on_profile(const UserProfile &profile) {
    // The screen shows the reply's top level as it stands.
    const ServiceReply &reply = profile.reply;
    // An accepted reply whose object is empty counts as a failure too, since the sections would
    // otherwise show nothing but dashes and zeros. It keeps its own status in the message, whereas
    // a transport failure shows "code 0".
    if (!profile.ok || reply.object.isEmpty()) {
        // Unreachable counts as status 0.
        const int status = reply.transport_ok() ? reply.status : 0;
        _show_line(QStringLiteral("error_label"),
                   _text(QStringLiteral("failed"), {{QStringLiteral("code"), QString::number(status)}}), RED);
        return;
    }
    // The object is stored before the build because _build_sections takes no argument and reads
    // profile_.
    profile_ = reply.object;
    _build_sections();
}

// Adds a titled block to the column and returns the layout for its rows. The layout is installed
// on the section widget, so callers can get that widget back through parentWidget(), as _add_row
// and the link and password parts do. The section joins the column while still empty and is filled
// afterwards.
QVBoxLayout *ProfilePage::_add_section(const QString &name, const QString &title) {
    auto *section = new QWidget(column_->list());
    section->setObjectName(name);
    auto *rows = new QVBoxLayout(section);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setSpacing(6);
    rows->addWidget(screen_kit::text_label(name + QStringLiteral("_title"), {20, true, GOLD, {}, true}, section, title));
    auto *rule = new QFrame(section);
    rule->setObjectName(name + QStringLiteral("_rule"));
    rule->setFixedHeight(2);
    // The bare declaration needs no selector because the rule has no child widgets that could
    // inherit the colour.
    rule->setStyleSheet(QStringLiteral("background-color: %1;").arg(GlobalTheme::css_color(GOLD)));
    rows->addWidget(rule);
    column_->add(section);
    return rows;
}

// Builds one "label: value" line and appends it to the given layout, which must already be
// installed on a widget. The name is a prefix for the object names of the parts: "email" gives
// "email_label" and "email_value", plus "email_copy" if the row were copyable.
void ProfilePage::_add_row(QVBoxLayout *section, const QString &name, const QString &label, const QString &value,
                           const QColor &colour, bool copyable) {
    // The new row layout belongs to no widget until addLayout at the end, so the labels and the
    // button are given their parent here. For the balances this is the framed box, for other rows
    // the section.
    QWidget *parent = section->parentWidget();
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *caption = screen_kit::text_label(name + QStringLiteral("_label"), {ROW_PX, true, LABEL}, parent,
                                             label + QLatin1Char(':'));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QLabel *shown = screen_kit::text_label(name + QStringLiteral("_value"), {ROW_PX, true, colour, {}, true}, parent,
                                           breakable(value));
    shown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The accessible name uses the plain value, so a screen reader does not meet the zero-width
    // spaces of the shown text.
    shown->setAccessibleName(label + QStringLiteral(": ") + value);
    row->addWidget(caption);
    // The value takes the spare width, which keeps the caption at its own size and pushes a copy
    // button to the right edge.
    row->addWidget(shown, 1);
    if (copyable) {
        QPushButton *copy = screen_kit::link_button(name + QStringLiteral("_copy"), parent);
        copy->setText(_text(QStringLiteral("copy")));
        copy->setFont(pixel_font(15, true));
        copy->setMinimumHeight(44);
        // Several rows can carry the same "[Copy]" text, so the accessible name adds the row's
        // label, as in "Copy User ID".
        copy->setAccessibleName(_text(QStringLiteral("copy_name"), {{QStringLiteral("what"), label}}));
        // The lambda holds its own copy of the value, because the parameter is a reference that
        // may be gone by the time of the click. It is the original text, without the added break
        // characters.
        connect(copy, &QPushButton::clicked, this, [this, value] { _copy(value, _text(QStringLiteral("copied"))); });
        row->addWidget(copy, 0, Qt::AlignVCenter);
    }
    section->addLayout(row);
}

// Fills the column from profile_, from top to bottom in the order shown on screen. Clearing first
// removes the loading line. Absent fields still get their row, with "-" or a zero, so the layout
// is the same for each user; only the copy buttons and the referral link depend on the data.
void ProfilePage::_build_sections() {
    column_->clear();
    const QJsonObject &p = profile_;
    column_->add(screen_kit::text_label(QStringLiteral("display_name"), {26, true, PLAIN, Qt::AlignCenter, true},
                                        column_->list(), breakable(profile_format::display_name(p, context_.translations))));

    QVBoxLayout *account = _add_section(QStringLiteral("account_section"), _text(QStringLiteral("account")));
    const QString id = profile_format::user_id(p);
    // An id of 42 is shown and copied as "#42", sign included. A bare "#" means there is no id,
    // and the row then has no copy button.
    _add_row(account, QStringLiteral("user_id"), _text(QStringLiteral("user_id")), id, GOLD, id != QLatin1String("#"));
    _add_row(account, QStringLiteral("email"), _text(QStringLiteral("email")), field_json(p, "email"), PLAIN, false);
    _add_row(account, QStringLiteral("phone"), _text(QStringLiteral("phone")), field_json(p, "phone"), PLAIN, false);
    _add_row(account, QStringLiteral("country"), _text(QStringLiteral("country")), profile_format::country(p), PLAIN, false);
    _add_row(account, QStringLiteral("joined"), _text(QStringLiteral("joined")), profile_format::date(p.value(QStringLiteral("created_at"))),
             PLAIN, false);
    _add_row(account, QStringLiteral("last_login"), _text(QStringLiteral("last_login")),
             profile_format::date(p.value(QStringLiteral("last_login"))), PLAIN, false);

    QVBoxLayout *balances = _add_section(QStringLiteral("balances_section"), _text(QStringLiteral("balances")));
    auto *box = new QFrame(balances->parentWidget());
    box->setObjectName(QStringLiteral("balances_box"));
    // The selector limits the border and background to the box itself. Without it the style would
    // pass down to the labels inside, and each would get a frame of its own.
    box->setStyleSheet(QStringLiteral("#balances_box { background-color: %1; border: 1px solid %2;"
                                      " border-radius: 10px; }")
                           .arg(GlobalTheme::css_color(GlobalTheme::COLOR_CARD_BG),
                                GlobalTheme::css_color(GlobalTheme::COLOR_VIOLET_BORDER)));
    // Installing this layout on the box is what makes _add_row create the balance labels inside
    // the frame instead of beside it.
    auto *boxed = new QVBoxLayout(box);
    boxed->setContentsMargins(12, 8, 12, 8);
    boxed->setSpacing(4);
    balances->addWidget(box);
    // The reply's keys differ from the row names in this box: "play_balance" shows played_balance,
    // "withdraw_balance" shows real_balance and "tournament_points" shows pt_competition. Take
    // care not to align them by name.
    _add_row(boxed, QStringLiteral("play_balance"), _text(QStringLiteral("play_balance")),
             profile_format::coins(p.value(QStringLiteral("played_balance")), context_.translations), GOLD, false);
    _add_row(boxed, QStringLiteral("withdraw_balance"), _text(QStringLiteral("withdraw_balance")),
             profile_format::coins(p.value(QStringLiteral("real_balance")), context_.translations), GREEN, false);
    _add_row(boxed, QStringLiteral("tournament_points"), _text(QStringLiteral("tournament_points")),
             _text(QStringLiteral("points"), {{QStringLiteral("points"), profile_format::whole(p.value(QStringLiteral("pt_competition")))}}), BLUE, false);

    QVBoxLayout *stats = _add_section(QStringLiteral("stats_section"), _text(QStringLiteral("stats")));
    _add_row(stats, QStringLiteral("wins"), _text(QStringLiteral("wins")), profile_format::whole(p.value(QStringLiteral("wins"))), GREEN, false);
    _add_row(stats, QStringLiteral("losses"), _text(QStringLiteral("losses")), profile_format::whole(p.value(QStringLiteral("losses"))), RED,
             false);
    _add_row(stats, QStringLiteral("draws"), _text(QStringLiteral("draws")), profile_format::whole(p.value(QStringLiteral("draws"))), GOLD,
             false);
    // The whole profile is passed here, not one value, because the total may have to be added up
    // from wins, losses and draws.
    _add_row(stats, QStringLiteral("total_games"), _text(QStringLiteral("total_games")), profile_format::total_games(p),
             LIGHT_BLUE, false);
    _add_row(stats, QStringLiteral("win_rate"), _text(QStringLiteral("win_rate")), profile_format::win_rate(p.value(QStringLiteral("win_rate"))),
             GREEN, false);

    QVBoxLayout *referral = _add_section(QStringLiteral("referral_section"), _text(QStringLiteral("referral")));
    // One test on the code governs three things: the dash in the row, its copy button and the link
    // button further down. The dash is put in here, after the test, so it can never be copied or
    // end up in a link.
    const QString code = profile_format::referral_code(p);
    _add_row(referral, QStringLiteral("referral_code"), _text(QStringLiteral("referral_code")),
             code.isEmpty() ? QStringLiteral("-") : code, GOLD, !code.isEmpty());
    _add_row(referral, QStringLiteral("referral_count"), _text(QStringLiteral("referral_count")),
             _text(QStringLiteral("people"), {{QStringLiteral("count"), profile_format::whole(p.value(QStringLiteral("referral_count")))}}), PLAIN, false);
    _add_row(referral, QStringLiteral("referral_earnings"), _text(QStringLiteral("referral_earnings")),
             profile_format::coins(p.value(QStringLiteral("referral_earnings")), context_.translations), GREEN, false);
    if (!code.isEmpty()) {
        QPushButton *link = screen_kit::action_button(QStringLiteral("copy_link_button"),
                                                      _text(QStringLiteral("copy_link")), referral->parentWidget(),
                                                      18, 48);
        // The link is put together once, while the section is built, and kept in the click
        // handler, so a click copies the address that was configured at that moment.
        const QString url = profile_format::referral_link(context_.config.get_base_url(), code);
        connect(link, &QPushButton::clicked, this, [this, url] { _copy(url, _text(QStringLiteral("link_copied"))); });
        referral->addWidget(link);
    }

    QVBoxLayout *security = _add_section(QStringLiteral("security_section"), _text(QStringLiteral("security")));
    // The fields and the button get the section as their parent, so they belong to this build of
    // the column. The members are set anew each time this method runs and must not be used before
    // it.
    QWidget *owner = security->parentWidget();
    current_field_ = password_field(QStringLiteral("current_password_field"), _text(QStringLiteral("current_password")), owner);
    new_field_ = password_field(QStringLiteral("new_password_field"), _text(QStringLiteral("new_password")),
                                owner);
    confirm_field_ =
        password_field(QStringLiteral("confirm_password_field"), _text(QStringLiteral("confirm_password")), owner);
    security->addWidget(current_field_);
    security->addWidget(new_field_);
    security->addWidget(confirm_field_);
    change_button_ = screen_kit::action_button(QStringLiteral("change_password_button"),
                                               _text(QStringLiteral("change_password")), owner, 18, 48);
    connect(change_button_, &QPushButton::clicked, this, &ProfilePage::_change_password);
    security->addWidget(change_button_);
}

// Replaces whatever the clipboard held, then confirms with the caller's wording, which differs
// between a single value and the referral link.
void ProfilePage::_copy(const QString &text, const QString &toast) {
    QGuiApplication::clipboard()->setText(text);
    _toast(toast);
}

void ProfilePage::_change_password() {
    // Only the first problem is reported, so the user sees one toast at a time. Nothing is sent
    // and the fields keep their text until the check returns an empty string.
    const QString problem =
        password_change::first_problem(current_field_->text(), new_field_->text(), confirm_field_->text(),
                                       context_.translations);
    if (!problem.isEmpty()) {
        _toast(problem);
        return;
    }
    // Blanks around each entry are cut off before sending, so " abc123 " goes out as "abc123".
    // Blanks inside a password are kept.
    const QJsonObject body{{QStringLiteral("current_password"), current_field_->text().trimmed()},
                           {QStringLiteral("new_password"), new_field_->text().trimmed()},
                           {QStringLiteral("confirm_password"), confirm_field_->text().trimmed()}};
    // The button is locked before the post so that a second click cannot start another change
    // while this one is running. _on_password_changed unlocks it, so a path that skips that method
    // would leave the button disabled.
    change_button_->setEnabled(false);
    password_request_->post(QStringLiteral("/users/change-password"), body,
                            [this](const ServiceReply &reply) { _on_password_changed(reply); });
}

void ProfilePage::_on_password_changed(const ServiceReply &reply) {
    // The unlock comes before the outcome is looked at, so it happens on success and failure alike
    // and the user can try again.
    change_button_->setEnabled(true);
    // A request that was never sent is passed on as a failed connection, so read_reply handles it
    // in the same way as an unreachable service and still supplies a toast.
    const password_change::Outcome outcome =
        password_change::read_reply(reply.sent ? reply.result : HttpRequest::RESULT_CANT_CONNECT, reply.status,
                                    reply.body, context_.translations);
    // The fields are emptied only after a real change. After a failure the entries stay, so one
    // mistake does not mean typing all three again.
    if (outcome.changed) {
        current_field_->clear();
        new_field_->clear();
        confirm_field_->clear();
    }
    _toast(outcome.toast);
}

// Looks the key up in this page's own table and fills in the placeholders: "points" with 30 gives
// "30 pts".
QString ProfilePage::_text(const QString &key, const QHash<QString, QString> &values) const {
    return context_.translations.t(TEXTS, key, values);
}

void ProfilePage::_toast(const QString &text) { Toast::show_text(this, text, TOAST_MS); }
