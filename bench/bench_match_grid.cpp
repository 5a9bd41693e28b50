// The head-to-head board's repaint after one move, in process and
// offscreen in a phone-sized scroll area: the painted grid beside a grid of
// 2500 styled push buttons, rounds alternating between the two. The
// buttons are timed twice: restyling only the two buttons the move
// changes (the new cell takes its symbol and the gold highlight, the old
// highlight goes back to plain; the strongest a button grid can do), and
// restyling every cell from the board as a plain redraw does. A move is
// timed from the change to the end of the repaint it asks for.
#include "bench_support.h"
#include "widgets/match_grid.h"
#include "widgets/match_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>

#include <cstdio>
#include <vector>

namespace {

constexpr int GRID = MatchGrid::GRID_SIZE;
const QString PLAIN = QStringLiteral(
    "QPushButton { background-color: #141b3a; border: 1px solid #4a5a7a; color: #ff4500; font-size: 22px; "
    "font-weight: bold; } QPushButton:hover { border: 1px solid #00e5ff; }");
const QString HIGHLIGHT = QStringLiteral(
    "QPushButton { background-color: #5c4a12; border: 1px solid #ffd700; color: #00e5ff; font-size: 22px; "
    "font-weight: bold; }");

// The literal board: 2500 buttons of 38 px in a grid layout.
class ButtonBoard {
public:
    ButtonBoard() {
        auto *board = new QWidget;
        auto *layout = new QGridLayout(board);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        buttons_.reserve(GRID * GRID);
        for (int i = 0; i < GRID * GRID; ++i) {
            auto *button = new QPushButton(board);
            button->setFixedSize(MatchGrid::CELL_SIZE, MatchGrid::CELL_SIZE);
            button->setStyleSheet(PLAIN);
            layout->addWidget(button, i / GRID, i % GRID);
            buttons_.push_back(button);
        }
        view.setWidget(board);
        view.resize(412, 700);
    }
    void move(int index, const QString &symbol, int previous) {
        buttons_[size_t(index)]->setText(symbol);
        buttons_[size_t(index)]->setStyleSheet(HIGHLIGHT);
        if (previous >= 0)
            buttons_[size_t(previous)]->setStyleSheet(PLAIN);
    }
    // The redraw as a button grid does it when it restyles every cell from
    // the board, the highlighted one gold and all others plain.
    void redraw_all(const std::vector<QString> &board, int last) {
        for (int i = 0; i < GRID * GRID; ++i) {
            buttons_[size_t(i)]->setText(board[size_t(i)]);
            buttons_[size_t(i)]->setStyleSheet(i == last ? HIGHLIGHT : PLAIN);
        }
    }
    void centre() { view.ensureWidgetVisible(buttons_[size_t(GRID * GRID / 2 + GRID / 2)]); }
    QScrollArea view;

private:
    std::vector<QPushButton *> buttons_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// One move's change and the repaint it asks for, in milliseconds.
template <typename Change>
double timed(Change change) {
    QElapsedTimer timer;
    timer.start();
    change();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int moves = moves_option(app, 300);

    MatchGridView painted;
    painted.resize(412, 700);
    painted.show();
    ButtonBoard buttons;
    buttons.view.show();
    buttons.centre();
    QCoreApplication::processEvents();

    // Moves around the centre, in view on both boards.
    std::vector<int> cells;
    const int centre = GRID * GRID / 2 + GRID / 2;
    for (int i = 0; i < moves; ++i)
        cells.push_back(centre + (i % 7) - 3 + ((i / 7) % 7 - 3) * GRID);

    std::vector<double> grid_ms, button_ms;
    int previous = -1;
    int painted_cells = 0;
    for (int i = 0; i < moves; ++i) {
        const QString symbol = i % 2 ? QStringLiteral("O") : QStringLiteral("X");
        const int cell = cells[size_t(i)];
        grid_ms.push_back(timed([&] {
            painted.grid()->set_cell(cell, symbol);
            painted.grid()->set_last_move(cell);
        }));
        painted_cells = painted.grid()->cells_painted();
        button_ms.push_back(timed([&] { buttons.move(cell, symbol, previous); }));
        previous = cell;
    }
    // Every cell restyled per move is slow, so fewer rounds of it.
    std::vector<QString> board(size_t(GRID * GRID));
    std::vector<double> full_ms;
    const int full_rounds = std::max(5, moves / 20);
    for (int i = 0; i < full_rounds; ++i) {
        const int cell = cells[size_t(i)];
        board[size_t(cell)] = i % 2 ? QStringLiteral("O") : QStringLiteral("X");
        full_ms.push_back(timed([&] { buttons.redraw_all(board, cell); }));
    }
    const double grid = median(grid_ms);
    const double literal = median(button_ms);
    const double full = median(full_ms);
    std::printf("moves=%d cells_repainted_per_move=%d full_redraw_rounds=%d\n", moves, painted_cells, full_rounds);
    std::printf("buttons_full_redraw_ms=%.3f grid_vs_full_redraw=%.0f\n", full, grid > 0.0 ? full / grid : 0.0);
    std::printf("grid_move_repaint_ms=%.4f buttons_move_repaint_ms=%.4f grid_vs_buttons=%.1f\n", grid, literal,
                grid > 0.0 ? literal / grid : 0.0);
    return 0;
}
