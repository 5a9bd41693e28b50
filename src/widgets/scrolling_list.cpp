#include "widgets/scrolling_list.h"

#include "widgets/screen_kit.h"

#include <QCoreApplication>
#include <QLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Time one turn of the loop spends on making items of a long list: well
// inside a frame, so scrolling and taps go on while it fills.
constexpr int MORE_BUDGET_MS = 6;
// The first turn makes what fills the view, and never more than this time
// unless the view is still empty.
constexpr int FIRST_BUDGET_MS = 12;

// Lays out what is inside `widget` now, the innermost first, so that each
// box tells the one around it its new size.
void lay_out_now(QWidget *widget) {
    for (QObject *child : widget->children()) {
        if (child->isWidgetType()) {
            auto *inner = static_cast<QWidget *>(child);
            if (!inner->isWindow() && !inner->isHidden()) {
                lay_out_now(inner);
            }
        }
    }
    if (QLayout *layout = widget->layout()) {
        layout->activate();
    }
}
}  // namespace

ScrollingList::ScrollingList(const QString &name, const QString &list_name, const QMargins &margins, int spacing,
                             QWidget *parent)
    : QScrollArea(parent) {
    setObjectName(name);
    list_ = new QWidget(this);
    list_->setObjectName(list_name);
    column_ = new QVBoxLayout(list_);
    screen_kit::set_margins(column_, margins, spacing);
    spacing_ = spacing;
    // The trailing stretch keeps a short list at the top.
    column_->addStretch(1);
    setWidget(list_);
    screen_kit::apply_scroll_area(this);
    more_ = new QTimer(this);
    more_->setSingleShot(true);
    more_->setInterval(0);
    connect(more_, &QTimer::timeout, this, [this] { _make_more(MORE_BUDGET_MS, false); });
}

void ScrollingList::add(QWidget *item) { column_->insertWidget(column_->count() - 1, item); }

void ScrollingList::add_first(QWidget *item) { column_->insertWidget(0, item); }

void ScrollingList::fill(int count, std::function<QWidget *(int index)> make) {
    make_ = std::move(make);
    pending_count_ = std::max(0, count);
    pending_next_ = 0;
    _make_more(FIRST_BUDGET_MS, true);
}

void ScrollingList::_make_more(int budget_ms, bool until_view_full) {
    QElapsedTimer clock;
    clock.start();
    const int view = viewport()->height();
    const int first_entry = column_->count() - 1;
    // The first items go into the column; each later turn's go into a page
    // of their own, laid out by itself, so that a turn lays out what it
    // made and not the whole list again.
    QWidget *page = nullptr;
    if (!until_view_full) {
        page = new QWidget(list_);
        page->setObjectName(QStringLiteral("list_page"));
        screen_kit::set_margins(new QVBoxLayout(page), {}, spacing_);
    }
    int made_height = 0;
    bool made_any = false;
    while (pending_next_ < pending_count_) {
        if (made_any && ((until_view_full && made_height > view) || clock.elapsed() > budget_ms)) {
            break;
        }
        QWidget *item = make_(pending_next_++);
        if (!item) {
            continue;
        }
        made_any = true;
        if (page) {
            item->setParent(page);
            page->layout()->addWidget(item);
            ++paged_;
        } else {
            add(item);
            made_height += item->sizeHint().height();
        }
    }
    if (page) {
        if (made_any) {
            add(page);
            ++pages_;
        } else {
            delete page;
        }
    }
    _settle(first_entry);
    if (pending_next_ < pending_count_) {
        more_->start();
        return;
    }
    const bool was_filling = static_cast<bool>(make_);
    make_ = nullptr;
    pending_count_ = pending_next_ = 0;
    if (was_filling) {
        emit filled();
    }
}

void ScrollingList::settle() { _settle(0); }

void ScrollingList::_settle(int from) {
    if (!list_->isVisible()) {
        return;  // shown with its items, and laid out then
    }
    // An item put into a column on display is shown by its layout on the
    // next turn; shown now, and laid out inside, the column has its height
    // at once.
    for (int i = from; i < column_->count() - 1; ++i) {
        QWidget *item = column_->itemAt(i)->widget();
        if (!item) {
            continue;
        }
        if (item->isHidden() && !item->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            item->show();
        }
        if (!item->isHidden()) {
            lay_out_now(item);
        }
    }
    column_->activate();
    // A column of cards whose text wraps has a height for its width rather
    // than a minimum height; the area asks it for that height now.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
}

void ScrollingList::clear() {
    more_->stop();
    make_ = nullptr;
    pending_count_ = pending_next_ = 0;
    pages_ = paged_ = 0;
    while (column_->count() > 1) {
        QLayoutItem *item = column_->takeAt(0);
        delete item->widget();
        delete item;
    }
}

int ScrollingList::item_count() const { return column_->count() - 1 - pages_ + paged_; }
