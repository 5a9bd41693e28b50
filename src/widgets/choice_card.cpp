/*
 * Paints a checkable button by hand and lets two wrapping labels inside it carry the text. The
 * constructor builds the labels and their layout, the size methods ask that layout for room and
 * raise the height to a scaled minimum, and the paint step draws the frame and the mark beside the
 * lines. The scale callback and the size methods share the minimum height, so a change of scale
 * must reach the parent layout too.
 */
#include "widgets/choice_card.h"

#include "widgets/screen_kit.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Design pixels of the sizing rule.
constexpr int MARGIN_H = 16;
constexpr int MARGIN_V = 10;
constexpr int MARK = 18;  // the tick mark's diameter, at the left
constexpr int MARK_GAP = 12;
constexpr int MIN_HEIGHT = 64;
constexpr int RADIUS = 14;

}  // namespace

ChoiceCard::ChoiceCard(const QString &name, const QString &title, const QString &detail, const QColor &accent,
                       QWidget *parent)
    : QAbstractButton(parent), accent_(accent) {
    setObjectName(name);
    setCheckable(true);
    screen_kit::set_font(this, 16);  // what the card's text reads as
    setCursor(Qt::PointingHandCursor);
    setText(title + QLatin1Char('\n') + detail);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    // The left margin, 16 + 18 + 12 = 46 design pixels, keeps the lines clear of the mark that
    // paintEvent draws from MARGIN_H.
    screen_kit::set_margins(column, {MARGIN_H + MARK + MARK_GAP, MARGIN_V, MARGIN_H, MARGIN_V}, 2);
    // The card is tapped: never lower than a finger.
    screen_kit::follow_scale(this, [this](const ScreenScale &scale) {
        // The size methods read this height, so the parent layout has to be told to ask them
        // again.
        min_height_ = scale.touch_px(MIN_HEIGHT);
        updateGeometry();
    });
    title_ = screen_kit::text_label(name + QStringLiteral("_title"), {19, true, accent, {}, true}, this, title);
    detail_ = screen_kit::text_label(name + QStringLiteral("_detail"), {16, false, QColor(225, 225, 245), {}, true},
                                     this, detail);
    // A label takes its parent's text role, a button's; the kit colours the
    // window text.
    title_->setForegroundRole(QPalette::WindowText);
    detail_->setForegroundRole(QPalette::WindowText);
    // Taps go to the card, not to its lines.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    detail_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title_);
    column->addWidget(detail_);
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

// Reads the labels, not the button's own text, so it follows a line changed through title_label()
// or detail_label().
QString ChoiceCard::lines() const { return title_->text() + QLatin1Char('\n') + detail_->text(); }

QSize ChoiceCard::sizeHint() const {
    const QSize hint = layout()->sizeHint();
    return {hint.width(), std::max(hint.height(), min_height_)};
}

// The height is taken at the narrowest width, where the lines wrap most.
QSize ChoiceCard::minimumSizeHint() const {
    const int width = layout()->minimumSize().width();
    return {width, std::max(heightForWidth(width), min_height_)};
}

int ChoiceCard::heightForWidth(int width) const {
    return std::max(layout()->totalHeightForWidth(width), min_height_);
}

void ChoiceCard::paintEvent(QPaintEvent *) {
    const ScreenScale scale = screen_kit::scale_of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the widest pen, 3.0 when checked, so the frame's outer edge is not cut off by the
    // widget's.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor fill = accent_;
    fill.setAlpha(isChecked() ? 70 : (isDown() ? 45 : 22));
    painter.setPen(QPen(accent_, isChecked() ? 3.0 : 2.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, scale.px(RADIUS), scale.px(RADIUS));
    // The tick mark: a ring, filled when chosen.
    const qreal mark_size = std::max(8, scale.px(MARK));
    const QRectF mark(scale.px(MARGIN_H), (height() - mark_size) / 2.0, mark_size, mark_size);
    painter.setPen(QPen(accent_, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(mark);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent_);
        // The ring's inset in the proportions of the design size: a mark of 18 pixels gets 4 on
        // each side, leaving a dot of 10.
        const qreal dot = mark_size * 4 / MARK;
        painter.drawEllipse(mark.adjusted(dot, dot, -dot, -dot));
    }
}
