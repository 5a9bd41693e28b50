#include "widgets/choice_card.h"

#include "widgets/screen_kit.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int MARGIN_H = 16;
constexpr int MARGIN_V = 10;
constexpr int MARK = 18;  // the tick mark's diameter, at the left
constexpr int MIN_HEIGHT = 64;

}  // namespace

ChoiceCard::ChoiceCard(const QString &name, const QString &title, const QString &detail, const QColor &accent,
                       QWidget *parent)
    : QAbstractButton(parent), accent_(accent) {
    setObjectName(name);
    setCheckable(true);
    setFont(screen_kit::pixel_font(16));  // what the card's text reads as
    setCursor(Qt::PointingHandCursor);
    setText(title + QLatin1Char('\n') + detail);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(MARGIN_H + MARK + 12, MARGIN_V, MARGIN_H, MARGIN_V);
    column->setSpacing(2);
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

QString ChoiceCard::lines() const { return title_->text() + QLatin1Char('\n') + detail_->text(); }

QSize ChoiceCard::sizeHint() const {
    const QSize hint = layout()->sizeHint();
    return {hint.width(), std::max(hint.height(), MIN_HEIGHT)};
}

QSize ChoiceCard::minimumSizeHint() const {
    const int width = layout()->minimumSize().width();
    return {width, std::max(heightForWidth(width), MIN_HEIGHT)};
}

int ChoiceCard::heightForWidth(int width) const {
    return std::max(layout()->totalHeightForWidth(width), MIN_HEIGHT);
}

void ChoiceCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor fill = accent_;
    fill.setAlpha(isChecked() ? 70 : (isDown() ? 45 : 22));
    painter.setPen(QPen(accent_, isChecked() ? 3.0 : 2.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 14, 14);
    // The tick mark: a ring, filled when chosen.
    const QRectF mark(MARGIN_H, (height() - MARK) / 2.0, MARK, MARK);
    painter.setPen(QPen(accent_, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(mark);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent_);
        painter.drawEllipse(mark.adjusted(4, 4, -4, -4));
    }
}
