/*
 * Builds the home menu over a moving backdrop and keeps its top bar in step with the session.
 * Fresh figures take one path: a profile reply updates the session's balances, the session emits
 * user_changed, and the slot connected in the constructor rewrites the labels. The request goes
 * out once at construction and again on each timer tick. Tiles lead to other screens until a
 * logout has begun, while the settings tile opens or closes an overlay that is placed by hand over
 * the page.
 */
#include "screen/home_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "core/sound_setting.h"
#include "models/user_profile.h"
#include "widgets/cached_face_button.h"
#include "widgets/floating_signs.h"
#include "widgets/global_theme.h"
#include "widgets/glow_panel.h"
#include "widgets/screen_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

using screen_kit::pixel_font;

constexpr int STAR_COUNT = 30;
constexpr int BALL_COUNT = 15;
constexpr double BALL_SIZE = 40.0;

// The home screen reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"play", u"▶  PLAY", u"", u"", u""},
    {u"deposit", u"💰  DEPOSIT", u"", u"", u""},
    {u"withdraw", u"💸  WITHDRAW", u"", u"", u""},
    {u"history", u"📜  HISTORY", u"", u"", u""},
    {u"leaderboard", u"🏆  LEADERBOARD", u"", u"", u""},
    {u"profile", u"👤  PROFILE", u"", u"", u""},
    {u"settings", u"⚙  SETTINGS", u"", u"", u""},
    {u"recent_games", u"🕹 RECENT GAMES", u"", u"", u""},
    {u"settings_title", u"⚙ Paramètres", u"", u"", u""},
    {u"sound_on", u"🔊 Son: ACTIVÉ", u"", u"", u""},
    {u"sound_off", u"🔇 Son: DÉSACTIVÉ", u"", u"", u""},
    {u"logout", u"🚪 Déconnexion", u"", u"", u""},
};

// Leaves the text empty; _show_user writes it once a player's record is at hand.
QLabel *plain_label(const QString &name, int pixels, bool bold, const QColor &colour, QWidget *parent) {
    return screen_kit::text_label(name, {pixels, bold, colour}, parent);
}

}  // namespace

HomePage::HomePage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    profile_ = new ServiceRequest(context_.config, &context_.session, this);
    // These four steps keep their order. The backdrop is created first, so siblings made later
    // stack above it, and _add_recent_games_button needs the main_menu_ column that _build_layout
    // creates.
    _build_decoration();
    _build_layout();
    _wire_buttons();
    _add_recent_games_button();
    // The balls sway in the rows the controls leave free: one passing
    // behind a tile would cross its caption.
    decoration_->keep_clear_of({findChild<QWidget *>(QStringLiteral("top_bar")), play_button_, deposit_button_,
                                withdraw_button_, history_button_, leaderboard_button_,
                                findChild<QWidget *>(QStringLiteral("recent_games_glow")), profile_button_,
                                settings_button_});
    enter(FADE_SECONDS);

    // The timer runs whether or not somebody is signed in; refresh_user_balance returns early on a
    // tick without a player.
    balance_refresh_timer_.setInterval(REFRESH_INTERVAL_MS);
    connect(&balance_refresh_timer_, &QTimer::timeout, this, &HomePage::refresh_user_balance);
    balance_refresh_timer_.start();

    // Every screen that changes the record tells the session; the top bar
    // follows, while a player is signed in.
    connect(&context_.session, &GlobalSession::user_changed, this, [this](const User &user) {
        // A change that arrives with nobody signed in leaves the last name and balances in the
        // labels.
        if (context_.session.is_user_logged_in()) {
            _show_user(user);
        }
    });
    // The labels are filled at once from the session's record, and the first request then goes out
    // without waiting 30 s for a tick.
    load_user_data();
    refresh_user_balance();
}

// QString::number ignores the locale: 1234.5 gives "1234.50", with a point and no thousands
// separator, in every language.
QString HomePage::format_balance(double amount) { return QString::number(amount, 'f', 2); }

