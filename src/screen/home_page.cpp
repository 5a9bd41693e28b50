#include "screen/home_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/http_request.h"
#include "core/json_util.h"
#include "core/page_animator.h"
#include "core/sound_setting.h"
#include "screen/screen_style.h"
#include "services/tovi_notices.h"
#include "widgets/floating_signs.h"
#include "widgets/glow_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using screen_style::pixel_font;

constexpr int STAR_COUNT = 30;
constexpr int BALL_COUNT = 15;
constexpr double BALL_SIZE = 40.0;

const QString SOUND_ON_TEXT = QStringLiteral("🔊 Son: ACTIVÉ");
const QString SOUND_OFF_TEXT = QStringLiteral("🔇 Son: DÉSACTIVÉ");
const QColor SOUND_ON_FILL(46, 160, 67);
const QColor SOUND_OFF_FILL(120, 16, 24);
const QColor LOGOUT_FILL(211, 47, 47);

QString rgb(const QColor &c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A filled rounded button that looks the same pressed or not; the overlay's
// buttons tell their state by colour and caption only.
QString filled_button_sheet(const QColor &fill, int radius) {
    const QString box = QStringLiteral("background-color: %1; border: 2px solid %2; border-radius: %3px;"
                                       " color: white; padding: 4px 10px;")
                            .arg(rgb(fill), rgb(fill.lighter(140)))
                            .arg(radius);
    return QStringLiteral("QPushButton { %1 } QPushButton:hover { %1 } QPushButton:pressed { %1 }").arg(box);
}

QPushButton *menu_button(const QString &name, const QString &caption, const QColor &fill,
                         const QColor &border, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumHeight(84);
    button->setFont(pixel_font(28, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 3px solid %2; border-radius: 22px;"
                       " color: white; }"
                       " QPushButton:hover, QPushButton:pressed { background-color: %3; }")
            .arg(rgb(fill), rgb(border), rgb(fill.lighter(125))));
    return button;
}

QLabel *plain_label(const QString &name, int pixels, bool bold, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(pixel_font(pixels, bold));
    return label;
}

// A balance the reply really carries: a number, or text holding one.
std::optional<double> balance_field(const QJsonObject &fields, const QString &key) {
    const QJsonValue value = fields.value(key);
    if (!value.isDouble() && !value.isString()) {
        return std::nullopt;
    }
    const double amount = json_util::real(value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(amount)) {
        return std::nullopt;
    }
    return amount;
}

}  // namespace

HomePage::HomePage(AppContext &context, QWidget *parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("screen/homePage"));
    _build_decoration();
    _build_layout();
    _wire_buttons();
    _add_recent_games_button();
    PageAnimator::fade_scale_in(this, FADE_SECONDS);

    balance_refresh_timer_.setInterval(REFRESH_INTERVAL_MS);
    connect(&balance_refresh_timer_, &QTimer::timeout, this, &HomePage::refresh_user_balance);
    balance_refresh_timer_.start();

    load_user_data();
    refresh_user_balance();
}

QString HomePage::format_balance(double amount) { return QString::number(amount, 'f', 2); }

void HomePage::_build_decoration() {
    decoration_ = new FloatingSigns(this);
    decoration_->set_backdrop(FloatingSigns::Backdrop::Diagonal, QColor(58, 18, 96), QColor(14, 6, 36));
    QRandomGenerator random(QRandomGenerator::global()->generate());
    decoration_->set_sprites(FloatingSigns::star_field(STAR_COUNT, BALL_COUNT, BALL_SIZE, random));
}

