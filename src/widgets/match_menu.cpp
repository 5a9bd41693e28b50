/*
 * Puts a round button in the lower right corner of a screen and draws the menu that offers to
 * quit, propose a draw or cancel. Both widgets are children of that screen and sit in no layout,
 * so each watches the screen's events and places itself again on a resize. A menu is built hidden;
 * open() places, shows and focuses it. Each way out goes through close_menu(), which schedules
 * deletion, so one instance serves one opening.
 */
#include "widgets/match_menu.h"

#include "core/global_translations.h"
#include "core/local_text.h"

#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int BUTTON_FONT_PX = 30;
constexpr int ENTRY_FONT_PX = 24;
constexpr int ENTRY_HEIGHT = 64;
constexpr int GAP = 8;        // between the button and the menu
constexpr int EDGE_ROOM = 8;  // the menu keeps this far inside the screen

// The menu reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"quit", u"❌ Quit Game (You Lose)", u"", u"", u""},
    {u"draw", u"🤝 Offer Draw", u"", u"", u""},
    {u"cancel", u"✖ Cancel", u"", u"", u""},
    {u"button_name", u"Match menu", u"", u"", u""},
};

}  // namespace

MatchMenuButton::MatchMenuButton(const GlobalTranslations &texts, QWidget *screen)
    : QPushButton(QStringLiteral("⋮"), screen) {
    setObjectName(QStringLiteral("match_menu_button"));
    setAccessibleName(texts.t(TEXTS, QStringLiteral("button_name")));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    screen_kit::follow_scale(this, [this](const ScreenScale &scale) {
        // Round, and never smaller than a finger.
        const int side = std::max(scale.px(SIDE), ScreenScale::MIN_TOUCH_PX);
        setFixedSize(side, side);
        setFont(screen_kit::pixel_font(scale.font_px(BUTTON_FONT_PX), true, font()));
        const QString box = QStringLiteral("background-color: %1; border: 2px solid %2; border-radius: %3px;"
                                           " color: white; padding: 0;")
                                .arg(GlobalTheme::css_color(FILL), GlobalTheme::css_color(BORDER))
                                .arg(side / 2);
        setStyleSheet(QStringLiteral("QPushButton { %1 } QPushButton:pressed { %1 background-color: %2; }")
                          .arg(box, GlobalTheme::css_color(FILL.lighter(140))));
        // After setFixedSize(), since place() works out the offset from the button's width.
        place();
    });
    screen->installEventFilter(this);
    place();
    // Above the board, which is built before it; whatever covers the
    // screen later (a popup, a dialog) comes above it in turn.
    raise();
}

void MatchMenuButton::place() {
    QWidget *screen = parentWidget();
    if (!screen) {
        return;
    }
    const ScreenScale scale = screen_kit::scale_of(this);
    // The corner's offset, or a little more where the button has grown to
    // a finger's size.
    const int offset = std::max(scale.px(CORNER_OFFSET), width() + scale.px(10));
    // With a 50 px button and px() returning its argument, both candidates are 60, which leaves 10
    // pixels free at each edge. At half that scale with the button held at 48, the design offset
    // of 30 would push it off the screen, so 48 + 5 = 53 is used.
    move(screen->width() - offset, screen->height() - offset);
}

// Qt updates the screen's size before it sends the resize event, so place() already reads the new
// one. Returning the base class's answer lets the event go on to the screen.
bool MatchMenuButton::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QPushButton::eventFilter(watched, event);
}

