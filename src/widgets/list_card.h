#pragma once

#include <QColor>
#include <QFrame>
#include <QMargins>

class QLabel;
class QPainter;
class QVBoxLayout;

// One record of a list screen: the violet card with a column of lines.
// The screen fills the column; the card owns the look. Its sizes are
// design pixels of the sizing rule, and it is as tall as its lines need at
// its width (wrapped text included), never lower than its minimum height.
class ListCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT = 100;

    // A card whose fill carries meaning (a history item by its type, a
    // leaderboard row by its rank): `fill` instead of the violet, and
    // `border` (the violet one when left invalid) `border_px` wide.
    struct Tint {
        QColor fill;
        QColor border;
        int border_px = 2;
    };

    // `name` is the card's object name (the look is keyed on it).
    explicit ListCard(const QString &name, QWidget *parent = nullptr);
    // A tinted card, its look set once.
    ListCard(const QString &name, const Tint &tint, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return column_; }
    // The tint of a card made without one.
    void set_tint(const QColor &fill, const QColor &border = QColor(), int border_px = 2);
    // The lowest the card gets (MIN_HEIGHT unless set; 0 for a card as low
    // as its lines), and the room round its column and between its lines.
    void set_min_height(int design_px);
    void set_padding(const QMargins &design_margins, int design_spacing = -1);
    // A line of plain text in the card's column, `pixels` high.
    QLabel *add_line(const QString &name, const QString &text, const QColor &colour, int pixels, bool bold);

    // A label of the card look, for lines the screen places itself (a row
    // of two, say).
    static QLabel *line_label(const QString &name, const QString &text, const QColor &colour, int pixels, bool bold,
                              QWidget *parent);

    // Paints the face of a card of `tint` (its fill and border, as the
    // card's style sheet draws them) over the whole of `on`, for a widget
    // that paints a card's look of its own.
    static void paint_face(QPainter &painter, const QWidget *on, const Tint &tint);

private:
    static QString sheet(const QString &name, const Tint &tint);
    void _apply_sizes();

    QVBoxLayout *column_ = nullptr;
    int min_height_ = MIN_HEIGHT;
    QMargins padding_{20, 14, 20, 14};
    int spacing_ = 6;
};
