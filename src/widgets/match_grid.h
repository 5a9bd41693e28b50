#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

// The head-to-head board: 50 x 50 square cells painted by one widget (not
// 2500 buttons), meant to sit in a scroll area. A change repaints only the
// cells it touches; a paint draws only the cells in the exposed rectangle,
// each symbol from a pixmap made once.
class GlobalTranslations;
class MatchGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int GRID_SIZE = 50;
    static constexpr int CELL_COUNT = GRID_SIZE * GRID_SIZE;
    static constexpr int CELL_SIZE = 38;  // px at the smallest phone
    static constexpr int SYMBOL_PX = 22;

    // The look of a cell.
    static constexpr QColor CELL_FILL = QColor(0x14, 0x1b, 0x3a);
    static constexpr QColor CELL_BORDER = QColor(0x4a, 0x5a, 0x7a);
    static constexpr QColor HOVER_BORDER = QColor(0x00, 0xe5, 0xff);
    static constexpr QColor HIGHLIGHT_FILL = QColor(0x5c, 0x4a, 0x12);
    static constexpr QColor HIGHLIGHT_BORDER = QColor(0xff, 0xd7, 0x00);
    static constexpr QColor X_COLOUR = QColor(0xff, 0x45, 0x00);
    static constexpr QColor O_COLOUR = QColor(0x00, 0xe5, 0xff);

    explicit MatchGrid(const GlobalTranslations &texts, QWidget *parent = nullptr);

    // Side of one cell in pixels (the screen gives its scaled size).
    void set_cell_size(int px);
    int cell_size() const { return cell_; }

    // "X", "O" or "" per cell, row-major (index = row * 50 + column).
    // Cells that keep their symbol are not repainted.
    void set_board(const std::vector<QString> &symbols);
    void set_cell(int index, const QString &symbol);
    QString cell(int index) const;
    // The cell drawn in gold, when it holds a symbol; -1 for none.
    void set_last_move(int index);
    int last_move() const { return last_move_; }
    // At an ending no cell takes a tap; a declined draw turns them on again.
    void set_cells_enabled(bool on);
    bool cells_enabled() const { return cells_enabled_; }

    // What a screen reader says besides the last move (whose turn it is).
    void set_turn_text(const QString &text);

    QRect cell_rect(int index) const;
    int cell_at(const QPoint &point) const;  // -1 outside the grid
    // Where the grid's centre is, for the first scroll position.
    QPoint centre() const { return rect().center(); }

    QSize sizeHint() const override;

    // For the benchmark and tests: cells painted by the last paint.
    int cells_painted() const { return cells_painted_; }

signals:
    void cell_clicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void make_symbols();
    void repaint_cell(int index);
    void set_hover(int index);
    void update_description();
    bool valid(int index) const { return index >= 0 && index < CELL_COUNT; }

    std::vector<QString> cells_;
    int cell_ = CELL_SIZE;
    int last_move_ = -1;
    int hover_ = -1;
    int pressed_ = -1;
    bool cells_enabled_ = true;
    QString turn_text_;
    const GlobalTranslations &texts_;
    QPixmap x_symbol_;
    QPixmap o_symbol_;
    int cells_painted_ = 0;
};