QString HomePage::_text(const QString &key) const { return context_.translations.t(TEXTS, key); }

void HomePage::_build_decoration() {
    decoration_ = new FloatingSigns(this);
    decoration_->set_backdrop(FloatingSigns::Backdrop::Diagonal, GlobalTheme::COLOR_HOME_SKY_TOP,
                              GlobalTheme::COLOR_HOME_SKY_BOTTOM);
    // A local generator seeded from the global one, so the arrangement is not the same each time
    // the page is made.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    decoration_->set_sprites(FloatingSigns::star_field(STAR_COUNT, BALL_COUNT, BALL_SIZE, random));
}

// Stacks the top bar, the menu column and the bottom row. The stretch after the bar and the one
// after the menu both weigh 1, so spare height is split evenly: 200 px left over puts 100 above
// the tiles and 100 below them.
void HomePage::_build_layout() {
    auto *screen = new QVBoxLayout(this);
    screen_kit::set_margins(screen, {28, 28, 28, 28}, 20);

    // Its box is drawn once and kept: stars pass behind it at every frame.
    auto *top_bar = new CachedStyledPanel(this);
    // The name is used twice more: the style rule below selects by it, and the constructor finds
    // the panel by it for keep_clear_of. A rename has to reach all three places.
    top_bar->setObjectName(QStringLiteral("top_bar"));
    top_bar->setStyleSheet(QStringLiteral("#top_bar { background-color: %1; border: 2px solid %2; border-radius: 20px; }")
                               .arg(GlobalTheme::css_color(GlobalTheme::COLOR_TOP_BAR),
                                    GlobalTheme::css_color(GlobalTheme::COLOR_TOP_BAR_BORDER)));
    // The name over the two balances: a long e-mail or phone number and two
    // balances in the thousands do not share one line of a small phone.
    auto *bar = new QVBoxLayout(top_bar);
    screen_kit::set_margins(bar, {20, 14, 20, 14}, 6);
    auto *balances = new QHBoxLayout;
    screen_kit::set_margins(balances, {}, 14);
    name_label_ = plain_label(QStringLiteral("name_label"), 26, true, GlobalTheme::COLOR_TEXT_WHITE, top_bar);
    name_label_->setAlignment(Qt::AlignCenter);
    played_balance_label_ =
        plain_label(QStringLiteral("played_balance_label"), 26, true, GlobalTheme::COLOR_PLAYABLE, top_bar);
    real_balance_label_ =
        plain_label(QStringLiteral("real_balance_label"), 26, true, GlobalTheme::COLOR_WITHDRAWABLE, top_bar);
    bar->addWidget(name_label_);
    // Three equal stretches spread the two balances over the bar: with 90 px to spare, about 30 go
    // to each side and 30 between them.
    balances->addStretch(1);
    balances->addWidget(played_balance_label_);
    balances->addStretch(1);
    balances->addWidget(real_balance_label_);
    balances->addStretch(1);
    bar->addLayout(balances);
    screen->addWidget(top_bar);
    screen->addStretch(1);

    using screen_kit::tile_button;
    const QColor panel = GlobalTheme::COLOR_TILE;
    const QColor cyan = GlobalTheme::COLOR_TILE_BORDER;
    const QColor gold = GlobalTheme::COLOR_TILE_GOLD_BORDER;
    // Kept in a member because _add_recent_games_button appends to this column later, which puts
    // its button below the leaderboard tile.
    main_menu_ = new QVBoxLayout;
    screen_kit::set_margins(main_menu_, {}, 16);
    play_button_ = tile_button(QStringLiteral("play_button"), _text(QStringLiteral("play")), GlobalTheme::COLOR_PLAY_TILE,
                               GlobalTheme::COLOR_PLAY_TILE_BORDER, this);
    screen_kit::set_min_height(play_button_, 104, true);
    screen_kit::set_font(play_button_, 36, true);
    deposit_button_ = tile_button(QStringLiteral("deposit_button"), _text(QStringLiteral("deposit")), panel, cyan, this);
    withdraw_button_ = tile_button(QStringLiteral("withdraw_button"), _text(QStringLiteral("withdraw")), panel, cyan, this);
    history_button_ = tile_button(QStringLiteral("history_button"), _text(QStringLiteral("history")), panel, cyan, this);
    leaderboard_button_ =
        tile_button(QStringLiteral("leaderboard_button"), _text(QStringLiteral("leaderboard")), panel, cyan, this);
    // The order in this list is the order on screen, from top to bottom.
    for (QPushButton *button : {play_button_, deposit_button_, withdraw_button_, history_button_, leaderboard_button_}) {
        main_menu_->addWidget(button);
    }
    screen->addLayout(main_menu_);
    screen->addStretch(1);

    auto *bottom_bar = new QHBoxLayout;
    screen_kit::set_margins(bottom_bar, {}, 16);
    profile_button_ = tile_button(QStringLiteral("profile_button"), _text(QStringLiteral("profile")), panel,
                                  gold, this);
    settings_button_ = tile_button(QStringLiteral("settings_button"), _text(QStringLiteral("settings")), panel,
                                   gold, this);
    bottom_bar->addWidget(profile_button_);
    bottom_bar->addWidget(settings_button_);
    screen->addLayout(bottom_bar);
}

