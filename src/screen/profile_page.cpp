#include "screen/profile_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/global_session.h"
#include "core/service_request.h"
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

QString field_json(const QJsonObject &profile, const char *key) {
    return profile_format::text_or_dash(profile.value(QLatin1String(key)));
}

QLineEdit *password_field(const QString &name, const QString &placeholder, QWidget *parent) {
    QLineEdit *field = screen_kit::themed_field(name, parent);
    field->setFont(pixel_font(17));
    field->setMinimumHeight(FIELD_HEIGHT);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}

}  // namespace

ProfilePage::ProfilePage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    profile_request_ =
        new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::NewerReplacesOlder);
    password_request_ =
        new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    QPushButton *back = make_back_button(screen_ids::HOME);
    back->setText(QStringLiteral("← BACK"));
    back->setMinimumHeight(48);
    back->setAccessibleName(QStringLiteral("Back to home"));
    top->addWidget(back);
    top->addStretch(1);
    layout->addLayout(top);
    QLabel *title = screen_kit::screen_title(QStringLiteral("My Profile"), this);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);

    column_ = new ScrollingList(QStringLiteral("profile_scroll"), QStringLiteral("profile_column"),
                                QMargins(4, 4, 4, 12), 8, this);
    layout->addWidget(column_, 1);

    enter(FADE_SECONDS);
    if (require_sign_in()) {
        _load_profile();
    }
}

void ProfilePage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    account_backdrop::paint(painter, rect());
}

void ProfilePage::_load_profile() {
    _show_line(QStringLiteral("loading_label"), QStringLiteral("Loading profile..."), GREY);
    profile_request_->get(QStringLiteral("/users/profile"), [this](const ServiceReply &reply) { _on_profile(reply); });
}

void ProfilePage::_show_line(const QString &name, const QString &text, const QColor &colour) {
    column_->clear();
    column_->add(screen_kit::text_label(name, {18, true, colour, Qt::AlignCenter, true}, column_->list(), text));
}

void ProfilePage::_on_profile(const ServiceReply &reply) {
    if (!reply.is_object() || reply.status != 200 || reply.object.isEmpty()) {
        // Unreachable counts as status 0.
        const int status = reply.transport_ok() ? reply.status : 0;
        _show_line(QStringLiteral("error_label"),
                   QStringLiteral("Failed to load profile (code %1)").arg(status), RED);
        return;
    }
    profile_ = reply.object;
    _build_sections();
}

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
    rule->setStyleSheet(QStringLiteral("background-color: %1;").arg(GlobalTheme::css_color(GOLD)));
    rows->addWidget(rule);
    column_->add(section);
    return rows;
}

void ProfilePage::_add_row(QVBoxLayout *section, const QString &name, const QString &label, const QString &value,
                           const QColor &colour, bool copyable) {
    QWidget *parent = section->parentWidget();
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *caption = screen_kit::text_label(name + QStringLiteral("_label"), {ROW_PX, true, LABEL}, parent,
                                             label + QLatin1Char(':'));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QLabel *shown = screen_kit::text_label(name + QStringLiteral("_value"), {ROW_PX, true, colour, {}, true}, parent,
                                           breakable(value));
    shown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    shown->setAccessibleName(label + QStringLiteral(": ") + value);
    row->addWidget(caption);
    row->addWidget(shown, 1);
    if (copyable) {
        auto *copy = new QPushButton(QStringLiteral("[Copy]"), parent);
        copy->setObjectName(name + QStringLiteral("_copy"));
        copy->setFlat(true);
        copy->setCursor(Qt::PointingHandCursor);
        copy->setFont(pixel_font(15, true));
        copy->setMinimumHeight(44);
        copy->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                           " padding: 0 6px; } QPushButton:pressed { color: white; }")
                                .arg(GlobalTheme::css_color(LIGHT_BLUE)));
        copy->setAccessibleName(QStringLiteral("Copy ") + label);
        connect(copy, &QPushButton::clicked, this, [this, value] { _copy(value, QStringLiteral("Copied!")); });
        row->addWidget(copy, 0, Qt::AlignVCenter);
    }
    section->addLayout(row);
}

