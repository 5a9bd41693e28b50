/*
 * Shows a panel with a title and a body as a child of the overlay and moves it by animating its
 * position. It is built just above the top edge, appear() slides it in, a timer then calls
 * leave(), and the end of the slide out deletes it. An event filter on the overlay keeps the width
 * and height fitting when the overlay is resized, while fonts and margins keep the scale they were
 * built with.
 */
#include "widgets/floating_notification.h"

#include "core/screen_scale.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor PANEL_COLOUR = QColor::fromRgbF(1.0f, 0.42f, 0.21f, 0.95f);
constexpr int CORNER_RADIUS = 8;
constexpr int SHADOW_OFFSET = 3;

QLabel *plain_label(const QString &text, int pixel_size, bool bold, double opacity, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Set so that markup in a notice shows as typed instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    QColor colour(Qt::white);
    colour.setAlphaF(float(opacity));
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

FloatingNotification::FloatingNotification(const QString &title, const QString &body, QWidget *overlay)
    : QWidget(overlay) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    // Sizes in design pixels of the app's one sizing rule: the panel keeps
    // its proportions on every phone.
    const ScreenScale scale = ScreenScale::for_window(overlay->size());
    // The extra room at the bottom is the strip the shadow takes, so the lines stay centred on the
    // panel itself.
    layout->setContentsMargins(scale.px(24), scale.px(12), scale.px(24), scale.px(12) + SHADOW_OFFSET);
    layout->setSpacing(scale.px(4));
    title_ = plain_label(title, scale.font_px(36), true, 1.0, this);
    body_ = plain_label(body, scale.font_px(28), false, 0.9, this);
    layout->addStretch(1);
    layout->addWidget(title_);
    layout->addWidget(body_);
    layout->addStretch(1);
    fit_width();
    // The offset of 200 is more than the panel's height of 160, so the notice waits wholly out of
    // sight.
    move(0, -start_offset());
    overlay->installEventFilter(this);
}

void FloatingNotification::fit_width() {
    if (QWidget *overlay = parentWidget()) {
        resize(overlay->width(), ScreenScale::for_window(overlay->size()).px(PANEL_HEIGHT));
    }
}

// Only watches: the event still goes on to the overlay.
bool FloatingNotification::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        fit_width();
    }
    return QWidget::eventFilter(watched, event);
}

int FloatingNotification::start_offset() const {
    const QWidget *overlay = parentWidget();
    return overlay ? ScreenScale::for_window(overlay->size()).px(START_OFFSET) : START_OFFSET;
}

// The stay is counted from the end of the slide, so an undisturbed notice lasts 300 + 4000 + 300 =
// 4600 ms.
void FloatingNotification::appear() {
    show();
    raise();
    slide_ = new QPropertyAnimation(this, "pos", this);
    slide_->setDuration(SLIDE_MS);
    slide_->setStartValue(QPoint(0, -start_offset()));
    slide_->setEndValue(QPoint(0, 0));
    slide_->setEasingCurve(QEasingCurve::OutBack);
    connect(slide_, &QPropertyAnimation::finished, this, [this] {
        if (!leaving_) {
            // With the notice as its context, the timer does nothing if the notice is deleted
            // first.
            QTimer::singleShot(STAY_MS, this, &FloatingNotification::leave);
        }
    });
    slide_->start();
}

// May be called early or twice: the flag lets the first call win, and a stay timer still pending
// then finds nothing to do.
void FloatingNotification::leave() {
    if (leaving_) {
        return;
    }
    leaving_ = true;
    if (slide_) {
        // Two animations must not drive the same position at once.
        slide_->stop();
    }
    auto *out = new QPropertyAnimation(this, "pos", this);
    out->setDuration(SLIDE_MS);
    // Starts from where the notice is now, so leaving halfway through the slide in does not make
    // it jump.
    out->setStartValue(pos());
    out->setEndValue(QPoint(0, -start_offset()));
    out->setEasingCurve(QEasingCurve::InCubic);
    // Deletion waits for the event loop because the animation sending this signal is a child of
    // the notice.
    connect(out, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    out->start();
}

void FloatingNotification::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The panel stops short of the bottom by the shadow's offset, and the shadow is drawn first so
    // that it lies underneath.
    const QRectF panel = QRectF(rect()).adjusted(0, 0, 0, -SHADOW_OFFSET);
    QPainterPath shadow;
    shadow.addRoundedRect(panel.translated(0, SHADOW_OFFSET), CORNER_RADIUS, CORNER_RADIUS);
    painter.fillPath(shadow, QColor(0, 0, 0, 60));
    QPainterPath path;
    path.addRoundedRect(panel, CORNER_RADIUS, CORNER_RADIUS);
    painter.fillPath(path, PANEL_COLOUR);
}
