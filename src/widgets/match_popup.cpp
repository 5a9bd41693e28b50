/*
 * Covers a screen with a dimmed layer and a centred panel that tells how a match ended and offers
 * one button. The kind picks the texts, the object name, the colours and the drawn height. The
 * widgets are built once in the constructor, and place() fits the panel to them on open() and,
 * while the popup is visible, on a resize of the screen or a new scale. A press of the button is
 * only passed on as button_pressed(); the popup neither hides nor deletes itself.
 */
#include "widgets/match_popup.h"

#include "core/global_translations.h"
#include "core/local_text.h"

#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int SIDE_ROOM = 16;  // screen left free around the panel
constexpr int EMOJI_PX = 72;
constexpr int TITLE_PX = 34;
constexpr int MESSAGE_PX = 22;
constexpr int EXTRA_PX = 20;
constexpr int BUTTON_PX = 24;
constexpr int BORDER_PX = 3;
constexpr int RADIUS_PX = 20;

// The endings read the same in every language.
constexpr LocalText TEXTS[] = {
    {u"win_title", u"YOU WON!", u"", u"", u""},
    {u"win_message", u"Congratulations! Victory is yours!", u"", u"", u""},
    {u"win_button", u"Play Again", u"", u"", u""},
    {u"loss_title", u"YOU LOST", u"", u"", u""},
    {u"loss_message", u"You lost this game. Better luck next time!", u"", u"", u""},
    {u"loss_button", u"OK", u"", u"", u""},
    {u"draw_title", u"DRAW", u"", u"", u""},
    {u"draw_message", u"Both players lose 5%\n95% returned", u"", u"", u""},
    {u"draw_button", u"Continue", u"", u"", u""},
    {u"crash_title", u"GAME CRASHED", u"", u"", u""},
    {u"crash_message", u"No moves for 5 minutes.\nYour balance has been returned.", u"", u"", u""},
    {u"crash_extra", u"✅ Balance restored!", u"", u"", u""},
    {u"crash_button", u"Back to Menu", u"", u"", u""},
};

}  // namespace

// An empty extra text makes the constructor leave that label out; only the crash supplies one. The
// keys must match those in TEXTS. The return after the switch is reached only by a value outside
// the enum.
MatchPopup::Texts MatchPopup::texts_of(Kind kind, const GlobalTranslations &texts) {
    const auto text = [&texts](const char *key) { return texts.t(TEXTS, QLatin1String(key)); };
    switch (kind) {
    case Kind::Win:
        return {QStringLiteral("🏆"), text("win_title"), text("win_message"), {}, text("win_button")};
    case Kind::Loss:
        return {QStringLiteral("💔"), text("loss_title"), text("loss_message"), {}, text("loss_button")};
    case Kind::Draw:
        return {QStringLiteral("🤝"), text("draw_title"), text("draw_message"), {}, text("draw_button")};
    case Kind::Crash:
        return {QStringLiteral("⚡"), text("crash_title"), text("crash_message"), text("crash_extra"),
                text("crash_button")};
    }
    return {};
}

QString MatchPopup::name_of(Kind kind) {
    switch (kind) {
    case Kind::Win: return QStringLiteral("match_popup_win");
    case Kind::Loss: return QStringLiteral("match_popup_loss");
    case Kind::Draw: return QStringLiteral("match_popup_draw");
    case Kind::Crash: return QStringLiteral("match_popup_crash");
    }
    return {};
}