MatchMenu::MatchMenu(const GlobalTranslations &texts, QWidget *screen, QWidget *anchor)
    : QWidget(screen), anchor_(anchor) {
    setObjectName(QStringLiteral("match_menu"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    // Hidden explicitly, or showing the screen later would show this child along with it.
    hide();

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("match_menu_panel"));
    // The id selector keeps fill and border on the panel; without it the child widgets would take
    // the rule too.
    panel_->setStyleSheet(QStringLiteral("#match_menu_panel { background-color: %1; border: 2px solid %2;"
                                         " border-radius: 14px; }")
                              .arg(GlobalTheme::css_color(PANEL_FILL), GlobalTheme::css_color(PANEL_BORDER)));
    auto *column = new QVBoxLayout(panel_);
    screen_kit::set_margins(column, {10, 10, 10, 10}, 6);
    auto entry = [this, column](const QString &name, const QString &caption) {
        auto *button = new QPushButton(screen_kit::literal_caption(caption), panel_);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        screen_kit::set_font(button, ENTRY_FONT_PX, true);
        screen_kit::set_min_height(button, ENTRY_HEIGHT, true);
        screen_kit::apply_filled_look(button, ENTRY_FILL, 10);
        column->addWidget(button);
        return button;
    };
    quit_ = entry(QStringLiteral("match_menu_quit"), texts.t(TEXTS, QStringLiteral("quit")));
    draw_ = entry(QStringLiteral("match_menu_draw"), texts.t(TEXTS, QStringLiteral("draw")));
    auto *line = new QFrame(panel_);
    line->setObjectName(QStringLiteral("match_menu_separator"));
    line->setFrameShape(QFrame::NoFrame);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(GlobalTheme::css_color(SEPARATOR)));
    line->setFixedHeight(2);
    column->addWidget(line);
    cancel_ = entry(QStringLiteral("match_menu_cancel"), texts.t(TEXTS, QStringLiteral("cancel")));

    // The menu goes before its entry runs: what the entry opens is not
    // covered by it.
    connect(quit_, &QPushButton::clicked, this, [this] {
        // The menu is only hidden and queued for deletion here, so emitting a signal from it
        // afterwards still works.
        close_menu();
        emit quit_chosen();
    });
    connect(draw_, &QPushButton::clicked, this, [this] {
        close_menu();
        emit draw_chosen();
    });
    connect(cancel_, &QPushButton::clicked, this, &MatchMenu::close_menu);
    screen->installEventFilter(this);
    screen_kit::follow_scale(this, [this](const ScreenScale &) {
        if (isVisible()) {
            place();
        }
    });
}

void MatchMenu::open() {
    place();
    show();
    raise();
    setFocus();
}

// Deletion waits for the event loop, because the call can come from a click on a button the menu
// owns, which must outlive its own signal. A second call does nothing.
void MatchMenu::close_menu() {
    if (closing_) {
        return;
    }
    closing_ = true;
    hide();
    deleteLater();
}

// The anchor has to be a descendant of the screen for mapTo(), and alive whenever this runs, since
// anchor_ is a plain pointer. With a null anchor the menu opens from the lower right corner.
void MatchMenu::place() {
    QWidget *screen = parentWidget();
    if (!screen) {
        return;
    }
    // Comes first: width() and height() below are the menu's own, and panel coordinates then equal
    // screen coordinates.
    setGeometry(screen->rect());
    const ScreenScale scale = screen_kit::scale_of(this);
    panel_->layout()->activate();
    const int room = scale.px(EDGE_ROOM);
    const QSize wanted = panel_->layout()->totalSizeHint();
    const int w = std::min(wanted.width(), std::max(1, width() - 2 * room));
    const int h = std::min(wanted.height(), std::max(1, height() - 2 * room));
    // Above and to the left of the button, kept inside the screen.
    const QRect button = anchor_ ? QRect(anchor_->mapTo(screen, QPoint(0, 0)), anchor_->size())
                                 : QRect(width() - room, height() - room, 0, 0);
    const int gap = scale.px(GAP);
    // On a 720 wide screen with the button's left at 660, gap and room of 8 and a 300 wide panel,
    // x is 660 - 8 - 300 = 352, inside 8 to 412. The inner max() keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    const int x = std::clamp(button.left() - gap - w, room, std::max(room, width() - room - w));
    const int y = std::clamp(button.top() - gap - h, room, std::max(room, height() - room - h));
    panel_->setGeometry(x, y, w, h);
}

bool MatchMenu::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

// Key events start out accepted, so returning early keeps the key from the screen; the base class
// lets other keys pass up to it.
void MatchMenu::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        close_menu();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A tap beside the menu closes it, as Cancel does, and reaches nothing below.
void MatchMenu::mousePressEvent(QMouseEvent *event) {
    event->accept();
    close_menu();
}