// Connects the tiles that exist after _build_layout. The recent games button is made later and
// connects itself in its own method.
void HomePage::_wire_buttons() {
    const auto wire = [this](QPushButton *button, ScreenId screen_id) {
        if (!button) {
            return;
        }
        // logging_out_ is read when the click arrives, not when the tile is wired, so a click
        // after _logout has begun does not start another change of screen.
        connect(button, &QPushButton::clicked, this, [this, screen_id] {
            if (!logging_out_) {
                go_to(screen_id);
            }
        });
    };
    if (!play_button_) {
        console::error(QStringLiteral("play_button is null"));
    }
    wire(play_button_, screen_ids::BALL_SORT_STAKES);
    wire(deposit_button_, screen_ids::DEPOSIT);
    wire(withdraw_button_, screen_ids::WITHDRAW);
    wire(history_button_, screen_ids::HISTORY);
    wire(leaderboard_button_, screen_ids::RANKING);
    wire(profile_button_, screen_ids::PROFILE);
    // Settings stays on this page, so it does not go through wire; _toggle_settings makes the
    // logout check itself.
    if (settings_button_) {
        connect(settings_button_, &QPushButton::clicked, this, &HomePage::_toggle_settings);
    }
}

void HomePage::_add_recent_games_button() {
    // The glow is painted around the button by a holder of its own: a blur
    // effect on the button would be redone every frame the balls pass
    // behind it.
    auto *glow = new GlowPanel(this);
    // The constructor looks the panel up by this name to keep the balls away from it.
    glow->setObjectName(QStringLiteral("recent_games_glow"));
    glow->set_colours(Qt::transparent, Qt::transparent, GlobalTheme::COLOR_GREEN_GLOW);
    glow->set_radius(18);
    glow->set_glow_size(10);
    auto *holder = new QVBoxLayout(glow);
    holder->setContentsMargins(0, 0, 0, 0);

    recent_games_button_ = new CachedFaceButton(_text(QStringLiteral("recent_games")), glow);
    recent_games_button_->setObjectName(QStringLiteral("recent_games_button"));
    screen_kit::follow_scale(recent_games_button_, [this](const ScreenScale &scale) {
        recent_games_button_->setFixedHeight(scale.touch_px(60));
    });
    // The button widens with the menu, while its height stays at the scaled value set above
    // instead of taking a share of the column's spare height.
    recent_games_button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    screen_kit::set_font(recent_games_button_, 16, true);
    recent_games_button_->setCursor(Qt::PointingHandCursor);
    const QString look = QStringLiteral("background-color: %1; border: 3px solid %2; border-radius: 18px; color: white;")
                             .arg(GlobalTheme::css_color(GlobalTheme::COLOR_GREEN_BUTTON),
                                  GlobalTheme::css_color(GlobalTheme::COLOR_GREEN_BUTTON_BORDER));
    // arg() puts the one look in for all three %1 marks, so the button looks the same at rest,
    // hovered and pressed.
    recent_games_button_->setStyleSheet(
        QStringLiteral("QPushButton { %1 } QPushButton:hover { %1 } QPushButton:pressed { %1 }").arg(look));
    holder->addWidget(recent_games_button_);
    main_menu_->addWidget(glow);
    connect(recent_games_button_, &QPushButton::clicked, this, [this] {
        if (!logging_out_) {
            go_to(screen_ids::RECENT_GAMES);
        }
    });
}

