// The head-to-head screen's costs, in process and offscreen at phone size:
//   - one move's repaint on the painted grid beside a literal grid of 2500
//     styled push buttons redrawn for the same move as the board's redraw
//     does it: every cell's text set from the board and every cell
//     restyled, the last move gold and all others plain. Beside them, the
//     strongest a button grid can do: restyling only the two buttons the
//     move changes. Rounds alternate between the boards; a move is timed
//     from the change to the end of the repaint it asks for;
//   - check_win over a crowded board that holds no five (every cell is
//     looked at);
//   - the match screen polling a scripted service on loopback: each poll
//     reply holds the board with one opponent cell more, timed from the
//     moment the service hands the reply over to the end of the grid's
//     paint that shows the cell.
#include "bench_support.h"
#include "match/match_cells.h"
#include "match/win_rule.h"
#include "screen/play_page.h"
#include "screen/screen_ids.h"
#include "widgets/match_grid.h"
#include "core/global_translations.h"
#include "widgets/match_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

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
    // The board's redraw: every cell's text from the board, the highlighted
    // one gold and all others plain.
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

// Every cell taken: runs of four X and four O across, shifted by a block
// on each row, so that no line of five forms in any direction (down and
// along the diagonals no run is longer than two).
match_cells::Board crowded_board() {
    match_cells::Board board = match_cells::empty_board();
    for (int row = 0; row < GRID; ++row)
        for (int col = 0; col < GRID; ++col)
            board[size_t(row * GRID + col)] = (col / 4 + row) % 2 ? QStringLiteral("O") : QStringLiteral("X");
    return board;
}

// Medians of check_win over the crowded board, in microseconds.
double check_win_us(int rounds, int *wins) {
    const match_cells::Board board = crowded_board();
    std::vector<double> us;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        const bool win = win_rule::check_win(board, i % 2 ? QStringLiteral("O") : QStringLiteral("X"));
        us.push_back(double(timer.nsecsElapsed()) / 1e3);
        *wins += win ? 1 : 0;
    }
    return median(us);
}

// The match screen in polling mode against the scripted service.
class PollToPaint : public QObject {
public:
    static constexpr qint64 GAME_ID = 41;
    static constexpr qint64 ME = 7;
    static constexpr qint64 OPPONENT = 9;

    explicit PollToPaint(int samples) : wanted_(samples) {
        // Opponent cells in the block around the centre, which the grid
        // shows when it opens; when the block is full the board starts over.
        const int centre = GRID / 2;
        for (int row = centre - 3; row <= centre + 3; ++row)
            for (int col = centre - 3; col <= centre + 3; ++col)
                cells_.push_back(row * GRID + col);
        board_.assign(size_t(GRID * GRID), 0);
    }

