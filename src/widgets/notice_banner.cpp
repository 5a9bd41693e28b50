/*
 * Shows a notice as a rounded panel with an icon and two texts, and carries it from fade-in to its
 * end. The constructor builds it fully transparent; appear() starts the fade and a one-shot timer,
 * whose timeout runs expire(), while a left tap runs dismiss(). Both ways end in close_now(),
 * where closed_ lets closed() out once only; closing_ marks that the end has begun.
 */
#include "widgets/notice_banner.h"

#include "widgets/notice_style.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int PADDING = 14;
constexpr int VERTICAL_PADDING = 9;
constexpr qreal CORNER_RADIUS = 14.0;

QLabel *make_text_label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Service text: never let a label guess rich text from it.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(font);
    // The style sheet takes the colour as text: (0x4e, 0xe3, 0x8f) becomes "rgba(78, 227, 143,
    // 1.000)".
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(notice_style::css(colour)));
    // Taps on the text belong to the banner.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// The match is exact and case-sensitive: "Win", an empty result or an unknown one falls through to
// the bell.
NoticeBanner::Look NoticeBanner::look_for(const QString &result) {
    if (result == QLatin1String("win")) {
        return {QStringLiteral("🏆"), QColor(0x4e, 0xe3, 0x8f)};
    }
    if (result == QLatin1String("loss")) {
        return {QStringLiteral("✖"), QColor(0xff, 0x5d, 0x73)};
    }
    if (result == QLatin1String("draw")) {
        return {QStringLiteral("🤝"), QColor(0xa3, 0x9f, 0xc4)};
    }
    if (result == QLatin1String("refunded")) {
        return {QStringLiteral("↩"), QColor(0xff, 0xd9, 0x3d)};
    }
    return {QStringLiteral("🔔"), notice_style::ACCENT};
}

NoticeBanner::NoticeBanner(const QString &title, const QString &body, const QString &result,
                           QWidget *parent)
    : QWidget(parent), look_(look_for(result)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(PANEL_HEIGHT + 2 * SHADOW_MARGIN);
    setCursor(Qt::PointingHandCursor);

    icon_ = make_text_label(look_.icon, notice_style::plain_font(26), look_.colour, this);
    icon_->setWordWrap(false);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setFixedWidth(34);

    title_ = make_text_label(title, notice_style::bold_font(15), notice_style::TEXT, this);
    body_ = make_text_label(body, notice_style::plain_font(13), notice_style::SECONDARY_TEXT, this);
    // Title and text sit together in the middle of the panel, however many
    // lines each wraps to.
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(body_);
    texts->addStretch(1);

    auto *row = new QHBoxLayout(this);
    // Counted from the widget's edge, so the shadow's room is added: 6 + 9 = 15 above and below
    // leaves 58 of the 88 pixels for the texts.
    row->setContentsMargins(SHADOW_MARGIN + PADDING, SHADOW_MARGIN + VERTICAL_PADDING,
                            SHADOW_MARGIN + PADDING, SHADOW_MARGIN + VERTICAL_PADDING);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);

    // The effect covers the child labels too, so one opacity fades the whole banner.
    opacity_ = new QGraphicsOpacityEffect(this);
    opacity_->setOpacity(0.0);
    setGraphicsEffect(opacity_);

    fade_ = new QPropertyAnimation(opacity_, "opacity", this);

    lifetime_ = new QTimer(this);
    lifetime_->setSingleShot(true);
    lifetime_->setInterval(LIFETIME_MS);
    connect(lifetime_, &QTimer::timeout, this, &NoticeBanner::expire);
}

QRect NoticeBanner::panel_rect() const {
    return rect().adjusted(SHADOW_MARGIN, SHADOW_MARGIN, -SHADOW_MARGIN, -SHADOW_MARGIN);
}

void NoticeBanner::appear() {
    fade_->stop();
    fade_->setDuration(FADE_IN_MS);
    fade_->setStartValue(opacity_->opacity());
    fade_->setEndValue(1.0);
    fade_->start();
    // The lifetime counts from the start of the fade-in: 7000 ms here, then 300 ms of fade-out.
    lifetime_->start();
}

void NoticeBanner::expire() {
    if (closing_) {
        return;
    }
    closing_ = true;
    lifetime_->stop();
    fade_->stop();
    fade_->setDuration(FADE_OUT_MS);
    // Starts from the opacity reached, so a fade-in cut short at 0.4 goes down from 0.4 without a
    // jump.
    fade_->setStartValue(opacity_->opacity());
    fade_->setEndValue(0.0);
    // Connected only now: the fade-in runs on the same animation, and its end must not close the
    // banner.
    connect(fade_, &QPropertyAnimation::finished, this, &NoticeBanner::close_now);
    fade_->start();
}

void NoticeBanner::dismiss() {
    // Set first, so an expire() that comes later returns at once; a fade-out under way is cut
    // short by close_now().
    closing_ = true;
    close_now();
}

void NoticeBanner::close_now() {
    if (closed_) {
        return;
    }
    closed_ = true;
    lifetime_->stop();
    fade_->stop();
    hide();
    emit closed();
}

void NoticeBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-pixel border fills whole pixels: a left edge at 6.5 is stroked from 6
    // to 7.
    const QRectF panel = QRectF(panel_rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // A soft shadow, a little below the panel: rings of faint black.
    painter.setPen(Qt::NoPen);
    // The rings overlap, so the shadow is darkest by the panel and thins outwards; the radius
    // grows with the ring to keep the corners concentric.
    for (int ring = SHADOW_MARGIN; ring >= 1; --ring) {
        QPainterPath path;
        path.addRoundedRect(panel.adjusted(-ring, -ring + 2, ring, ring + 2), CORNER_RADIUS + ring,
                            CORNER_RADIUS + ring);
        painter.fillPath(path, QColor(0, 0, 0, 14));
    }

    QColor border = look_.colour;
    border.setAlphaF(0.55f);
    QPainterPath path;
    path.addRoundedRect(panel, CORNER_RADIUS, CORNER_RADIUS);
    painter.fillPath(path, notice_style::PANEL_BACKGROUND);
    painter.setPen(QPen(border, 1.0));
    painter.drawPath(path);
}

// A press left unaccepted would pass to the parent, and the release that dismisses would not come
// here.
void NoticeBanner::mousePressEvent(QMouseEvent *event) { event->accept(); }

void NoticeBanner::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    // A finger or pointer that slides off before release cancels the tap; the shadow's margin
    // counts as inside.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        dismiss();
    }
}
