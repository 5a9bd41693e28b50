/*
 * Builds a scrollable column of settings and turns each click into a stored setting, an opened URL
 * or a sign-out. The constructor creates the widgets, shows the stored values in them and only
 * then connects the signals. Each toggle handler updates its label first and saves afterwards, so
 * the screen follows the click even when the write fails. Logout goes through a dialog and then
 * sets logging_out_, which locks the page's controls.
 */
#include "screen/settings_page.h"

#include "core/app_context.h"
#include "core/colour_marks_setting.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "core/sound_setting.h"
#include "platform/tone_output.h"
#include "platform/url_opener.h"
#include "screen/account_backdrop.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using screen_kit::pixel_font;

// Font size shared by the labels of both toggle rows.
constexpr int ROW_PX = 18;

constexpr LocalText TEXTS[] = {
    // The logout question is English in every language.
    {u"logout_title", u"Confirm Logout", u"", u"", u""},
    {u"logout_question", u"Are you sure you want to logout?", u"", u"", u""},
};

// The caption sits in a separate label, so the box needs no spacing beside its indicator. The 17px
// radius is half of the 34px height and rounds the ends. The colours fill the markers in order: %1
// border, %2 unchecked, %3 checked.
QString toggle_sheet() {
    return QStringLiteral("QCheckBox { spacing: 0; }"
                          " QCheckBox::indicator { width: 60px; height: 34px; border-radius: 17px;"
                          " border: 2px solid %1; background-color: %2; }"
                          " QCheckBox::indicator:checked { background-color: %3; }")
        .arg(GlobalTheme::css_color(GlobalTheme::COLOR_SETTINGS_PANEL_BORDER),
             GlobalTheme::css_color(GlobalTheme::COLOR_SOUND_OFF), GlobalTheme::css_color(GlobalTheme::COLOR_SOUND_ON));
}

}  // namespace

SettingsPage::SettingsPage(AppContext &context, QWidget *parent) : ScreenBase(context, SCREEN_ID, parent) {
    const GlobalTranslations &tr = context_.translations;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings_scroll"));
    // Lets the column follow the size of the viewport; without it the stretches above and below
    // the content would get no spare height to share.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll);

    // Needs no parent here: setWidget hands the column over to the scroll area, which then owns
    // it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("settings_column"));
    scroll->setWidget(page);
    // After the column is in: the look makes the column transparent too.
    screen_kit::apply_scroll_area(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(12);
    // Together with the stretch of 2 at the end, this puts the content above the middle: 300 spare
    // pixels split into 100 above and 200 below.
    column->addStretch(1);

    QLabel *title = screen_kit::screen_title(tr.t(QStringLiteral("settings_title")), page);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);

    auto *panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("settings_panel"));
    // The rule selects by object name, because a plain QFrame rule would also match the labels
    // inside the panel (QLabel is a QFrame) and draw a border around each.
    panel->setStyleSheet(QStringLiteral("#settings_panel { background-color: %1; border: 2px solid %2;"
                                        " border-radius: 16px; }")
                             .arg(GlobalTheme::css_color(GlobalTheme::COLOR_SETTINGS_PANEL),
                                  GlobalTheme::css_color(GlobalTheme::COLOR_SETTINGS_PANEL_BORDER)));
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    column->addWidget(panel);

    // Each call returns the toggle and stores the label through its last argument. Both pointers
    // must be set before the _show_..._state calls below, which use them unchecked.
    sound_toggle_ = _add_toggle_row(rows, QStringLiteral("sound"), &sound_label_);
    marks_toggle_ = _add_toggle_row(rows, QStringLiteral("marks"), &marks_label_);
    rows->addSpacing(8);

    update_button_ = screen_kit::action_button(QStringLiteral("update_button"),
                                               QStringLiteral("🔄 ") + tr.t(QStringLiteral("update_app"),
                                                                           QStringLiteral("Update App")),
                                               panel, 20, 52);
    logout_button_ = screen_kit::action_button(QStringLiteral("logout_button"), tr.t(QStringLiteral("logout")), panel,
                                               20, 52);
    // Kept in a member, unlike a button that only navigates would need, because _logout disables
    // it with the other controls.
    back_button_ = make_back_button(screen_ids::HOME);
    back_button_->setParent(panel);
    back_button_->setMinimumHeight(52);
    rows->addWidget(update_button_);
    rows->addWidget(logout_button_);
    rows->addWidget(back_button_);
    column->addStretch(2);

    // The toggles take the stored state before they are wired: opening the
    // screen sounds nothing, only a change by the player does.
    const bool sound_on = SoundSetting::read_stored(context_.data_dir);
    // setChecked does not emit clicked, so the label and the accessible name have to be set by a
    // call of their own.
    sound_toggle_->setChecked(sound_on);
    _show_sound_state(sound_on);
    const bool marks_on = ColourMarksSetting::read_stored(context_.data_dir);
    marks_toggle_->setChecked(marks_on);
    _show_marks_state(marks_on);
    // clicked carries the new checked state, which arrives as the handler's argument; the handlers
    // need not ask the box.
    connect(sound_toggle_, &QCheckBox::clicked, this, &SettingsPage::_toggle_sound);
    connect(marks_toggle_, &QCheckBox::clicked, this, &SettingsPage::_toggle_marks);
    connect(update_button_, &QPushButton::clicked, this, &SettingsPage::_open_download_page);
    connect(logout_button_, &QPushButton::clicked, this, &SettingsPage::_confirm_logout);

    enter(FADE_SECONDS);
}

