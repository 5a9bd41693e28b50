#include "widgets/match_grid_view.h"

#include "core/global_translations.h"
#include "core/local_text.h"
#include "widgets/match_grid.h"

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
}

void MatchGridView::centre_view() {
    const QPoint centre = grid_->centre();
    ensureVisible(centre.x(), centre.y(), viewport()->width() / 2, viewport()->height() / 2);
    centred_ = true;
}

void MatchGridView::show_cell(int index) {
    const QRect box = grid_->cell_rect(index);
    if (!box.isEmpty()) {
        ensureVisible(box.center().x(), box.center().y(), box.width(), box.height());
    }
}

void MatchGridView::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    if (!centred_) {
        centre_view();
    }
}