// Works from what the session already holds and asks the service for nothing.
void HomePage::load_user_data() {
    if (!require_sign_in()) {
        return;
    }
    _show_user(context_.session.user());
}

// The name comes from the session and the balances from the argument, so a caller should pass the
// record the session holds now, or the bar would mix two players' data.
void HomePage::_show_user(const User &user) {
    name_label_->setText(context_.session.get_display_name());
    played_balance_label_->setText(QStringLiteral("🎮 ") + format_balance(user.played_balance));
    real_balance_label_->setText(QStringLiteral("💵 ") + format_balance(user.real_balance));
}

// Sign-in is checked here when the request is sent; a player who leaves before the reply is dealt
// with in _apply_profile.
void HomePage::refresh_user_balance() {
    if (!context_.session.is_user_logged_in()) {
        return;
    }
    // Every refresh goes out on its own: a slow reply never holds up the
    // next one, and replies are applied as they come. Failures are quiet:
    // the next tick tries again.
    UserProfile::fetch(*profile_, [this](const UserProfile &profile) {
        if (profile.ok) {
            _apply_profile(profile);
        }
    });
}

void HomePage::_apply_profile(const UserProfile &profile) {
    GlobalSession &session = context_.session;
    // False for a player who logged out while the reply was on its way, or
    // a reply that carries no balance; the top bar follows user_changed.
    if (!session.update_balances(profile.balances.played, profile.balances.real)) {
        return;
    }
    // Read back after the update, so the log shows what the session now holds. QString::number
    // without a format keeps six significant digits: 12345.67 is logged as 12345.7, though the
    // label reads 12345.67.
    const User user = session.user();
    console::print(QStringLiteral("Balance refreshed: played=") + QString::number(user.played_balance) +
                   QStringLiteral(" real=") + QString::number(user.real_balance));
}

// An open panel can be closed at any moment, but none is opened once logout has begun: _logout
// disables the buttons it finds at that time, and a panel made afterwards would come with live
// ones.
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