void HomePage::_build_layout() {
    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(28, 28, 28, 28);
    screen->setSpacing(20);

    auto *top_bar = new QWidget(this);
    top_bar->setObjectName(QStringLiteral("top_bar"));
    top_bar->setAttribute(Qt::WA_StyledBackground);
    top_bar->setStyleSheet(QStringLiteral("#top_bar { background-color: rgba(10, 6, 30, 170);"
                                          " border: 2px solid rgba(0, 168, 232, 160); border-radius: 20px; }"));
    auto *bar = new QHBoxLayout(top_bar);
    bar->setContentsMargins(20, 14, 20, 14);
    bar->setSpacing(14);
    name_label_ = plain_label(QStringLiteral("name_label"), 26, true, top_bar);
    name_label_->setStyleSheet(QStringLiteral("color: white;"));
    name_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    played_balance_label_ = plain_label(QStringLiteral("played_balance_label"), 26, true, top_bar);
    played_balance_label_->setStyleSheet(QStringLiteral("color: rgb(255, 214, 64);"));
    real_balance_label_ = plain_label(QStringLiteral("real_balance_label"), 26, true, top_bar);
    real_balance_label_->setStyleSheet(QStringLiteral("color: rgb(105, 240, 174);"));
    bar->addWidget(name_label_, 1);
    bar->addWidget(played_balance_label_);
    bar->addWidget(real_balance_label_);
    screen->addWidget(top_bar);
    screen->addStretch(1);

    const QColor panel(40, 22, 86, 215);
    const QColor cyan(0, 168, 232);
    main_menu_ = new QVBoxLayout;
    main_menu_->setSpacing(16);
    play_button_ = menu_button(QStringLiteral("play_button"), QStringLiteral("▶  PLAY"),
                               QColor(247, 148, 31, 235), QColor(255, 230, 51), this);
    play_button_->setMinimumHeight(104);
    play_button_->setFont(pixel_font(36, true));
    deposit_button_ = menu_button(QStringLiteral("deposit_button"), QStringLiteral("💰  DEPOSIT"), panel, cyan, this);
    withdraw_button_ = menu_button(QStringLiteral("withdraw_button"), QStringLiteral("💸  WITHDRAW"), panel, cyan, this);
    history_button_ = menu_button(QStringLiteral("history_button"), QStringLiteral("📜  HISTORY"), panel, cyan, this);
    leaderboard_button_ =
        menu_button(QStringLiteral("leaderboard_button"), QStringLiteral("🏆  LEADERBOARD"), panel, cyan, this);
    for (QPushButton *button : {play_button_, deposit_button_, withdraw_button_, history_button_, leaderboard_button_}) {
        main_menu_->addWidget(button);
    }
    screen->addLayout(main_menu_);
    screen->addStretch(1);

    auto *bottom_bar = new QHBoxLayout;
    bottom_bar->setSpacing(16);
    profile_button_ = menu_button(QStringLiteral("profile_button"), QStringLiteral("👤  PROFILE"), panel,
                                  QColor(255, 210, 60), this);
    settings_button_ = menu_button(QStringLiteral("settings_button"), QStringLiteral("⚙  SETTINGS"), panel,
                                   QColor(255, 210, 60), this);
    bottom_bar->addWidget(profile_button_);
    bottom_bar->addWidget(settings_button_);
    screen->addLayout(bottom_bar);
}

void HomePage::_wire_buttons() {
    const auto wire = [this](QPushButton *button, const QString &screen_id) {
        if (!button) {
            return;
        }
        connect(button, &QPushButton::clicked, this, [this, screen_id] {
            if (!logging_out_) {
                context_.session.safe_change_scene(screen_id);
            }
        });
    };
    if (!play_button_) {
        console::error(QStringLiteral("play_button is null"));
    }
    wire(play_button_, QStringLiteral("screen/ball_sort_before_play"));
    wire(deposit_button_, QStringLiteral("screen/depositPage"));
    wire(withdraw_button_, QStringLiteral("screen/withdrawPage"));
    wire(history_button_, QStringLiteral("screen/historyPage"));
    wire(leaderboard_button_, QStringLiteral("screen/rankingPage"));
    wire(profile_button_, QStringLiteral("screen/profilePage"));
    if (settings_button_) {
        connect(settings_button_, &QPushButton::clicked, this, &HomePage::_toggle_settings);
    }
}

