#include "widgets/space_backdrop.h"

#include "widgets/sprite_canvas.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRegion>

#include <cmath>
#include <numbers>

namespace {
constexpr int PHONE_STARS = 30;
constexpr int DESKTOP_STARS = 100;
constexpr int PHONE_PARTICLES = 8;
constexpr int DESKTOP_PARTICLES = 30;
constexpr int GLOW_SIZE = 14;
// A star is a soft dot: its bright core is STAR_DOT of STAR_SPRITE pixels.
constexpr int STAR_SPRITE = 8;
constexpr int STAR_DOT = 3;
constexpr double SWELL = 0.12;      // discs grow by up to this fraction
constexpr double DRIFT = 0.04;      // and wander this fraction of the width
// The same sky every time the screen opens.
constexpr quint32 SKY_SEED = 0x70b1u;

struct DiscLook {
    double x, y, radius, period_s;
    QColor colour;
};

const DiscLook DISC_LOOKS[] = {
    {0.18, 0.20, 0.42, 17.0, QColor::fromRgbF(0.55f, 0.20f, 0.85f, 0.30f)},
    {0.85, 0.38, 0.38, 21.0, QColor::fromRgbF(0.15f, 0.35f, 0.95f, 0.26f)},
    {0.25, 0.78, 0.46, 25.0, QColor::fromRgbF(0.85f, 0.20f, 0.60f, 0.20f)},
    {0.80, 0.88, 0.34, 19.0, QColor::fromRgbF(0.10f, 0.70f, 0.90f, 0.18f)},
};

// A round sprite shaded from its centre out through `stops`.
QPixmap radial_sprite(int diameter, const QGradientStops &stops) {
    QPixmap sprite(diameter, diameter);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(diameter / 2.0, diameter / 2.0, diameter / 2.0);
    gradient.setStops(stops);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(0, 0, diameter, diameter);
    return sprite;
}

QPixmap soft_disc(int diameter, const QColor &colour) {
    QColor edge = colour;
    edge.setAlphaF(0.0f);
    QColor middle = colour;
    middle.setAlphaF(colour.alphaF() * 0.55f);
    return radial_sprite(diameter, {{0.0, colour}, {0.55, middle}, {1.0, edge}});
}

double wave(double t, double period_s, double phase) {
    return std::sin(2.0 * std::numbers::pi * t / period_s + phase);
}
}  // namespace

SpaceBackdrop::SpaceBackdrop(bool phone, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("space_backdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    QRandomGenerator random(SKY_SEED);
    const auto unit = [&random] { return random.generateDouble(); };
    for (const DiscLook &look : DISC_LOOKS) {
        discs_.append(Disc{{look.x, look.y}, look.radius, unit() * 6.28, look.period_s, QPixmap()});
    }
    const int stars = phone ? PHONE_STARS : DESKTOP_STARS;
    for (int i = 0; i < stars; ++i) {
        stars_.append(Star{{unit(), unit()}, 1.0 + unit() * 1.8, unit() * 6.28, 0.6 + unit() * 1.6});
    }
    const int particles = phone ? PHONE_PARTICLES : DESKTOP_PARTICLES;
    for (int i = 0; i < particles; ++i) {
        particles_.append(Particle{{unit(), unit()}, 20.0 + unit() * 40.0, unit() * 6.28, 0.15 + unit() * 0.25});
    }

    glow_ = radial_sprite(GLOW_SIZE, {{0.0, QColor::fromRgbF(0.85f, 0.8f, 1.0f, 0.9f)},
                                      {0.35, QColor::fromRgbF(0.7f, 0.55f, 1.0f, 0.45f)},
                                      {1.0, QColor::fromRgbF(0.6f, 0.4f, 1.0f, 0.0f)}});
    star_ = radial_sprite(STAR_SPRITE, {{0.0, Qt::white},
                                        {double(STAR_DOT) / STAR_SPRITE, Qt::white},
                                        {1.0, QColor(255, 255, 255, 0)}});

    frame_timer_.setInterval(FRAME_MS);
    connect(&frame_timer_, &QTimer::timeout, this, &SpaceBackdrop::advance);
    // A player who leaves the app leaves nobody to watch the sky.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        app_in_front_ = state == Qt::ApplicationActive;
        update_timer();
    });
    clock_.start();
}

