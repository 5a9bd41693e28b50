/*
 * Shows a square board of X and O cells, turns a left press and release on one cell into
 * cell_clicked, and describes the last move for screen readers. A click changes no cell here: the
 * board changes only through set_board and set_cell. Setters compare new state with old and
 * repaint just the cells that differ, and paintEvent redraws the cells under the area asked for.
 * An index of -1 stands for no cell in the hover, press and last-move state.
 */
#include "widgets/match_grid.h"

#include "core/global_translations.h"
#include "core/local_text.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int BORDER_PX = 1;

// What a screen reader says reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"name", u"Game grid", u"", u"", u""},
    {u"last_move", u"Last move: {symbol} at row {row}, column {column}", u"", u"", u""},
};

// Anything but an exact capital X or O becomes an empty cell, so the stored cells hold three
// possible values and paintEvent needs only two symbol branches.
QString text_of(const QString &symbol) {
    return symbol == QLatin1String("X") || symbol == QLatin1String("O") ? symbol : QString();
}

}  // namespace

MatchGrid::MatchGrid(const GlobalTranslations &texts, QWidget *parent)
    : QWidget(parent), cells_(CELL_COUNT), texts_(texts) {
    // Without tracking, moves arrive only while a button is held and the hover border would not
    // follow the pointer.
    setMouseTracking(true);
    // Qt does not clear the background first, so paintEvent has to fill each cell's whole box.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(texts_.t(TEXTS, QStringLiteral("name")));
    make_symbols();
    setFixedSize(sizeHint());
    update_description();
}

QSize MatchGrid::sizeHint() const { return {GRID_SIZE * cell_, GRID_SIZE * cell_}; }

void MatchGrid::set_cell_size(int px) {
    // cell_ is a divisor in cell_at and paintEvent, so it must stay above zero.
    if (px <= 0 || px == cell_) {
        return;
    }
    cell_ = px;
    // The symbol pictures are one cell in size and have to be made again before the next paint.
    make_symbols();
    setFixedSize(sizeHint());
    update();
}

void MatchGrid::make_symbols() {
    // Each symbol is shaped and drawn once; a paint only copies it.
    const qreal ratio = devicePixelRatioF();
    auto make = [&](const QString &text, const QColor &colour) {
        QPixmap pixmap(QSize(cell_, cell_) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = this->font();
        // Multiplying before dividing keeps the integer ratio from truncating to zero, and the
        // lower bound of 1 is there because Qt accepts only positive pixel sizes.
        font.setPixelSize(qMax(1, SYMBOL_PX * cell_ / CELL_SIZE));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRect(0, 0, cell_, cell_), Qt::AlignCenter, text);
        return pixmap;
    };
    x_symbol_ = make(QStringLiteral("X"), X_COLOUR);
    o_symbol_ = make(QStringLiteral("O"), O_COLOUR);
}

QRect MatchGrid::cell_rect(int index) const {
    if (!valid(index)) {
        return {};
    }
    return {(index % GRID_SIZE) * cell_, (index / GRID_SIZE) * cell_, cell_, cell_};
}

int MatchGrid::cell_at(const QPoint &point) const {
    // Integer division rounds toward zero, so without this check a point just left of or above the
    // grid would count as column or row 0. With cells of 40 pixels, (85, 45) gives column 2, row
    // 1, thus index GRID_SIZE + 2.
    if (point.x() < 0 || point.y() < 0) {
        return -1;
    }
    const int column = point.x() / cell_;
    const int row = point.y() / cell_;
    return column < GRID_SIZE && row < GRID_SIZE ? row * GRID_SIZE + column : -1;
}

QString MatchGrid::cell(int index) const { return valid(index) ? cells_[size_t(index)] : QString(); }

void MatchGrid::repaint_cell(int index) {
    if (valid(index)) {
        update(cell_rect(index));
    }
}

void MatchGrid::set_board(const std::vector<QString> &symbols) {
    for (int i = 0; i < CELL_COUNT; ++i) {
        // A list shorter than the board empties the remaining cells; extra entries are ignored.
        const QString next = i < int(symbols.size()) ? text_of(symbols[size_t(i)]) : QString();
        if (cells_[size_t(i)] != next) {
            cells_[size_t(i)] = next;
            repaint_cell(i);
        }
    }
    update_description();
}

void MatchGrid::set_cell(int index, const QString &symbol) {
    if (!valid(index)) {
        return;
    }
    const QString next = text_of(symbol);
    if (cells_[size_t(index)] != next) {
        cells_[size_t(index)] = next;
        repaint_cell(index);
        update_description();
    }
}

