/*
 * Shows a game's result as a layer inside the parent widget. The constructor builds the fixed
 * parts once, set_result() refills only the lines between title and button, and open_centred()
 * fits the layer to the parent before showing it. An event filter on the parent refits it at each
 * resize. Pressing the button closes the dialog and then reports it through continue_pressed().
 */
#include "widgets/ball_sort_result_dialog.h"

#include "ballsort/ball_sort_result.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QEvent>
#include <QMouseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int PANEL_WIDTH = 520;
constexpr int SIDE_ROOM = 16;
constexpr int TITLE_PIXELS = 30;

constexpr LocalText TEXTS[] = {
    {u"continue", u"CONTINUE", u"", u"", u""},
};

}  // namespace

BallSortResultDialog::BallSortResultDialog(const GlobalTranslations &texts, QWidget *parent)
    : QDialog(parent), texts_(texts) {
    setObjectName(QStringLiteral("result_dialog"));
    setWindowTitle(BallSortResult::title(texts_));
    setModal(true);
    // A part of the screen, not a window of its own.
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this object, so the dim colour does not spread to the panel and labels
    // inside it.
    setStyleSheet(QStringLiteral("#result_dialog { background-color: rgba(0, 0, 0, 150); }"));
    // As a plain child widget the layer would otherwise appear together with its parent; an
    // explicit hide keeps it back until it is opened.
    hide();
    if (parent) {
        // The layer is in no layout of the parent, so watching the parent's resize events is how
        // it keeps covering it.
        parent->installEventFilter(this);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setAlignment(Qt::AlignCenter);
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("result_panel"));
    panel_->setStyleSheet(QStringLiteral("#result_panel { background-color: rgb(14, 24, 72);"
                                         " border: 4px solid rgb(255, 200, 40); border-radius: 24px; }"));
    outer->addWidget(panel_, 0, Qt::AlignCenter);

    auto *column = new QVBoxLayout(panel_);
    screen_kit::set_margins(column, {28, 24, 28, 24}, 4);

    title_ = new QLabel(BallSortResult::title(texts_), panel_);
    title_->setObjectName(QStringLiteral("result_title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    screen_kit::set_text_colour(title_, GlobalTheme::COLOR_TEXT_WHITE);
    title_->setWordWrap(true);
    screen_kit::set_font(title_, TITLE_PIXELS, true);
    column->addWidget(title_);

    // The result lines have a layout of their own, so set_result() can empty it without touching
    // the title or the button.
    lines_ = new QVBoxLayout();
    screen_kit::set_margins(lines_, {}, 2);
    column->addLayout(lines_);

    continue_button_ = screen_kit::themed_button(QStringLiteral("continue_button"), texts_.t(TEXTS, QStringLiteral("continue")),
                                                 {26, 64, 240, false, false}, panel_);
    continue_button_->setFocusPolicy(Qt::NoFocus);
    column->addSpacing(12);
    column->addWidget(continue_button_, 0, Qt::AlignHCenter);
    connect(continue_button_, &QPushButton::clicked, this, [this] {
        // Closing comes first, so a slot of continue_pressed() finds the dialog already hidden and
        // may open it again without this accept() closing it.
        accept();
        emit continue_pressed();
    });
}

void BallSortResultDialog::set_result(const BallSortResult &result) {
    // takeAt() returns null once the layout is empty, which ends the loop. It hands over the
    // layout item only; the label belongs to the panel and must be deleted too, or old lines would
    // stay on screen.
    while (QLayoutItem *item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ResultLine &line : result.lines(texts_)) {
        auto *label = new QLabel(line.text, panel_);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        if (line.colour.isValid()) {
            screen_kit::set_text_colour(label, line.colour);
        }
        // Sizes follow the screen's scale; a blank line keeps its height.
        screen_kit::set_font(label, line.pixel_size, line.kind == ResultLine::Kind::Headline);
        lines_->addWidget(label);
    }
}

// Reads the texts back from the labels in display order, so it gives what is shown now; the title
// is not among them.
QStringList BallSortResultDialog::line_texts() const {
    QStringList texts;
    for (int i = 0; i < lines_->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(lines_->itemAt(i)->widget())) {
            texts.append(label->text());
        }
    }
    return texts;
}

void BallSortResultDialog::fit_to_screen() {
    QWidget *screen = parentWidget();
    if (!screen) {
        return;
    }
    setGeometry(screen->rect());
    // A narrow phone gets a narrower panel, never one wider than its screen.
    const ScreenScale scale = screen_kit::scale_of(this);
    // At a scale of 1, a screen 360 wide gives 360 - 32 = 328, and one 800 wide gives the full
    // 520. The lower bound of 1 keeps the width positive on a screen narrower than its two side
    // margins.
    panel_->setFixedWidth(std::min(scale.px(PANEL_WIDTH), std::max(1, screen->width() - 2 * scale.px(SIDE_ROOM))));
}

// Fitting comes before open() so the first paint has the right size. As a child widget the layer
// is stacked among its siblings, hence the raise().
void BallSortResultDialog::open_centred() {
    fit_to_screen();
    open();
    raise();
}

bool BallSortResultDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        fit_to_screen();
    }
    // The event is only observed: the parent still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

// The layer takes every tap that misses the panel: none reaches the board.
void BallSortResultDialog::mousePressEvent(QMouseEvent *event) { event->accept(); }
void BallSortResultDialog::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