void SpaceBackdrop::set_animated(bool on) {
    animated_ = on;
    update_timer();
}

void SpaceBackdrop::update_timer() {
    if (animated_ && app_in_front_ && isVisible()) {
        frame_timer_.start();
    } else {
        frame_timer_.stop();
    }
}

void SpaceBackdrop::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    update_timer();
}

void SpaceBackdrop::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    update_timer();
}

double SpaceBackdrop::seconds() const { return clock_.elapsed() / 1000.0; }

void SpaceBackdrop::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    rebuild_gradient();
    frame_ = QPixmap();
    sky_ = QPixmap();
}

void SpaceBackdrop::rebuild_gradient() {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    gradient_ = QPixmap(sprite_canvas::device_pixels(size(), ratio));
    gradient_.setDevicePixelRatio(ratio);
    QPainter painter(&gradient_);
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0.0, QColor::fromRgbF(0.16f, 0.05f, 0.30f));
    sky.setColorAt(0.45, QColor::fromRgbF(0.07f, 0.06f, 0.24f));
    sky.setColorAt(1.0, QColor::fromRgbF(0.03f, 0.09f, 0.26f));
    painter.fillRect(rect(), sky);

    for (qsizetype i = 0; i < discs_.size(); ++i) {
        const int diameter = int(2.0 * discs_[i].radius * (1.0 + SWELL) * width());
        discs_[i].sprite = soft_disc(std::max(diameter, 2), DISC_LOOKS[i].colour);
    }
}

void SpaceBackdrop::advance() {
    if (frame_.isNull() || frame_.deviceIndependentSize() != QSizeF(size())) {
        render_frame();
        update();
        return;
    }
    const double t = seconds();
    const int half = frame_count_++ % 2;
    const QRegion particles = particle_region(t);
    const QRegion changed = star_regions_[half].united(drawn_particles_).united(particles);
    QPainter painter(&frame_);
    painter.setClipRegion(changed);
    painter.drawPixmap(0, 0, sky_);
    // The other half's stars are drawn as they were (a particle may have
    // just left one).
    render_motion(painter, t, half);
    painter.end();
    drawn_particles_ = particles;
    // Tubes and controls move seldom: a look at them once a second will do.
    if (frames_since_cover_ == 0) {
        covered_ = covered_region();
    }
    frames_since_cover_ = (frames_since_cover_ + 1) % (1000 / FRAME_MS);
    // What lies under a tube or a control shows at its next repaint.
    const QRegion visible = changed.subtracted(covered_);
    if (!visible.isEmpty()) {
        update(visible);
    }
}

