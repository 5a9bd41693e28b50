#include "widgets/scrolling_list.h"

#include "widgets/screen_kit.h"

#include <QVBoxLayout>

ScrollingList::ScrollingList(const QString &name, const QString &list_name, const QMargins &margins, int spacing,
                             QWidget *parent)
    : QScrollArea(parent) {
    setObjectName(name);
    list_ = new QWidget(this);
    list_->setObjectName(list_name);
    column_ = new QVBoxLayout(list_);
    screen_kit::set_margins(column_, margins, spacing);
    // The trailing stretch keeps a short list at the top.
    column_->addStretch(1);
    setWidget(list_);
    screen_kit::apply_scroll_area(this);
}

void ScrollingList::add(QWidget *item) { column_->insertWidget(column_->count() - 1, item); }

void ScrollingList::add_first(QWidget *item) { column_->insertWidget(0, item); }

void ScrollingList::clear() {
    while (column_->count() > 1) {
        QLayoutItem *item = column_->takeAt(0);
        delete item->widget();
        delete item;
    }
}

int ScrollingList::item_count() const { return column_->count() - 1; }
