#include "widgets/match_grid_view.h"

#include "core/global_translations.h"
#include "core/local_text.h"
#include "widgets/match_grid.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QScroller>

namespace {
constexpr LocalText TEXTS[] = {
    {u"name", u"Game grid area", u"", u"", u""},
};
}  // namespace

MatchGridView::MatchGridView(const GlobalTranslations &texts, QWidget *parent) : QScrollArea(parent) {
    grid_ = new MatchGrid(texts);
    setWidget(grid_);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(texts.t(TEXTS, QStringLiteral("name")));
    // Kinetic dragging for fingers only: a mouse keeps its taps and its
    // wheel, and a touch that moves scrolls instead of placing a symbol.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    // Every way the board moves (a drag, the wheel, the bars, the keys)
    // ends in a new scroll value.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &MatchGridView::on_scrolled);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MatchGridView::on_scrolled);
}

void MatchGridView::centre_view() {
    keeps_centre_ = true;
    recentre();
}

void MatchGridView::recentre() {
    // The screen lays itself out in more than one step (its texts, its
    // panels, a new window size), so one centring when the view first
    // shows would centre the board on a view that then changes size.
    const QScopedValueRollback own(own_move_, true);
    const QPoint centre = grid_->centre();
    horizontalScrollBar()->setValue(centre.x() - viewport()->width() / 2);
    verticalScrollBar()->setValue(centre.y() - viewport()->height() / 2);
}

void MatchGridView::show_cell(int index) {
    const QRect box = grid_->cell_rect(index);
    if (!box.isEmpty()) {
        keeps_centre_ = false;
        ensureVisible(box.center().x(), box.center().y(), box.width(), box.height());
    }
}

void MatchGridView::on_scrolled() {
    if (!own_move_) {
        keeps_centre_ = false;
    }
}

void MatchGridView::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    if (keeps_centre_) {
        recentre();
    }
}

void MatchGridView::resizeEvent(QResizeEvent *event) {
    {
        // A smaller scroll range clamps the values: not the player's move.
        const QScopedValueRollback own(own_move_, true);
        QScrollArea::resizeEvent(event);
    }
    if (keeps_centre_) {
        recentre();
    }
}

bool MatchGridView::eventFilter(QObject *watched, QEvent *event) {
    bool handled = false;
    {
        const QScopedValueRollback own(own_move_, true);
        handled = QScrollArea::eventFilter(watched, event);
    }
    // The board changes size with the scale (bigger cells on a bigger
    // phone), and its centre with it.
    if (watched == grid_ && event->type() == QEvent::Resize && keeps_centre_) {
        recentre();
    }
    return handled;
}