void SpaceBackdrop::render_frame() {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = sprite_canvas::device_pixels(size(), ratio);
    if (gradient_.isNull() || gradient_.deviceIndependentSize() != QSizeF(size())) {
        rebuild_gradient();
    }
    const double t = seconds();
    if (sky_.size() != pixels) {
        sky_ = QPixmap(pixels);
        sky_.setDevicePixelRatio(ratio);
        QPainter painter(&sky_);
        painter.drawPixmap(0, 0, gradient_);
        const double w = width();
        const double h = height();
        for (const Disc &disc : discs_) {
            const double scale = 1.0 - SWELL / 2.0 + (SWELL / 2.0) * wave(t, disc.period_s, disc.phase);
            const double size = disc.sprite.width() * scale / (1.0 + SWELL);
            const QPointF centre(disc.centre.x() * w + DRIFT * w * wave(t, disc.period_s * 1.3, disc.phase + 1.0),
                                 disc.centre.y() * h + DRIFT * w * wave(t, disc.period_s * 0.9, disc.phase + 2.0));
            painter.drawPixmap(QRectF(centre.x() - size / 2.0, centre.y() - size / 2.0, size, size), disc.sprite,
                               disc.sprite.rect());
        }
    }
    if (frame_.size() != pixels) {
        frame_ = QPixmap(pixels);
    }
    frame_.setDevicePixelRatio(ratio);
    star_times_.fill(t, stars_.size());
    QPainter painter(&frame_);
    painter.drawPixmap(0, 0, sky_);
    render_motion(painter, t);
    drawn_particles_ = particle_region(t);
    star_regions_[0] = star_regions_[1] = QRegion();
    for (qsizetype i = 0; i < stars_.size(); ++i) {
        const Star &star = stars_[i];
        const double side = star.size * STAR_SPRITE / STAR_DOT;
        const QPointF at(star.position.x() * width(), star.position.y() * height());
        star_regions_[i % 2] +=
            QRectF(at.x() - side / 2.0, at.y() - side / 2.0, side, side).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    frames_since_cover_ = 0;
}

void SpaceBackdrop::render_motion(QPainter &painter, double t, int half) {
    const double w = width();
    const double h = height();
    for (qsizetype i = 0; i < stars_.size(); ++i) {
        const Star &star = stars_[i];
        if (half < 0 || i % 2 == half) {
            star_times_[i] = t;
        }
        const QPointF at(star.position.x() * w, star.position.y() * h);
        painter.setOpacity(0.25 + 0.75 * std::abs(wave(star_times_[i], 3.0 / star.speed, star.phase)));
        const double side = star.size * STAR_SPRITE / STAR_DOT;
        painter.drawPixmap(QRectF(at.x() - side / 2.0, at.y() - side / 2.0, side, side), star_, star_.rect());
    }
    painter.setOpacity(1.0);

    for (const Particle &particle : particles_) {
        const QPointF at(particle.position.x() * w,
                         particle.position.y() * h + particle.amplitude * wave(t, 1.0 / particle.speed * 4.0,
                                                                               particle.phase));
        painter.drawPixmap(QPointF(at.x() - GLOW_SIZE / 2.0, at.y() - GLOW_SIZE / 2.0), glow_);
    }
}

// The rectangles the particles cover at `t`, a pixel wider all round for
// their soft edges.
QRegion SpaceBackdrop::particle_region(double t) const {
    const double w = width();
    const double h = height();
    QRegion region;
    for (const Particle &particle : particles_) {
        const QPointF at(particle.position.x() * w,
                         particle.position.y() * h + particle.amplitude * wave(t, 1.0 / particle.speed * 4.0,
                                                                               particle.phase));
        region += QRectF(at.x() - GLOW_SIZE / 2.0, at.y() - GLOW_SIZE / 2.0, GLOW_SIZE, GLOW_SIZE)
                      .toAlignedRect()
                      .adjusted(-1, -1, 1, 1);
    }
    return region;
}

// Where the screen's own widgets lie over the sky: those that paint
// something (a leaf, or a container with a background of its own).
QRegion SpaceBackdrop::covered_region() const {
    QRegion covered;
    const QWidget *screen = parentWidget();
    if (!screen) {
        return covered;
    }
    for (const QWidget *w : screen->findChildren<QWidget *>()) {
        if (w == this || !w->isVisible()) {
            continue;
        }
        const bool paints_background = w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground);
        const bool leaf = w->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly) == nullptr;
        if (leaf || paints_background) {
            covered += QRect(mapFrom(screen, w->mapTo(screen, QPoint(0, 0))), w->size());
        }
    }
    return covered;
}

void SpaceBackdrop::paintEvent(QPaintEvent *event) {
    const qreal ratio = devicePixelRatioF();
    if (frame_.isNull() || frame_.deviceIndependentSize() != QSizeF(size())) {
        render_frame();
        if (frame_.isNull()) {
            return;
        }
    }
    // Whatever asked for this paint (a tube, a label), the sky is the one
    // of the last frame: copy it, rectangle by rectangle.
    QPainter painter(this);
    for (const QRect &rect : event->region()) {
        painter.drawPixmap(rect, frame_,
                           QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio));
    }
}
