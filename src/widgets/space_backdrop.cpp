#include "widgets/space_backdrop.h"

#include "widgets/sprite_canvas.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRegion>

#include <cmath>
#include <memory>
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

// QRect::intersects, inline: a frame asks it some ten thousand times.
bool overlap(const QRect &a, const QRect &b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The union of many rectangles, halves first: adding them one by one to a
// region costs as much again for each rectangle as the region holds.
QRegion union_of(const QRect *rects, qsizetype count) {
    if (count <= 0) {
        return {};
    }
    if (count == 1) {
        return QRegion(rects[0]);
    }
    const qsizetype half = count / 2;
    return union_of(rects, half).united(union_of(rects + half, count - half));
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
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    clock_ = [monotonic] { return double(monotonic->nsecsElapsed()) / 1.0e9; };
}

void SpaceBackdrop::set_clock(Clock clock) { clock_ = std::move(clock); }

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

double SpaceBackdrop::seconds() const { return clock_(); }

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
    // What changes: this half's stars, and every particle from where it was
    // to where it is now (a few pixels apart, so one rectangle holds both).
    QList<QRect> changed;
    changed.reserve(stars_.size() / 2 + 1 + particles_.size());
    for (qsizetype i = half; i < stars_.size(); i += 2) {
        motion_.star_opacity[i] = star_opacity(i, t);
        changed.append(star_rects_[i]);
    }
    const qsizetype first_particle = changed.size();
    for (qsizetype i = 0; i < particles_.size(); ++i) {
        const QRect was = motion_.particle_rect[i];
        place_particle(motion_, i, t);
        changed.append(was.united(motion_.particle_rect[i]));
    }
    // Rectangle by rectangle, each drawn whole again: one blit under a clip
    // of many rectangles would cost more than all of them, and the raster
    // engine would hand its rows to other threads.
    QPainter painter(&frame_);
    for (const QRect &area : changed) {
        draw_area(painter, area, motion_);
    }
    painter.end();
    // Tubes and controls move seldom: a look at them once a second will do.
    if (frames_since_cover_ == 0) {
        covered_ = covered_region();
        for (int h = 0; h < 2; ++h) {
            visible_stars_[h] = star_regions_[h].subtracted(covered_);
        }
    }
    frames_since_cover_ = (frames_since_cover_ + 1) % (1000 / FRAME_MS);
    // What lies under a tube or a control shows at its next repaint.
    const QRegion visible =
        union_of(changed.constData() + first_particle, changed.size() - first_particle).subtracted(covered_).united(
            visible_stars_[half]);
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
    place_stars();
    motion_ = motion_at(t);
    QPainter painter(&frame_);
    draw_area(painter, rect(), motion_);
    frames_since_cover_ = 0;
}

QImage SpaceBackdrop::picture_at(double seconds) const {
    if (sky_.isNull()) {
        return {};
    }
    QImage picture = sky_.toImage();
    QPainter painter(&picture);
    draw_area(painter, rect(), motion_at(seconds));
    return picture;
}

// Stars hold their place: where each is drawn, and the pixels it covers a
// pixel wider all round for its soft edge.
void SpaceBackdrop::place_stars() {
    star_targets_.clear();
    star_rects_.clear();
    for (const Star &star : stars_) {
        const double side = star.size * STAR_SPRITE / STAR_DOT;
        const QPointF at(star.position.x() * width(), star.position.y() * height());
        const QRectF target(at.x() - side / 2.0, at.y() - side / 2.0, side, side);
        star_targets_.append(target);
        star_rects_.append(target.toAlignedRect().adjusted(-1, -1, 1, 1));
    }
    for (int h = 0; h < 2; ++h) {
        QList<QRect> rects;
        for (qsizetype i = h; i < star_rects_.size(); i += 2) {
            rects.append(star_rects_[i]);
        }
        star_regions_[h] = union_of(rects.constData(), rects.size());
    }
}

double SpaceBackdrop::star_opacity(qsizetype star, double t) const {
    const Star &s = stars_[star];
    return 0.25 + 0.75 * std::abs(wave(t, 3.0 / s.speed, s.phase));
}

// A particle's glow at `t`, and the rectangle it covers, a pixel wider all
// round for its soft edge.
void SpaceBackdrop::place_particle(Motion &motion, qsizetype particle, double t) const {
    const Particle &p = particles_[particle];
    const QPointF at(p.position.x() * width(),
                     p.position.y() * height() + p.amplitude * wave(t, 1.0 / p.speed * 4.0, p.phase));
    const QPointF corner(at.x() - GLOW_SIZE / 2.0, at.y() - GLOW_SIZE / 2.0);
    motion.particle_corner[particle] = corner;
    motion.particle_rect[particle] = QRectF(corner, QSizeF(GLOW_SIZE, GLOW_SIZE)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

SpaceBackdrop::Motion SpaceBackdrop::motion_at(double t) const {
    Motion motion;
    motion.star_opacity.resize(stars_.size());
    for (qsizetype i = 0; i < stars_.size(); ++i) {
        motion.star_opacity[i] = star_opacity(i, t);
    }
    motion.particle_corner.resize(particles_.size());
    motion.particle_rect.resize(particles_.size());
    for (qsizetype i = 0; i < particles_.size(); ++i) {
        place_particle(motion, i, t);
    }
    return motion;
}

void SpaceBackdrop::draw_area(QPainter &painter, const QRect &area, const Motion &motion) const {
    painter.setClipRect(area);
    painter.setOpacity(1.0);
    painter.drawPixmap(0, 0, sky_);
    for (qsizetype i = 0; i < stars_.size(); ++i) {
        if (overlap(star_rects_[i], area)) {
            painter.setOpacity(motion.star_opacity[i]);
            painter.drawPixmap(star_targets_[i], star_, star_.rect());
        }
    }
    painter.setOpacity(1.0);
    for (qsizetype i = 0; i < particles_.size(); ++i) {
        if (overlap(motion.particle_rect[i], area)) {
            painter.drawPixmap(motion.particle_corner[i], glow_);
        }
    }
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
