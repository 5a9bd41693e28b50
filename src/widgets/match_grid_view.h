#pragma once

#include <QScrollArea>

class GlobalTranslations;
class MatchGrid;

// The scrolling area around the board: a finger drags it on a phone, the
// wheel scrolls it on a desktop, and it opens with the board's centre in
// the middle of the view, where a match usually starts.
class MatchGridView : public QScrollArea {
    Q_OBJECT
public:
    explicit MatchGridView(const GlobalTranslations &texts, QWidget *parent = nullptr);

    MatchGrid *grid() const { return grid_; }
    // Brings the board's centre into the middle of the view, and keeps it
    // there as the view or the board changes size, until the board is
    // moved (by the player, or to show a cell).
    void centre_view();
    // Scrolls as little as needed to show the cell.
    void show_cell(int index);
    // True while the view keeps the board's centre in its middle.
    bool keeps_centre() const { return keeps_centre_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void on_scrolled();
    void recentre();

    MatchGrid *grid_ = nullptr;
    bool keeps_centre_ = true;
    // Set while the view itself moves the board (centring, or the scroll
    // range following a new size), which is no move of the player's.
    bool own_move_ = false;
};
