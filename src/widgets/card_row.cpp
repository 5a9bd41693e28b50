#include "widgets/card_row.h"

#include "widgets/measured_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

// The boxes below are measured and placed as Qt's widget items measure and
// place a label and a box of labels (QWidgetItem over a preferred-size
// widget), so that the same box layouts put every line where its label
// stood, to the pixel.

// A line of text where a kit label stood: its size hints and height for
// width as the label's, preferred in both directions, never empty.
class CardRow::Line : public QLayoutItem {
public:
    QString name;
    QString text;
    screen_kit::TextLook look;

    const kept_text::Look &kept() const { return spills ? one_line_ : kept_; }
    // Run on over the column `over` (whose lines then start below it), on
    // one line, when the text is wider than its own column.
    bool spills = false;
    const Column *over = nullptr;
    // The font at the card's scale; the measures follow it.
    void set_font(const QFont &font) {
        if (font == kept_.font && measured_) {
            return;
        }
        kept_.font = font;
        one_line_.font = font;
        measured_ = false;
        heights_.fill({UNASKED, 0});
    }
    void set_look(const screen_kit::TextLook &shown) {
        look = shown;
        kept_.alignment = shown.alignment;
        kept_.wrap = shown.wrap;
        one_line_.alignment = shown.alignment;
        one_line_.wrap = false;
    }
    void set_spills(bool spill) {
        spills = spill;
        measured_ = false;
    }
    // Where the line shows: its box, or its box run on over the next
    // column's when it spills.
    QRect shown() const;

    // A box layout asks for these many times over; they are worked out once
    // per font (the last height for width too).
    QSize sizeHint() const override {
        measure();
        return hint_;
    }
    QSize minimumSize() const override {
        measure();
        return minimum_;
    }
    QSize maximumSize() const override {
        // A line that runs on keeps to its one line's height: the next
        // column's lines start under that.
        if (spills) {
            measure();
            return {QWIDGETSIZE_MAX, hint_.height()};
        }
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    QRect geometry() const override { return rect_; }
    void setGeometry(const QRect &rect) override { rect_ = rect; }
    // A label's height follows its width once it has a wrapped text.
    bool hasHeightForWidth() const override { return look.wrap && !text.isEmpty() && !spills; }
    int heightForWidth(int width) const override {
        for (const auto &[known, height] : heights_) {
            if (known == width) {
                return height;
            }
        }
        const int height = std::max(0, kept_text::height_for_width(text, kept_, width));
        // The layouts ask at a few widths in turn (with and without the
        // list's scroll bar, each column's share): the last few are kept.
        heights_[next_height_] = {width, height};
        next_height_ = (next_height_ + 1) % int(heights_.size());
        return height;
    }
    QSizePolicy::ControlTypes controlTypes() const override { return QSizePolicy::Label; }

private:
    void measure() const {
        if (!measured_) {
            if (spills) {
                // Only its height counts in its own column: it takes its
                // width from the next one too.
                minimum_ = hint_ = QSize(0, kept_text::size_hint(text, one_line_).height());
            } else {
                minimum_ = kept_text::minimum_size_hint(text, kept_);
                hint_ = kept_text::size_hint(text, kept_).expandedTo(minimum_);
            }
            measured_ = true;
        }
    }

    kept_text::Look kept_;
    kept_text::Look one_line_;
    QRect rect_;
    mutable bool measured_ = false;
    mutable QSize hint_;
    mutable QSize minimum_;
    static constexpr int UNASKED = std::numeric_limits<int>::min();
    mutable std::array<std::pair<int, int>, 4> heights_{{{UNASKED, 0}, {UNASKED, 0}, {UNASKED, 0}, {UNASKED, 0}}};
    mutable int next_height_ = 0;
};

// A column where a box of labels stood: a widget of preferred size with a
// vertical box of its lines, and a fixed width once it is given one.
class CardRow::Column : public QLayoutItem {
public:
    Column() { box_.setContentsMargins(0, 0, 0, 0); }

    QVBoxLayout &box() { return box_; }
    std::vector<Line *> lines;
    int spacing = 0;  // design pixels between lines
    int fixed = -1;   // window pixels; -1 while not fixed
    // The line of the column before that runs on over this one, if any,
    // and that column (whose spacing parts them).
    const Line *under = nullptr;
    const Column *under_from = nullptr;

    // The room the line from the column before takes at the top.
    int inset() const {
        if (!under || !under->spills) {
            return 0;
        }
        return under->sizeHint().height() + under_from->box_.spacing();
    }