void MatchGrid::set_last_move(int index) {
    const int next = valid(index) ? index : -1;
    if (next == last_move_) {
        return;
    }
    // Both the old and the new cell need a repaint, one to lose the highlight and one to gain it.
    repaint_cell(last_move_);
    last_move_ = next;
    repaint_cell(last_move_);
    update_description();
}

void MatchGrid::set_cells_enabled(bool on) {
    cells_enabled_ = on;
    if (!on) {
        // Clears the hover at once, since no mouse move may follow to do it.
        set_hover(-1);
    }
}

void MatchGrid::set_turn_text(const QString &text) {
    turn_text_ = text;
    update_description();
}

void MatchGrid::update_description() {
    QString text = turn_text_;
    // A last move whose cell is empty goes unmentioned, just as paintEvent leaves it without
    // highlight. Rows and columns are spoken from 1: index GRID_SIZE + 2 is row 2, column 3.
    if (valid(last_move_) && !cells_[size_t(last_move_)].isEmpty()) {
        if (!text.isEmpty()) {
            text += QStringLiteral(". ");
        }
        text += texts_.t(TEXTS, QStringLiteral("last_move"),
                         {{QStringLiteral("symbol"), cells_[size_t(last_move_)]},
                          {QStringLiteral("row"), QString::number(last_move_ / GRID_SIZE + 1)},
                          {QStringLiteral("column"), QString::number(last_move_ % GRID_SIZE + 1)}});
    }
    setAccessibleDescription(text);
}

void MatchGrid::set_hover(int index) {
    if (index == hover_) {
        return;
    }
    repaint_cell(hover_);
    hover_ = index;
    repaint_cell(hover_);
}

void MatchGrid::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect area = event->rect() & rect();
    const int first_column = area.left() / cell_;
    // QRect::right() is the last pixel inside the area, so the division gives the last column
    // touched, not one beyond it.
    const int last_column = qMin(GRID_SIZE - 1, area.right() / cell_);
    const int first_row = area.top() / cell_;
    const int last_row = qMin(GRID_SIZE - 1, area.bottom() / cell_);
    // Restarts with each paint event, so it holds the number of cells the latest one drew.
    cells_painted_ = 0;
    for (int row = first_row; row <= last_row; ++row) {
        for (int column = first_column; column <= last_column; ++column) {
            const int index = row * GRID_SIZE + column;
            const QRect box = cell_rect(index);
            const QString &symbol = cells_[size_t(index)];
            const bool highlighted = index == last_move_ && !symbol.isEmpty();
            // The last move's highlight wins over the hover border when both fall on one cell.
            const QColor border = highlighted ? HIGHLIGHT_BORDER : index == hover_ ? HOVER_BORDER : CELL_BORDER;
            painter.fillRect(box, border);
            painter.fillRect(box.adjusted(BORDER_PX, BORDER_PX, -BORDER_PX, -BORDER_PX),
                             highlighted ? HIGHLIGHT_FILL : CELL_FILL);
            if (symbol == QLatin1String("X")) {
                painter.drawPixmap(box.topLeft(), x_symbol_);
            } else if (symbol == QLatin1String("O")) {
                painter.drawPixmap(box.topLeft(), o_symbol_);
            }
            ++cells_painted_;
        }
    }
}

void MatchGrid::mouseMoveEvent(QMouseEvent *event) {
    set_hover(cells_enabled_ ? cell_at(event->position().toPoint()) : -1);
    QWidget::mouseMoveEvent(event);
}

void MatchGrid::mousePressEvent(QMouseEvent *event) {
    // Another button, or disabled cells, overwrites a pending press with -1 and so cancels the
    // tap.
    pressed_ = event->button() == Qt::LeftButton && cells_enabled_ ? cell_at(event->position().toPoint()) : -1;
    // QWidget's handler ignores the event, which lets it travel on to the parent.
    QWidget::mousePressEvent(event);
}

void MatchGrid::mouseReleaseEvent(QMouseEvent *event) {
    // A tap is a press and a release on one cell; a drag that scrolls the
    // board ends elsewhere and places nothing.
    const int released = cell_at(event->position().toPoint());
    // The press is used up whatever the outcome, so it cannot pair with a later release. The test
    // for released >= 0 below matters because two values of -1 would otherwise match.
    const int pressed = std::exchange(pressed_, -1);
    if (event->button() == Qt::LeftButton && cells_enabled_ && released >= 0 && released == pressed) {
        emit cell_clicked(released);
    }
    QWidget::mouseReleaseEvent(event);
}

void MatchGrid::leaveEvent(QEvent *event) {
    set_hover(-1);
    QWidget::leaveEvent(event);
}
