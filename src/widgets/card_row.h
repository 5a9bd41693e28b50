#pragma once

#include "widgets/list_card.h"
#include "widgets/screen_kit.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

// A card holding one line of columns of text, each column one or more
// lines above each other: what a ListCard of kit labels in boxes shows,
// sized and placed exactly as those boxes placed them, but painted by this
// one widget. A list of many such cards (a leaderboard) then costs one
// widget per card to make, polish and lay out instead of a dozen. Sizes
// are design pixels of the sizing rule unless told otherwise.
class CardRow : public QWidget {
    Q_OBJECT
public:
    explicit CardRow(const QString &name, const ListCard::Tint &tint, QWidget *parent = nullptr);
    ~CardRow() override;

    // The room round the columns, and between them.
    void set_padding(const QMargins &design_margins);
    void set_spacing(int design_px);
    // A column (`stretch` as a box layout's), its lines `design_spacing`
    // apart; the index to add lines to it with.
    int add_column(int stretch = 0, int design_spacing = 2);
    // A line of plain text at the bottom of `column`, looking as a kit
    // label of `look` (screen_kit::text_label) would.
    void add_text(int column, const QString &name, const QString &text, const screen_kit::TextLook &look);
    // Makes `column` `width` window pixels wide, as a fixed width does a box.
    void set_column_width(int column, int width);
    // Lets the first line of `column` run on over the next column, on one
    // line, for a text that has no room in its own and may not be broken
    // where it would have to be (inside a word): the next column's lines
    // then start below it. `false` puts it back in its column.
    void set_spill(int column, bool spill);

    // A line as shown, in this widget's pixels as last laid out.
    struct Text {
        QString name;
        QString text;
        QRect rect;    // the line's own box
        QRect column;  // the box of its column
        QRect room;    // the room it may show in: its column's, and the next one's when it runs on
        QFont font;
        QColor colour;
        Qt::Alignment alignment;
        bool wrap = false;
    };
    // Every line, column by column, top to bottom.
    QList<Text> texts() const;
    // The first line named `name`.
    std::optional<Text> text_named(const QString &name) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Column;
    class Line;
    void _apply_scale();
    QFont _font_of(const screen_kit::TextLook &look) const;
    void _apply_fonts();
    void _changed();

    ListCard::Tint tint_;
    QMargins padding_{20, 14, 20, 14};
    int between_columns_ = 0;
    std::vector<Column *> columns_;  // owned by the layout
    class QHBoxLayout *line_ = nullptr;
};