    QSize sizeHint() const override {
        // A widget's hint from its layout: the layout's, its height at the
        // hinted width when it follows the width, never below the minimum.
        QSize size = box_.sizeHint();
        if (box_.hasHeightForWidth()) {
            size.setHeight(box_.heightForWidth(size.width()));
        }
        size = size.expandedTo(box_.minimumSize());
        size.rheight() += inset();
        return size.boundedTo(maximumSize()).expandedTo(own_minimum());
    }
    QSize minimumSize() const override {
        QSize size = box_.minimumSize().boundedTo(maximumSize());
        if (fixed > 0) {
            size.setWidth(fixed);
        }
        size.rheight() += inset();
        return size.expandedTo({0, 0});
    }
    QSize maximumSize() const override { return {fixed >= 0 ? fixed : QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    QRect geometry() const override { return rect_; }
    void setGeometry(const QRect &rect) override {
        rect_ = QRect(rect.topLeft(), rect.size().boundedTo(maximumSize()));
        box_.setGeometry(rect_.adjusted(0, inset(), 0, 0));
    }
    bool hasHeightForWidth() const override { return box_.hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        return std::clamp(box_.heightForWidth(width) + inset(), 0, QWIDGETSIZE_MAX);
    }
    void invalidate() override { box_.invalidate(); }

private:
    QSize own_minimum() const { return {std::max(fixed, 0), 0}; }

    QVBoxLayout box_;
    QRect rect_;
};

QRect CardRow::Line::shown() const {
    if (!spills || !over) {
        return rect_;
    }
    return QRect(rect_.topLeft(), QPoint(std::max(rect_.right(), over->geometry().right()), rect_.bottom()));
}

CardRow::CardRow(const QString &name, const ListCard::Tint &tint, QWidget *parent) : QWidget(parent), tint_(tint) {
    setObjectName(name);
    // The card's border, as its style sheet kept its lines off it.
    setContentsMargins(tint_.border_px, tint_.border_px, tint_.border_px, tint_.border_px);
    auto *card = new QVBoxLayout(this);
    line_ = new QHBoxLayout;
    card->addLayout(line_);
    screen_kit::follow_scale(this, [this](const ScreenScale &) { _apply_scale(); });
}

CardRow::~CardRow() = default;

void CardRow::set_padding(const QMargins &design_margins) {
    padding_ = design_margins;
    _apply_scale();
}

void CardRow::set_spacing(int design_px) {
    between_columns_ = design_px;
    _apply_scale();
}

int CardRow::add_column(int stretch, int design_spacing) {
    auto *column = new Column;
    const int index = int(columns_.size());
    columns_.push_back(column);
    line_->addItem(column);
    line_->setStretch(index, stretch);
    column->spacing = design_spacing;
    _apply_scale();
    return index;
}

void CardRow::add_text(int column, const QString &name, const QString &text, const screen_kit::TextLook &look) {
    Column *into = columns_.at(std::size_t(column));
    auto *line = new Line;
    line->name = name;
    line->text = text;
    line->set_look(look);
    line->set_font(_font_of(look));
    into->lines.push_back(line);
    into->box().addItem(line);
    _changed();
    QStringList shown;
    for (const Column *each : columns_) {
        for (const Line *written : each->lines) {
            if (!written->text.isEmpty()) {
                shown.append(written->text);
            }
        }
    }
    // Screen readers read the card as its lines.
    setAccessibleName(shown.join(QLatin1Char('\n')));
}

void CardRow::set_column_width(int column, int width) {
    Column *resized = columns_.at(std::size_t(column));
    if (resized->fixed == width) {
        return;
    }
    resized->fixed = width;
    _changed();
}

void CardRow::set_spill(int column, bool spill) {
    Column *from = columns_.at(std::size_t(column));
    Column *over = columns_.at(std::size_t(column + 1));
    Line *line = from->lines.front();
    if (line->spills == spill && over->under == line) {
        return;
    }
    line->set_spills(spill);
    line->over = over;
    over->under = line;
    over->under_from = from;
    from->box().invalidate();
    over->box().invalidate();
    _changed();
}

void CardRow::_apply_scale() {
    const ScreenScale scale = screen_kit::scale_of(this);
    layout()->setContentsMargins(scale.px(padding_.left()), scale.px(padding_.top()), scale.px(padding_.right()),
                                 scale.px(padding_.bottom()));
    layout()->setSpacing(scale.px(6));
    line_->setContentsMargins(0, 0, 0, 0);
    line_->setSpacing(scale.px(between_columns_));
    for (Column *column : columns_) {
        column->box().setSpacing(scale.px(column->spacing));
    }
    _apply_fonts();
}

QFont CardRow::_font_of(const screen_kit::TextLook &look) const {
    // As a label's own font is resolved against the card's.
    if (look.pixels <= 0) {
        return font();
    }
    return screen_kit::pixel_font(screen_kit::scale_of(this).font_px(look.pixels), look.bold).resolve(font());
}

void CardRow::_apply_fonts() {
    for (Column *column : columns_) {
        for (Line *line : column->lines) {
            line->set_font(_font_of(line->look));
        }
    }
    _changed();
}

void CardRow::_changed() {
    layout()->invalidate();
    update();
}

void CardRow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        _apply_fonts();
    }
    QWidget::changeEvent(event);
}

QList<CardRow::Text> CardRow::texts() const {
    QList<Text> all;
    for (const Column *column : columns_) {
        for (const Line *line : column->lines) {
            const QRect room = line->spills ? column->geometry() | line->over->geometry() : column->geometry();
            all.append({line->name, line->text, line->shown(), column->geometry(), room, line->kept().font,
                        line->look.colour, line->kept().alignment, line->kept().wrap});
        }
    }
    return all;
}

std::optional<CardRow::Text> CardRow::text_named(const QString &name) const {
    for (const Text &text : texts()) {
        if (text.name == name) {
            return text;
        }
    }
    return std::nullopt;
}

void CardRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    ListCard::paint_face(painter, this, tint_);
    const QRect whole = rect();
    for (const Column *column : columns_) {
        for (const Line *line : column->lines) {
            // A label showed no more of itself than its box and the card
            // did; a line that runs on has the next column's box too.
            const QRect box =
                (line->spills ? column->geometry() | line->over->geometry() : column->geometry()) & whole;
            const QRect room = line->shown();
            const QRect shown = room & box;
            if (line->text.isEmpty() || shown.isEmpty()) {
                continue;
            }
            painter.save();
            painter.setClipRect(shown);
            const QColor colour =
                line->look.colour.isValid() ? line->look.colour : palette().color(QPalette::WindowText);
            // Laid out in the line's own pixels, as its label painted it.
            painter.translate(room.topLeft());
            kept_text::paint(painter, QRect(QPoint(0, 0), room.size()), line->text, line->kept(), colour, this);
            painter.restore();
        }
    }
}