// The panel is built anew at each opening, so the sound button starts from the setting as it is
// stored now.
void HomePage::_open_settings() {
    const bool sound_on = SoundSetting::read_stored(context_.data_dir);

    auto *panel = new GlowPanel(this);
    panel->setObjectName(QStringLiteral("settings_panel"));
    panel->set_colours(GlobalTheme::COLOR_SETTINGS_PANEL, GlobalTheme::COLOR_SETTINGS_PANEL_BORDER,
                       GlobalTheme::COLOR_SETTINGS_PANEL_GLOW);
    panel->set_radius(18);
    panel->set_glow_size(8);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 10, 16, 12);  // inside the glow's margins
    column->setSpacing(8);

    auto *title = screen_kit::text_label(QStringLiteral("settings_title"),
                                         {20, true, GlobalTheme::COLOR_TEXT_WHITE, Qt::AlignCenter}, panel,
                                         _text(QStringLiteral("settings_title")));
    column->addWidget(title);

    auto *sound_button = new QPushButton(panel);
    sound_button->setObjectName(QStringLiteral("sound_button"));
    // The heights must fit the fixed PANEL_HEIGHT of 190. Two buttons of 46, two gaps of 8 and
    // margins of 10 and 12 take 130, which leaves 60 for the title and the glow's margins.
    sound_button->setMinimumHeight(46);
    sound_button->setFont(pixel_font(18, true));
    sound_button->setCursor(Qt::PointingHandCursor);
    _show_sound_state(sound_button, sound_on);
    connect(sound_button, &QPushButton::clicked, this, &HomePage::_toggle_sound);
    column->addWidget(sound_button);

    auto *logout_button = new QPushButton(_text(QStringLiteral("logout")), panel);
    logout_button->setObjectName(QStringLiteral("logout_button"));
    logout_button->setMinimumHeight(46);
    logout_button->setFont(pixel_font(18, true));
    logout_button->setCursor(Qt::PointingHandCursor);
    screen_kit::apply_filled_look(logout_button, GlobalTheme::COLOR_LOGOUT, 14);
    connect(logout_button, &QPushButton::clicked, this, &HomePage::_logout);
    column->addWidget(logout_button);

    // Set before placing, since _place_settings_panel does nothing while the pointer is null. The
    // panel is in no layout, and a child added to a visible page stays hidden until show();
    // raise() then puts it above the tiles.
    settings_panel_ = panel;
    _place_settings_panel();
    panel->show();
    panel->raise();
}

// Uses deleteLater because _logout comes here from a click on a button inside this panel, and that
// button must outlive its own signal. Hiding takes the panel off the screen at once, and clearing
// the pointer lets the next toggle build a new one before the old one is destroyed.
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
    // On a page 360 wide, min(328, 300) gives 300 and the left edge is at 30; at 320 wide it gives
    // 288 with the edge at 16. Below 32 the difference is negative, and max() turns it into 0. At
    // a height of 640 the panel spans 360 to 550, so 90 px stay free below it.
    const int panel_width = std::max(0, std::min(width() - PANEL_SIDE_MARGIN, PANEL_MAX_WIDTH));
    settings_panel_->setGeometry((width() - panel_width) / 2, height() - PANEL_BOTTOM_OFFSET, panel_width,
                                 PANEL_HEIGHT);
}

void HomePage::_show_sound_state(QPushButton *button, bool on) {
    button->setText(_text(on ? QStringLiteral("sound_on") : QStringLiteral("sound_off")));
    screen_kit::apply_filled_look(button, on ? GlobalTheme::COLOR_SOUND_ON : GlobalTheme::COLOR_SOUND_OFF, 14);
    // Keeps the state on the button itself, so it can be read without comparing captions.
    button->setProperty("sound_on", on);
}

void HomePage::_toggle_sound() {
    // The file is the state: another screen may have changed it since the
    // overlay opened, and the caption could be stale.
    const bool on = !SoundSetting::read_stored(context_.data_dir);
    if (!SoundSetting::write(context_.data_dir, context_.config, on)) {
        console::warn(QStringLiteral("Could not write the sound setting; it holds for this run only"));
    }
    // No member keeps the button, so it is looked up by name in the open panel. With the panel
    // closed there is nothing to redraw: the next opening reads the setting again.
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
    // Set before anything else, so a second call returns at once and the tiles stop navigating.
    // Nothing in this class sets it back; it holds for the rest of the page's life.
    logging_out_ = true;
    _close_settings();
    // The search goes through all levels of children, so it also finds the buttons of the panel
    // just closed, whose deletion is still pending.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setEnabled(false);
    }
    sign_out();
}

void HomePage::resizeEvent(QResizeEvent *event) {
    ScreenBase::resizeEvent(event);
    // The overlay is outside the layout and would keep its old place when the page changes size.
    // With no panel open this does nothing.
    _place_settings_panel();
}