void HomePage::_add_recent_games_button() {
    // The glow is painted around the button by a holder of its own: a blur
    // effect on the button would be redone every frame the balls pass
    // behind it.
    auto *glow = new GlowPanel(this);
    glow->setObjectName(QStringLiteral("recent_games_glow"));
    glow->set_colours(Qt::transparent, Qt::transparent, QColor(80, 255, 110));
    glow->set_radius(18);
    glow->set_glow_size(10);
    auto *holder = new QVBoxLayout(glow);
    holder->setContentsMargins(0, 0, 0, 0);

    recent_games_button_ = new QPushButton(QStringLiteral("🕹 RECENT GAMES"), glow);
    recent_games_button_->setObjectName(QStringLiteral("recent_games_button"));
    recent_games_button_->setFixedHeight(60);
    recent_games_button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    recent_games_button_->setFont(pixel_font(16, true));
    recent_games_button_->setCursor(Qt::PointingHandCursor);
    const QString look = QStringLiteral("background-color: rgb(27, 140, 58); border: 3px solid rgb(105, 255, 120);"
                                        " border-radius: 18px; color: white;");
    recent_games_button_->setStyleSheet(
        QStringLiteral("QPushButton { %1 } QPushButton:hover { %1 } QPushButton:pressed { %1 }").arg(look));
    holder->addWidget(recent_games_button_);
    main_menu_->addWidget(glow);
    connect(recent_games_button_, &QPushButton::clicked, this, [this] {
        if (!logging_out_) {
            context_.session.safe_change_scene(QStringLiteral("screen/recent_games"));
        }
    });
}

void HomePage::load_user_data() {
    const GlobalSession &session = context_.session;
    if (!session.is_user_logged_in()) {
        _go_to(QStringLiteral("screen/loginPage"));
        return;
    }
    const QJsonObject *user = session.get_user();
    const QJsonObject record = user ? *user : QJsonObject();
    name_label_->setText(session.get_display_name());
    played_balance_label_->setText(
        QStringLiteral("🎮 ") + format_balance(json_util::real(record.value(QStringLiteral("played_balance")))));
    real_balance_label_->setText(
        QStringLiteral("💵 ") + format_balance(json_util::real(record.value(QStringLiteral("real_balance")))));
}

void HomePage::refresh_user_balance() {
    if (!context_.session.is_user_logged_in()) {
        return;
    }
    // A request of its own each time: a slow reply never holds up the next
    // refresh, and replies are applied as they come.
    auto *request = new HttpRequest(this);
    context_.config.configure_http_request(*request);
    connect(request, &HttpRequest::request_completed, this,
            [this, request](int result, int status, const QStringList &, const QByteArray &body) {
                request->deleteLater();
                if (result != HttpRequest::RESULT_SUCCESS || status != 200) {
                    return;
                }
                if (const std::optional<QJsonObject> reply = json_util::parse_object(body)) {
                    _apply_profile_reply(*reply);
                }
            });
    const QStringList headers{QStringLiteral("Content-Type: application/json"),
                              QStringLiteral("Authorization: Bearer ") + context_.session.get_token()};
    if (request->request(context_.config.get_api_url(QStringLiteral("/users/profile")), headers) !=
        HttpRequest::OK) {
        delete request;  // quiet: the next tick tries again
    }
}

void HomePage::_apply_profile_reply(const QJsonObject &reply) {
    GlobalSession &session = context_.session;
    QJsonObject *user = session.get_user();
    if (!session.is_user_logged_in() || !user) {
        return;  // logged out while the reply was on its way
    }
    const QJsonObject fields =
        reply.contains(QStringLiteral("user")) ? reply.value(QStringLiteral("user")).toObject() : reply;
    const std::optional<double> played = balance_field(fields, QStringLiteral("played_balance"));
    const std::optional<double> real = balance_field(fields, QStringLiteral("real_balance"));
    if (!played && !real) {
        return;
    }
    QJsonObject record = *user;
    if (played) {
        record.insert(QStringLiteral("played_balance"), *played);
    }
    if (real) {
        record.insert(QStringLiteral("real_balance"), *real);
    }
    session.set_user_data(record);
    load_user_data();
    console::print(QStringLiteral("Balance refreshed: played=") +
                   QString::number(json_util::real(record.value(QStringLiteral("played_balance")))) +
                   QStringLiteral(" real=") +
                   QString::number(json_util::real(record.value(QStringLiteral("real_balance")))));
}

void HomePage::_toggle_settings() {
    if (settings_panel_) {
        _close_settings();
        return;
    }
    if (logging_out_) {
        return;
    }
    _open_settings();
}

