#pragma once

#include <QScrollArea>

class GlobalTranslations;
class MatchGrid;

// The scrolling area around the board: a finger drags it on a phone, the
// wheel scrolls it on a desktop, and it opens with the board's centre in
// view, where a match usually starts.
class MatchGridView : public QScrollArea {
    Q_OBJECT
public:
    explicit MatchGridView(const GlobalTranslations &texts, QWidget *parent = nullptr);

    MatchGrid *grid() const { return grid_; }
    // Brings the board's centre into the middle of the view.
    void centre_view();
    // Scrolls as little as needed to show the cell.
    void show_cell(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    MatchGrid *grid_ = nullptr;
    bool centred_ = false;
};