// Builds one row and appends it to the given layout. The name is a prefix: "sound" gives the
// object names "sound_label" and "sound_toggle". The layout must already belong to a widget, since
// that widget becomes the parent of the label and the toggle.
QCheckBox *SettingsPage::_add_toggle_row(QVBoxLayout *rows, const QString &name, QLabel **label) {
    QWidget *panel = rows->parentWidget();
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    *label = screen_kit::text_label(name + QStringLiteral("_label"), {ROW_PX, true, {}, {}, true}, panel);
    auto *toggle = new QCheckBox(panel);
    toggle->setObjectName(name + QStringLiteral("_toggle"));
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setMinimumSize(64, 44);
    toggle->setStyleSheet(toggle_sheet());
    // The label takes the spare width, which pushes the toggle to the far end of the row.
    row->addWidget(*label, 1);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    rows->addLayout(row);
    return toggle;
}

void SettingsPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    account_backdrop::paint(painter, rect());
}

// Writes the state into the label and the toggle's accessible name. The box has no text of its
// own, so a screen reader depends on that name. Nothing is saved here, which lets the constructor
// use it too.
void SettingsPage::_show_sound_state(bool on) {
    const QString text = context_.translations.t(on ? QStringLiteral("game_sounds_on") : QStringLiteral("game_sounds_off"));
    sound_label_->setText(text);
    screen_kit::set_text_colour(sound_label_, on ? GlobalTheme::COLOR_STATUS_GREEN : GlobalTheme::COLOR_STATUS_RED);
    sound_toggle_->setAccessibleName(text);
}

// Works like _show_sound_state, except that off is shown in the light text colour instead of red.
void SettingsPage::_show_marks_state(bool on) {
    const QString text = context_.translations.t(on ? QStringLiteral("colour_blind_marks_on")
                                                    : QStringLiteral("colour_blind_marks_off"));
    marks_label_->setText(text);
    screen_kit::set_text_colour(marks_label_, on ? GlobalTheme::COLOR_STATUS_GREEN : GlobalTheme::COLOR_TEXT_LIGHT);
    marks_toggle_->setAccessibleName(text);
}

void SettingsPage::_toggle_sound(bool on) {
    _show_sound_state(on);
    // A failed write is only logged; the toggle and its label keep the new state.
    if (!SoundSetting::write(context_.data_dir, context_.config, on)) {
        console::warn(QStringLiteral("Could not write the sound setting; it holds for this run only"));
    }
    // The confirmation plays whatever the setting: it tells the change.
    context_.tones.play_settings_tone(on ? SettingsTone::On : SettingsTone::Off);
}

// Same order as _toggle_sound, but without a tone.
void SettingsPage::_toggle_marks(bool on) {
    _show_marks_state(on);
    if (!ColourMarksSetting::write(context_.data_dir, context_.config, on)) {
        console::warn(QStringLiteral("Could not write the colour-blind marks setting; it holds for this run only"));
    }
}

void SettingsPage::_open_download_page() {
    // The path starts with its own slash, so it is appended to the base URL as it stands.
    context_.urls.open(QUrl(context_.config.get_base_url() + QLatin1String(DOWNLOAD_PATH)));
}

void SettingsPage::_confirm_logout() {
    if (logging_out_) {
        return;
    }
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("logout_dialog");
    spec.title = context_.translations.t(TEXTS, QStringLiteral("logout_title"));
    spec.text = context_.translations.t(TEXTS, QStringLiteral("logout_question"));
    spec.standard = QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox *dialog = screen_kit::open_dialog(this, spec);
    // Only OK leads on to _logout. Cancel emits rejected, which is not connected, so the page
    // stays as it was.
    connect(dialog, &QMessageBox::accepted, this, &SettingsPage::_logout);
}

// Tests the flag again although _confirm_logout did, because the dialog is answered later than it
// is opened. Nothing in this class clears the flag, so the logout runs at most once per page.
void SettingsPage::_logout() {
    if (logging_out_) {
        return;
    }
    logging_out_ = true;
    // The casts give the list a single element type; a braced list of QCheckBox and QPushButton
    // pointers would not compile.
    for (QWidget *control : {static_cast<QWidget *>(sound_toggle_), static_cast<QWidget *>(marks_toggle_),
                             static_cast<QWidget *>(update_button_), static_cast<QWidget *>(logout_button_),
                             static_cast<QWidget *>(back_button_)}) {
        control->setEnabled(false);
    }
    // Comes last, when the flag is set and the controls no longer react.
    sign_out();
}