    bool run(AppFixture &f) {
        if (!f.ok()) {
            std::fprintf(stderr, "could not start the scripted service\n");
            return false;
        }
        f.service.route("GET", "/api/v1/games/" + QByteArray::number(GAME_ID),
                        [this](const FakeRequest &) { return reply(); });
        f.service.route("GET", "/api/v1/users/" + QByteArray::number(OPPONENT),
                        FakeReply::json(QJsonObject{{QStringLiteral("success"), true},
                                                    {QStringLiteral("user"),
                                                     QJsonObject{{QStringLiteral("email"), QStringLiteral("ana@tovi.test")}}}}));
        f.registry.add(screen_ids::MATCH, [](AppContext &context) -> QWidget * {
            PlayPage::Options options;
            options.room_delay_ms = 1;
            options.poll_ms = 40;
            return new PlayPage(context, options);
        });
        f.sign_in(QJsonObject{{QStringLiteral("id"), ME}, {QStringLiteral("played_balance"), 50}});
        f.session->set_session_meta(QStringLiteral("current_game_id"), GAME_ID);
        f.session->set_session_meta(QStringLiteral("player_number"), 1);
        f.window->resize(412, 915);
        f.window->show();
        if (!QTest::qWaitForWindowExposed(f.window.get()))
            return false;
        page_ = qobject_cast<PlayPage *>(f.open(QStringLiteral("screen/playPage")));
        if (!page_ || !QTest::qWaitFor([this] { return page_->state().markers.game_fully_loaded && page_->polling_on() &&
                                                      !page_->graphicsEffect(); },
                                       20'000))
            return false;
        page_->grid()->installEventFilter(this);
        measuring_ = true;
        QEventLoop loop;
        done_ = [&loop] { loop.quit(); };
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
        page_->grid()->removeEventFilter(this);
        return int(samples_ms_.size()) >= wanted_;
    }

    const std::vector<double> &samples_ms() const { return samples_ms_; }
    int unpainted() const { return unpainted_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || pending_ < 0 || page_->grid()->cell(pending_) != QStringLiteral("O"))
            return false;
        // The paint itself, here, so that its end is what is timed.
        static_cast<QObject *>(page_->grid())->event(event);
        samples_ms_.push_back(double(clock_.nsecsElapsed() - sent_ns_) / 1e6);
        pending_ = -1;
        if (int(samples_ms_.size()) >= wanted_ && done_)
            done_();
        (void)watched;
        return true;
    }

private:
    FakeReply reply() {
        bool grew = false;
        if (measuring_) {
            if (pending_ >= 0)
                ++unpainted_;  // the last cell never reached a paint
            if (next_ == cells_.size()) {
                board_.assign(size_t(GRID * GRID), 0);
                next_ = 0;
            } else {
                board_[size_t(cells_[next_])] = 1;
                pending_ = cells_[next_++];
                grew = true;
            }
        }
        QJsonArray cells;
        for (const int cell : board_)
            cells.append(cell);
        const FakeReply answer = FakeReply::json(QJsonObject{
            {QStringLiteral("success"), true},
            {QStringLiteral("game"),
             QJsonObject{{QStringLiteral("id"), GAME_ID},
                         {QStringLiteral("player1_id"), ME},
                         {QStringLiteral("player2_id"), OPPONENT},
                         {QStringLiteral("current_turn_user_id"), ME},
                         {QStringLiteral("board_state"), cells},
                         {QStringLiteral("status"), QStringLiteral("in_progress")},
                         {QStringLiteral("winner_id"), QJsonValue()},
                         {QStringLiteral("draw_offer_pending"), false},
                         {QStringLiteral("draw_offer_from"), QJsonValue()}}}});
        if (grew) {
            if (!clock_.isValid())
                clock_.start();
            sent_ns_ = clock_.nsecsElapsed();
        }
        return answer;
    }

    int wanted_;
    std::vector<int> cells_;
    std::vector<int> board_;
    size_t next_ = 0;
    int pending_ = -1;
    bool measuring_ = false;
    QElapsedTimer clock_;
    qint64 sent_ns_ = 0;
    std::vector<double> samples_ms_;
    int unpainted_ = 0;
    PlayPage *page_ = nullptr;
    std::function<void()> done_;
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int moves = moves_option(app, 300);

    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    MatchGridView painted(texts);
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

    // Every cell restyled per move is slow, so it has fewer rounds.
    const int full_every = 20;
    std::vector<QString> board(size_t(GRID * GRID));
    std::vector<double> grid_ms, two_cell_ms, full_ms;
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
        board[size_t(cell)] = symbol;
        if (i % full_every == 0) {
            full_ms.push_back(timed([&] { buttons.redraw_all(board, cell); }));
        } else {
            two_cell_ms.push_back(timed([&] { buttons.move(cell, symbol, previous); }));
        }
        previous = cell;
    }
    const double grid = median(grid_ms);
    const double full = median(full_ms);
    const double two_cells = median(two_cell_ms);

    int wins = 0;
    const double check_win = check_win_us(std::max(200, moves), &wins);

    AppFixture fixture;
    PollToPaint poll(std::max(30, moves / 3));
    const bool polled = poll.run(fixture);
    const double poll_to_paint = median(poll.samples_ms());

    std::printf("moves=%d cells_repainted_per_move=%d full_redraw_rounds=%zu\n", moves, painted_cells, full_ms.size());
    std::printf("buttons_two_cell_repaint_ms=%.4f grid_vs_two_cell=%.1f\n", two_cells,
                grid > 0.0 ? two_cells / grid : 0.0);
    std::printf("check_win_board=crowded_no_five wins=%d poll_samples=%zu poll_unpainted=%d poll_p90_ms=%.3f%s\n", wins,
                poll.samples_ms().size(), poll.unpainted(), percentile(poll.samples_ms(), 0.9),
                polled ? "" : " poll_incomplete=1");
    std::printf("grid_move_repaint_ms=%.4f buttons_move_repaint_ms=%.3f grid_vs_buttons=%.0f check_win_us=%.1f "
                "poll_to_paint_ms=%.3f\n",
                grid, full, grid > 0.0 ? full / grid : 0.0, check_win, poll_to_paint);
    return 0;
}