void HomePage::_open_settings() {
    const bool sound_on = SoundSetting::read_stored(context_.data_dir);

    auto *panel = new GlowPanel(this);
    panel->setObjectName(QStringLiteral("settings_panel"));
    panel->set_colours(QColor(46, 16, 82, 245), QColor(170, 110, 255, 230), QColor(150, 80, 255));
    panel->set_radius(18);
    panel->set_glow_size(8);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 10, 16, 12);  // inside the glow's margins
    column->setSpacing(8);

    auto *title = plain_label(QStringLiteral("settings_title"), 20, true, panel);
    title->setText(QStringLiteral("⚙ Paramètres"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(title);

    auto *sound_button = new QPushButton(panel);
    sound_button->setObjectName(QStringLiteral("sound_button"));
    sound_button->setMinimumHeight(46);
    sound_button->setFont(pixel_font(18, true));
    sound_button->setCursor(Qt::PointingHandCursor);
    _show_sound_state(sound_button, sound_on);
    connect(sound_button, &QPushButton::clicked, this, &HomePage::_toggle_sound);
    column->addWidget(sound_button);

    auto *logout_button = new QPushButton(QStringLiteral("🚪 Déconnexion"), panel);
    logout_button->setObjectName(QStringLiteral("logout_button"));
    logout_button->setMinimumHeight(46);
    logout_button->setFont(pixel_font(18, true));
    logout_button->setCursor(Qt::PointingHandCursor);
    logout_button->setStyleSheet(filled_button_sheet(LOGOUT_FILL, 14));
    connect(logout_button, &QPushButton::clicked, this, &HomePage::_logout);
    column->addWidget(logout_button);

    settings_panel_ = panel;
    _place_settings_panel();
    panel->show();
    panel->raise();
}

void HomePage::_close_settings() {
    if (settings_panel_) {
        settings_panel_->hide();
        settings_panel_->deleteLater();
        settings_panel_ = nullptr;
    }
}

void HomePage::_place_settings_panel() {
    if (!settings_panel_) {
        return;
    }
    const int panel_width = std::max(0, std::min(width() - PANEL_SIDE_MARGIN, PANEL_MAX_WIDTH));
    settings_panel_->setGeometry((width() - panel_width) / 2, height() - PANEL_BOTTOM_OFFSET, panel_width,
                                 PANEL_HEIGHT);
}

void HomePage::_show_sound_state(QPushButton *button, bool on) {
    button->setText(on ? SOUND_ON_TEXT : SOUND_OFF_TEXT);
    button->setStyleSheet(filled_button_sheet(on ? SOUND_ON_FILL : SOUND_OFF_FILL, 14));
    button->setProperty("sound_on", on);
}

void HomePage::_toggle_sound() {
    // The file is the state: another screen may have changed it since the
    // overlay opened, and the caption could be stale.
    const bool on = !SoundSetting::read_stored(context_.data_dir);
    if (!SoundSetting::write(context_.data_dir, context_.config, on)) {
        console::warn(QStringLiteral("Could not write the sound setting; it holds for this run only"));
    }
    if (settings_panel_) {
        if (auto *button = settings_panel_->findChild<QPushButton *>(QStringLiteral("sound_button"))) {
            _show_sound_state(button, on);
        }
    }
}

void HomePage::_logout() {
    if (logging_out_) {
        return;
    }
    logging_out_ = true;
    _close_settings();
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setEnabled(false);
    }
    // The push token is withdrawn with the session token, so the session is
    // cleared only once that is done. The rest does not depend on this
    // screen: the player asked to be signed out, and that must happen even
    // if the screen has gone meanwhile.
    GlobalSession &session = context_.session;
    const auto finish = [&session] {
        session.clear_session();
        session.safe_change_scene(QStringLiteral("screen/loginPage"));
    };
    if (context_.notices) {
        context_.notices->forget_push(finish);
    } else {
        finish();
    }
}

void HomePage::_go_to(const QString &screen_id) {
    QMetaObject::invokeMethod(
        this, [this, screen_id] { context_.session.safe_change_scene(screen_id); }, Qt::QueuedConnection);
}

void HomePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _place_settings_panel();
}