void ProfilePage::_build_sections() {
    column_->clear();
    const QJsonObject &p = profile_;
    column_->add(screen_kit::text_label(QStringLiteral("display_name"), {26, true, PLAIN, Qt::AlignCenter, true},
                                        column_->list(), breakable(profile_format::display_name(p))));

    QVBoxLayout *account = _add_section(QStringLiteral("account_section"), QStringLiteral("Account Info"));
    const QString id = profile_format::user_id(p);
    _add_row(account, QStringLiteral("user_id"), QStringLiteral("User ID"), id, GOLD, id != QLatin1String("#"));
    _add_row(account, QStringLiteral("email"), QStringLiteral("Email"), field_json(p, "email"), PLAIN, false);
    _add_row(account, QStringLiteral("phone"), QStringLiteral("Phone"), field_json(p, "phone"), PLAIN, false);
    _add_row(account, QStringLiteral("country"), QStringLiteral("Country"), profile_format::country(p), PLAIN, false);
    _add_row(account, QStringLiteral("joined"), QStringLiteral("Joined"), profile_format::date(p.value("created_at")),
             PLAIN, false);
    _add_row(account, QStringLiteral("last_login"), QStringLiteral("Last Login"),
             profile_format::date(p.value("last_login")), PLAIN, false);

    QVBoxLayout *balances = _add_section(QStringLiteral("balances_section"), QStringLiteral("Balances"));
    auto *box = new QFrame(balances->parentWidget());
    box->setObjectName(QStringLiteral("balances_box"));
    box->setStyleSheet(QStringLiteral("#balances_box { background-color: %1; border: 1px solid %2;"
                                      " border-radius: 10px; }")
                           .arg(GlobalTheme::css_color(GlobalTheme::COLOR_CARD_BG),
                                GlobalTheme::css_color(GlobalTheme::COLOR_VIOLET_BORDER)));
    auto *boxed = new QVBoxLayout(box);
    boxed->setContentsMargins(12, 8, 12, 8);
    boxed->setSpacing(4);
    balances->addWidget(box);
    _add_row(boxed, QStringLiteral("play_balance"), QStringLiteral("Play Balance"),
             profile_format::coins(p.value("played_balance")), GOLD, false);
    _add_row(boxed, QStringLiteral("withdraw_balance"), QStringLiteral("Withdraw Balance"),
             profile_format::coins(p.value("real_balance")), GREEN, false);
    _add_row(boxed, QStringLiteral("tournament_points"), QStringLiteral("Tournament pts"),
             profile_format::whole(p.value("pt_competition")) + QStringLiteral(" pts"), BLUE, false);

    QVBoxLayout *stats = _add_section(QStringLiteral("stats_section"), QStringLiteral("Game Stats"));
    _add_row(stats, QStringLiteral("wins"), QStringLiteral("Wins"), profile_format::whole(p.value("wins")), GREEN, false);
    _add_row(stats, QStringLiteral("losses"), QStringLiteral("Losses"), profile_format::whole(p.value("losses")), RED,
             false);
    _add_row(stats, QStringLiteral("draws"), QStringLiteral("Draws"), profile_format::whole(p.value("draws")), GOLD,
             false);
    _add_row(stats, QStringLiteral("total_games"), QStringLiteral("Total Games"), profile_format::total_games(p),
             LIGHT_BLUE, false);
    _add_row(stats, QStringLiteral("win_rate"), QStringLiteral("Win Rate"), profile_format::win_rate(p.value("win_rate")),
             GREEN, false);

    QVBoxLayout *referral = _add_section(QStringLiteral("referral_section"), QStringLiteral("Referral Program"));
    const QString code = profile_format::referral_code(p);
    _add_row(referral, QStringLiteral("referral_code"), QStringLiteral("Referral Code"),
             code.isEmpty() ? QStringLiteral("-") : code, GOLD, !code.isEmpty());
    _add_row(referral, QStringLiteral("referral_count"), QStringLiteral("People Referred"),
             profile_format::whole(p.value("referral_count")) + QStringLiteral(" people"), PLAIN, false);
    _add_row(referral, QStringLiteral("referral_earnings"), QStringLiteral("Referral Earnings"),
             profile_format::coins(p.value("referral_earnings")), GREEN, false);
    if (!code.isEmpty()) {
        QPushButton *link = screen_kit::action_button(QStringLiteral("copy_link_button"),
                                                      QStringLiteral("Copy Referral Link"), referral->parentWidget(),
                                                      18, 48);
        const QString url = profile_format::referral_link(context_.config.get_base_url(), code);
        connect(link, &QPushButton::clicked, this, [this, url] { _copy(url, QStringLiteral("Referral link copied!")); });
        referral->addWidget(link);
    }

    QVBoxLayout *security = _add_section(QStringLiteral("security_section"), QStringLiteral("🔐 Security"));
    QWidget *owner = security->parentWidget();
    current_field_ = password_field(QStringLiteral("current_password_field"), QStringLiteral("🔑 Current password"), owner);
    new_field_ = password_field(QStringLiteral("new_password_field"), QStringLiteral("🆕 New password  (min 6 chars)"),
                                owner);
    confirm_field_ =
        password_field(QStringLiteral("confirm_password_field"), QStringLiteral("✅ Confirm new password"), owner);
    security->addWidget(current_field_);
    security->addWidget(new_field_);
    security->addWidget(confirm_field_);
    change_button_ = screen_kit::action_button(QStringLiteral("change_password_button"),
                                               QStringLiteral("🔒 Change Password"), owner, 18, 48);
    connect(change_button_, &QPushButton::clicked, this, &ProfilePage::_change_password);
    security->addWidget(change_button_);
}

void ProfilePage::_copy(const QString &text, const QString &toast) {
    QGuiApplication::clipboard()->setText(text);
    _toast(toast);
}

void ProfilePage::_change_password() {
    const QString problem =
        password_change::first_problem(current_field_->text(), new_field_->text(), confirm_field_->text());
    if (!problem.isEmpty()) {
        _toast(problem);
        return;
    }
    const QJsonObject body{{QStringLiteral("current_password"), current_field_->text().trimmed()},
                           {QStringLiteral("new_password"), new_field_->text().trimmed()},
                           {QStringLiteral("confirm_password"), confirm_field_->text().trimmed()}};
    change_button_->setEnabled(false);
    password_request_->post(QStringLiteral("/users/change-password"), body,
                            [this](const ServiceReply &reply) { _on_password_changed(reply); });
}

void ProfilePage::_on_password_changed(const ServiceReply &reply) {
    change_button_->setEnabled(true);
    const password_change::Outcome outcome =
        password_change::read_reply(reply.sent ? reply.result : HttpRequest::RESULT_CANT_CONNECT, reply.status,
                                    reply.body);
    if (outcome.changed) {
        current_field_->clear();
        new_field_->clear();
        confirm_field_->clear();
    }
    _toast(outcome.toast);
}

void ProfilePage::_toast(const QString &text) { Toast::show_text(this, text, TOAST_MS); }
