#pragma once

#include <QMargins>
#include <QScrollArea>

class QVBoxLayout;

// The scaffold of every list screen (stakes, recent games, and the wallet,
// history, ranking and withdrawal lists): a transparent scroll area with
// the slim violet bar, holding a column of items that stays at the top.
// Each screen only maps its records to items (a ListCard, a button).
class ScrollingList : public QScrollArea {
    Q_OBJECT
public:
    // `name` is the scroll area's, `list_name` the column's.
    ScrollingList(const QString &name, const QString &list_name, const QMargins &margins, int spacing,
                  QWidget *parent = nullptr);

    // The column the items live in (their parent).
    QWidget *list() const { return list_; }
    // Appends an item under the ones already there.
    void add(QWidget *item);
    // Puts an item first (an empty-list note, say).
    void add_first(QWidget *item);
    // Deletes every item.
    void clear();
    int item_count() const;

private:
    QWidget *list_ = nullptr;
    QVBoxLayout *column_ = nullptr;
};
