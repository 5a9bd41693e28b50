#pragma once

#include <QMargins>
#include <QScrollArea>

#include <functional>

class QTimer;
class QVBoxLayout;

// The scaffold of every list screen (stakes, recent games, and the wallet,
// history, ranking and withdrawal lists): a transparent scroll area with
// the slim violet bar, holding a column of items that stays at the top.
// Each screen only maps its records to items (a ListCard, a button). An
// item is as tall as it needs at the column's width (a card of wrapped
// lines included); what does not fit the view scrolls.
class ScrollingList : public QScrollArea {
    Q_OBJECT
public:
    // `name` is the scroll area's, `list_name` the column's.
    ScrollingList(const QString &name, const QString &list_name, const QMargins &margins, int spacing,
                  QWidget *parent = nullptr);

    // The column the items live in (their parent; the items of a long
    // fill end up in pages inside it).
    QWidget *list() const { return list_; }
    // Appends an item under the ones already there.
    void add(QWidget *item);
    // Puts an item first (an empty-list note, say).
    void add_first(QWidget *item);
    // Appends `count` items, item i made by `make(i)` with list() as its
    // parent: as many as fill the view at once, shown and laid out before
    // this returns, and the rest a few at a time on the next turns of the
    // loop, so that a long list is on display within a frame and the
    // screen keeps answering while it completes. `filled` is emitted when
    // the last one is in.
    void fill(int count, std::function<QWidget *(int index)> make);
    // Items of a fill still to be made.
    int pending() const { return pending_count_ - pending_next_; }
    // Deletes every item, and the ones of a fill not made yet.
    void clear();
    int item_count() const;
    // Shows the items added since the last turn and lays the column out at
    // the view's width now, rather than on the next turns of the loop.
    void settle();

signals:
    void filled();

private:
    void _make_more(int budget_ms, bool until_view_full);
    // settle() for the items from index `from` on.
    void _settle(int from);

    QWidget *list_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QTimer *more_ = nullptr;
    std::function<QWidget *(int)> make_;
    int pending_count_ = 0;
    int pending_next_ = 0;
    // Pages of items made on later turns, and the items in them.
    int pages_ = 0;
    int paged_ = 0;
    int spacing_ = 0;  // design pixels between items
};