MatchPopup::MatchPopup(Kind kind, const GlobalTranslations &translations, QWidget *screen)
    : QWidget(screen), kind_(kind) {
    setObjectName(name_of(kind));
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
    const bool crash = kind == Kind::Crash;
    const Texts texts = texts_of(kind, translations);

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("match_popup_panel"));
    const QColor fill = crash ? CRASH_FILL : PANEL_FILL;
    const QColor border = crash ? CRASH_BORDER : PANEL_BORDER;
    // The colours are captured by value because the callback can run after the constructor has
    // ended. arg() fills the lowest number first, whatever its place in the text, so the two
    // colours take %1 and %2 and the sizes %3 and %4.
    screen_kit::follow_scale(panel_, [this, fill, border](const ScreenScale &scale) {
        panel_->setStyleSheet(QStringLiteral("#match_popup_panel { background-color: %1; border: %3px solid %2;"
                                             " border-radius: %4px; }")
                                  .arg(GlobalTheme::css_color(fill), GlobalTheme::css_color(border))
                                  .arg(scale.px(BORDER_PX))
                                  .arg(scale.px(RADIUS_PX)));
    });

    auto *column = new QVBoxLayout(panel_);
    screen_kit::set_margins(column, {20, 16, 20, 20}, 6);
    const Qt::Alignment centre = Qt::AlignCenter;
    // A glyph drawn as text rather than in colour still shows on the dark panel.
    column->addWidget(screen_kit::text_label(QStringLiteral("match_popup_emoji"),
                                             {EMOJI_PX, false, GlobalTheme::COLOR_GOLD, centre}, panel_, texts.emoji));
    title_ = screen_kit::text_label(QStringLiteral("match_popup_title"),
                                    {TITLE_PX, true, crash ? CRASH_TITLE : GlobalTheme::COLOR_TEXT_WHITE, centre, true},
                                    panel_, texts.title);
    column->addWidget(title_);
    message_ = screen_kit::text_label(QStringLiteral("match_popup_message"),
                                      {MESSAGE_PX, false, GlobalTheme::COLOR_TEXT_WHITE, centre, true}, panel_,
                                      texts.message);
    column->addWidget(message_);
    if (!texts.extra.isEmpty()) {
        column->addWidget(screen_kit::text_label(QStringLiteral("match_popup_extra"),
                                                 {EXTRA_PX, true, RESTORED_LINE, centre, true}, panel_, texts.extra));
    }
    column->addSpacing(6);
    button_ = screen_kit::themed_button(QStringLiteral("match_popup_button"), texts.button,
                                        {BUTTON_PX, 64, 200, true, false}, panel_);
    button_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    connect(button_, &QPushButton::clicked, this, &MatchPopup::button_pressed);

    screen->installEventFilter(this);
    // A new scale resizes the texts: the panel is fitted to them again.
    screen_kit::follow_scale(this, [this](const ScreenScale &) {
        if (isVisible()) {
            place();
        }
    });
}

QString MatchPopup::title_text() const { return title_->text(); }

// The geometry comes first, so the popup appears at its right size; raise() then puts it over
// siblings made after it.
void MatchPopup::open() {
    place();
    show();
    raise();
}

void MatchPopup::place() {
    QWidget *screen = parentWidget();
    if (!screen) {
        return;
    }
    setGeometry(screen->rect());
    const ScreenScale scale = screen_kit::scale_of(this);
    const int side = scale.px(SIDE_ROOM);
    QLayout *column = panel_->layout();
    // Brings a pending layout up to date before its size limits are read below.
    column->activate();
    // The drawn size where the window has room; never narrower than the
    // texts and the button need, never wider or taller than the window.
    const int room_w = std::max(1, width() - 2 * side);
    const int room_h = std::max(1, height() - 2 * side);
    // The title keeps to one line where the window allows, and so do the
    // message's lines while the panel stays near its drawn width.
    const QMargins margins = column->contentsMargins();
    // What the panel needs beside the text itself: with side margins of 20 and px() returning its
    // argument, 20 + 20 + 2 * 3 + 12 = 58.
    const int frame = margins.left() + margins.right() + 2 * scale.px(BORDER_PX) + scale.px(12);
    const int title_w = title_->fontMetrics().horizontalAdvance(title_->text()) + frame;
    int message_w = 0;
    // Each line is measured alone, since a line break starts a new row: "Both players lose 5%" and
    // "95% returned" count as two, and the wider one sets the width.
    for (const QString &line : message_->text().split(QLatin1Char('\n'))) {
        message_w = std::max(message_w, message_->fontMetrics().horizontalAdvance(line) + frame);
    }
    message_w = std::min(message_w, scale.px(PANEL_WIDTH * 1.4));
    // With a title needing 258, a message cut from 438 to the cap of 420 (300 * 1.4) and a smaller
    // layout minimum, w is 420, and in a 720 wide window the panel starts at (720 - 420) / 2 =
    // 150. room_w is applied last, so the window's limit wins over the texts.
    const int w = std::min(room_w, std::max({scale.px(PANEL_WIDTH), column->minimumSize().width(), title_w, message_w}));
    // Wrapped text gets taller as it gets narrower, so the height can be asked for only once w is
    // settled.
    const int wanted_h = column->hasHeightForWidth() ? column->totalHeightForWidth(w) : column->totalSizeHint().height();
    const int drawn_h = scale.px(kind_ == Kind::Crash ? CRASH_PANEL_HEIGHT : PANEL_HEIGHT);
    // The drawn height is a minimum while the window has room: a wanted 300 raises 250 to 300, and
    // a wanted 230 leaves it at 250.
    const int h = std::min(room_h, std::max(drawn_h, wanted_h));
    panel_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

// No layout holds the popup, so it has to watch the screen to keep covering it.
bool MatchPopup::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

// Only the dimming is painted here; the panel is a child widget and is drawn over it afterwards.
// The fill is translucent, so the screen below shows through.
void MatchPopup::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), kind_ == Kind::Crash ? CRASH_DIM : DIM);
}

// Taps around the panel stay on the popup: nothing below it takes them.
void MatchPopup::mousePressEvent(QMouseEvent *event) { event->accept(); }
// The widget that accepted the press also gets the release, so it is taken here too.
void MatchPopup::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
