#include "widgets/floating_signs.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRegion>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
// Seconds for the title to pass once through every hue, and of one pulse of
// its brightness.
constexpr double HUE_CYCLE_SECONDS = 12.0;
constexpr double PULSE_SECONDS = 2.0;

// The union of `count` rectangles, halves first: adding them one by one
// would rebuild an ever larger region each time.
QRegion union_of(const QRect *rects, qsizetype count) {
    if (count == 1) {
        return QRegion(rects[0]);
    }
    const qsizetype half = count / 2;
    return union_of(rects, half).united(union_of(rects + half, count - half));
}

double uniform(QRandomGenerator &random, double low, double high) {
    return low + random.generateDouble() * (high - low);
}

QPixmap glyph_picture(const FloatingSigns::Sprite &sprite, qreal ratio) {
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(sprite.size))));
    font.setBold(true);
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(sprite.glyph);
    const QSize size(int(std::ceil(box.width())) + 4, int(std::ceil(box.height())) + 4);
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(sprite.colour);
    painter.drawText(QPointF(2.0 - box.left(), 2.0 - box.top()), sprite.glyph);
    return picture;
}

QPixmap ball_picture(const FloatingSigns::Sprite &sprite, qreal ratio) {
    const int side = std::max(2, int(std::ceil(sprite.size))) + 2;
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(1.0, 1.0, sprite.size, sprite.size);
    // Lit from the upper left, like the balls on the board.
    QRadialGradient shade(disc.left() + disc.width() * 0.35, disc.top() + disc.height() * 0.3,
                          sprite.size * 0.7);
    shade.setColorAt(0.0, sprite.colour.lighter(170));
    shade.setColorAt(0.5, sprite.colour);
    shade.setColorAt(1.0, sprite.colour.darker(160));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(disc);
    return picture;
}

}  // namespace

FloatingSigns::FloatingSigns(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("floating_signs"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    frame_timer_.setInterval(FRAME_MS);
    connect(&frame_timer_, &QTimer::timeout, this,
            [this] { advance_to(clock_offset_ + double(clock_.elapsed()) / 1000.0); });
    // Nobody watches while the app is not in front: the signs wait where they are.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            frame_timer_.stop();
        } else if (isVisible() && !frame_timer_.isActive()) {
            clock_offset_ = seconds_;
            clock_.start();
            frame_timer_.start();
        }
    });
    if (parent) {
        // Always the whole of the screen behind the controls.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        lower();
    }
}

void FloatingSigns::set_sprites(QList<Sprite> sprites) {
    sprites_ = std::move(sprites);
    if (painted_once_) {
        render_pictures();
    } else {
        pictures_ = QList<QPixmap>(sprites_.size());  // none yet: nothing to draw
        turned_ = QList<QHash<int, Turned>>(sprites_.size());
        pictures_pending_ = true;
    }
    place_clear();
    place_all();
    update();
}

void FloatingSigns::set_backdrop(Backdrop kind, const QColor &from, const QColor &to) {
    backdrop_ = kind;
    backdrop_from_ = from;
    backdrop_to_ = to;
    backdrop_stale_ = true;
    update();
}

void FloatingSigns::keep_clear_of(const QList<QWidget *> &controls) {
    for (const QPointer<QWidget> &control : std::as_const(clear_of_)) {
        if (control) {
            control->removeEventFilter(this);
        }
    }
    clear_of_.clear();
    for (QWidget *control : controls) {
        if (control) {
            clear_of_.append(control);
            control->installEventFilter(this);
        }
    }
    place_clear_later();
}

bool FloatingSigns::shows(int index) const {
    return index >= placements_.size() || !placements_.at(index).hidden;
}

void FloatingSigns::place_clear_later() {
    // A layout moves its controls one by one: they are placed around once
    // all of them stand where they go.
    if (placing_) {
        return;
    }
    placing_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            placing_ = false;
            place_clear();
            place_all();
            update();
        },
        Qt::QueuedConnection);
}

void FloatingSigns::place_clear() {
    placements_ = QList<Placement>(sprites_.size());
    if (clear_of_.isEmpty() || size().isEmpty()) {
        return;
    }
    // A few pixels of air between a sign and a control.
    constexpr int AIR = 4;
    QWidget *top = window();
    const QPoint here = mapTo(top, QPoint());
    QList<QRect> blocked;
    for (const QPointer<QWidget> &control : std::as_const(clear_of_)) {
        if (control && control->isVisibleTo(top)) {
            blocked.append(QRect(control->mapTo(top, QPoint()) - here, control->size()).adjusted(-AIR, -AIR, AIR, AIR));
        }
    }
    const auto clear = [&blocked](const QRectF &box) {
        return std::none_of(blocked.begin(), blocked.end(), [&box](const QRect &r) { return box.intersects(r); });
    };
    for (int i = 0; i < sprites_.size(); ++i) {
        const Sprite &s = sprites_.at(i);
        if (!s.keeps_clear) {
            continue;
        }
        // Half the side of what is drawn, turned as far as it rocks, and
        // how far the sway takes it (a pixel more for the rounding).
        const QSizeF picture = pictures_.at(i).isNull() ? QSizeF(s.size + 2.0, s.size + 2.0)
                                                        : pictures_.at(i).deviceIndependentSize();
        const double reach = (s.tilt != 0.0 ? std::hypot(picture.width(), picture.height())
                                            : std::max(picture.width(), picture.height())) / 2.0 + 1.0;
        const double ax = std::fabs(s.drift.x()) + 1.0;
        const double ay = std::fabs(s.drift.y()) + 1.0;
        const QPointF home(s.home.x() * width(), s.home.y() * height());
        const auto box = [&](double y, double sway) {
            return QRectF(home.x() - reach - sway * ax, y - reach - sway * ay, 2.0 * (reach + sway * ax),
                          2.0 * (reach + sway * ay));
        };
        if (clear(box(home.y(), 1.0))) {
            continue;
        }
        // The free rows of the column the sign sways in.
        const QRectF column = box(home.y(), 1.0);
        QList<QPair<double, double>> taken;
        for (const QRect &r : std::as_const(blocked)) {
            if (r.left() < column.right() && r.right() + 1 > column.left()) {
                taken.append({double(r.top()), double(r.bottom() + 1)});
            }
        }
        std::sort(taken.begin(), taken.end());
        QList<QPair<double, double>> free;
        double from = 0.0;
        for (const auto &[start, end] : std::as_const(taken)) {
            if (start > from) {
                free.append({from, start});
            }
            from = std::max(from, end);
        }
        if (from < height()) {
            free.append({from, double(height())});
        }
        Placement &place = placements_[i];
        place.hidden = true;
        for (const double sway : {1.0, 0.75, 0.5, 0.25, 0.0}) {
            const double need = 2.0 * (reach + sway * ay);
            double room = 0.0;
            bool fits = false;
            for (const auto &[start, end] : std::as_const(free)) {
                if (end - start >= need) {
                    fits = true;
                    room += end - start - need;
                }
            }
            if (!fits) {
                continue;
            }
            // Its place among the free rows follows its home from the top,
            // so the signs stay spread as they were.
            double at = s.home.y() * room;
            double y = home.y();
            for (const auto &[start, end] : std::as_const(free)) {
                const double spare = end - start - need;
                if (spare < 0.0) {
                    continue;
                }
                y = start + need / 2.0 + std::min(at, spare);
                if (at <= spare) {
                    break;
                }
                at -= spare;
            }
            place = Placement{QPointF(0.0, y - home.y()), sway, false};
            break;
        }
    }
}

void FloatingSigns::attach_hue_cycle(QWidget *label) {
    hue_label_ = label;
    hue_shown_ = QColor();
    apply_hue();
}

QColor FloatingSigns::hue_at(double seconds) {
    const double hue = std::fmod(seconds / HUE_CYCLE_SECONDS, 1.0);
    const double value = 0.88 + 0.12 * std::sin(TWO_PI * seconds / PULSE_SECONDS);
    return QColor::fromHsvF(float(hue < 0 ? hue + 1.0 : hue), 0.55f, float(value));
}

QList<FloatingSigns::Sprite> FloatingSigns::money_signs(int count, QRandomGenerator &random) {
    QList<Sprite> signs;
    signs.reserve(count);
    for (int i = 0; i < count; ++i) {
        Sprite s;
        const bool dollar = random.bounded(2) == 0;
        s.glyph = dollar ? QStringLiteral("$") : QStringLiteral("*");
        s.colour = dollar ? QColor(255, 215, 90) : QColor(255, 255, 255);
        s.size = uniform(random, 48.0, 110.0);
        s.home = QPointF(uniform(random, 0.04, 0.96), uniform(random, 0.04, 0.96));
        s.phase = uniform(random, 0.0, TWO_PI);
        s.speed = uniform(random, 0.6, 1.3);
        s.drift = QPointF(uniform(random, 6.0, 16.0), uniform(random, 10.0, 26.0));
        s.tilt = 0.0;  // large upright signs: a rotated blit of each would cost a filtered copy
        s.opacity = uniform(random, 0.07, 0.16);
        s.flicker = 0.55;
        s.flicker_speed = uniform(random, 1.5, 3.2);
        signs.append(s);
    }
    return signs;
}

QList<FloatingSigns::Sprite> FloatingSigns::star_field(int stars, int balls, double ball_size,
                                                       QRandomGenerator &random) {
    constexpr const char16_t *GLYPHS[] = {u"★", u"✦", u"✧", u"✶"};
    const QColor cyan(0, 168, 232);
    const QColor gold(255, 210, 60);
    const QColor ball_colours[] = {QColor(235, 64, 64),  QColor(64, 140, 240), QColor(60, 200, 90),
                                   QColor(250, 205, 40), QColor(170, 80, 230), QColor(250, 140, 30),
                                   QColor(40, 210, 220)};

    QList<Sprite> sky;
    sky.reserve(stars + balls);
    for (int i = 0; i < stars; ++i) {
        Sprite s;
        s.glyph = QString::fromUtf16(GLYPHS[random.bounded(int(std::size(GLYPHS)))]);
        s.colour = random.bounded(2) == 0 ? cyan : gold;
        s.size = uniform(random, 14.0, 30.0);
        s.home = QPointF(uniform(random, 0.03, 0.97), uniform(random, 0.03, 0.97));
        s.phase = uniform(random, 0.0, TWO_PI);
        s.speed = uniform(random, 0.25, 0.55);
        s.drift = QPointF(uniform(random, 10.0, 28.0), uniform(random, 10.0, 28.0));
        s.tilt = uniform(random, 5.0, 15.0);
        s.opacity = uniform(random, 0.25, 0.45);
        s.flicker = 0.5;
        s.flicker_speed = uniform(random, 1.0, 2.4);
        sky.append(s);
    }
    for (int i = 0; i < balls; ++i) {
        Sprite s;
        s.colour = ball_colours[i % int(std::size(ball_colours))];
        s.size = ball_size;
        // The middle of the screen holds the menu; balls behind its buttons
        // would only muddy the captions.
        do {
            s.home = QPointF(uniform(random, 0.05, 0.95), uniform(random, 0.05, 0.95));
        } while (std::fabs(s.home.x() - 0.5) < 0.32 && std::fabs(s.home.y() - 0.5) < 0.3);
        s.phase = uniform(random, 0.0, TWO_PI);
        s.speed = uniform(random, 0.2, 0.45);
        s.drift = QPointF(uniform(random, 14.0, 30.0), uniform(random, 14.0, 30.0));
        s.tilt = 0.0;
        s.opacity = uniform(random, 0.3, 0.45);
        s.flicker = 0.35;
        s.flicker_speed = uniform(random, 0.8, 1.6);
        s.keeps_clear = true;
        sky.append(s);
    }
    return sky;
}

FloatingSigns::Pose FloatingSigns::pose_at(int index, double seconds) const {
    const Sprite &s = sprites_.at(index);
    const Placement place = index < placements_.size() ? placements_.at(index) : Placement();
    Pose pose;
    if (place.hidden) {
        // Still and not drawn: it never asks for a repaint.
        pose.centre = QPointF(std::round(s.home.x() * width()), std::round(s.home.y() * height()));
        return pose;
    }
    const double a = s.speed * seconds + s.phase;
    pose.centre = QPointF(std::round(s.home.x() * width() + place.shift.x() +
                                     place.sway * s.drift.x() * std::sin(0.7 * a + 1.3 * s.phase)),
                          std::round(s.home.y() * height() + place.shift.y() + place.sway * s.drift.y() * std::cos(a)));
    pose.angle = std::round(s.tilt * std::sin(0.5 * a + s.phase));
    const double wave = 0.5 * (1.0 + std::sin(s.flicker_speed * seconds + 2.0 * s.phase));
    pose.opacity = std::round(255.0 * s.opacity * (1.0 - s.flicker * (1.0 - wave))) / 255.0;
    return pose;
}

QPoint FloatingSigns::origin(int index, const Pose &pose) const {
    const QSizeF size = pictures_.at(index).deviceIndependentSize();
    return (pose.centre - QPointF(size.width() / 2.0, size.height() / 2.0)).toPoint();
}

QRect FloatingSigns::turned_box(int index, double angle) const {
    const QSizeF size = pictures_.at(index).deviceIndependentSize();
    const QRectF box(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height());
    // Antialiased edges of a rotated picture reach a pixel past its box.
    return QTransform().rotate(angle).mapRect(box).adjusted(-2, -2, 2, 2).toAlignedRect();
}

QRectF FloatingSigns::bounds(int index, const Pose &pose) const {
    if (pose.angle == 0.0) {
        return QRectF(origin(index, pose), pictures_.at(index).deviceIndependentSize());
    }
    return QRectF(turned_box(index, pose.angle).translated(pose.centre.toPoint()));
}

const FloatingSigns::Turned &FloatingSigns::turned(int index, int angle) const {
    QHash<int, Turned> &kept = turned_[index];
    const auto found = kept.constFind(angle);
    if (found != kept.constEnd()) {
        return *found;
    }
    // Turned about the sign's centre, which lies on a whole pixel: the
    // picture's pixels meet the screen's, so laying it down upright later
    // samples the sign exactly as turning it on the screen would, and a
    // frame clipped to any piece matches the sign drawn whole.
    const QPixmap &picture = pictures_.at(index);
    const QRect box = turned_box(index, angle);
    const qreal ratio = devicePixelRatioF();
    Turned made;
    made.corner = box.topLeft();
    made.picture = QPixmap(box.size() * ratio);
    made.picture.setDevicePixelRatio(ratio);
    made.picture.fill(Qt::transparent);
    QPainter painter(&made.picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-box.topLeft());
    painter.rotate(angle);
    const QSizeF size = picture.deviceIndependentSize();
    painter.drawPixmap(QPointF(-size.width() / 2.0, -size.height() / 2.0), picture);
    painter.end();
    return *kept.insert(angle, made);
}

void FloatingSigns::advance_to(double seconds) {
    seconds_ = seconds;
    cover_when_alone();
    if (asked_.size() > 8 * sprites_.size()) {
        // Frames while nothing paints (the layer hidden): the next paint
        // goes by the region it is given.
        asked_.clear();
        asked_region_ = QRegion();
    }
    const qsizetype asked_before = asked_.size();
    const QRect inside = rect();
    for (int i = 0; i < sprites_.size(); ++i) {
        const Pose pose = pose_at(i, seconds);
        if (pose == poses_[i]) {
            continue;
        }
        poses_[i] = pose;
        const QRect now = bounds(i, pose).toAlignedRect();
        // A sign moves a pixel or two a frame: one rectangle holds where it
        // was and where it is.
        const QRect both = painted_[i].united(now) & inside;
        painted_[i] = now;
        if (!both.isEmpty()) {
            asked_.append(both);
        }
    }
    if (asked_.size() > asked_before) {
        const QRegion moved = union_of(asked_.constData() + asked_before, asked_.size() - asked_before);
        asked_region_ = asked_before == 0 ? moved : asked_region_.united(moved);
        update(moved);
    }
    apply_hue();
}

void FloatingSigns::cover_when_alone() {
    // An opaque backdrop hides all beneath the layer, and Qt is told so: the
    // window under it is then not painted again for every moved sign. Not
    // while an effect (a screen's entrance) draws the layer's screen: such a
    // screen is seen through and is drawn whole into the effect's picture.
    bool cover = backdrop_ != Backdrop::None && backdrop_from_.alpha() == 255 && backdrop_to_.alpha() == 255;
    for (const QWidget *w = this; cover && w; w = w->parentWidget()) {
        cover = !w->graphicsEffect();
    }
    if (cover != testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, cover);
    }
}

void FloatingSigns::place_all() {
    poses_.resize(sprites_.size());
    painted_.resize(sprites_.size());
    for (int i = 0; i < sprites_.size(); ++i) {
        poses_[i] = pose_at(i, seconds_);
        painted_[i] = bounds(i, poses_[i]).toAlignedRect();
    }
}

void FloatingSigns::apply_hue() {
    if (!hue_label_) {
        return;
    }
    const QColor colour = hue_at(seconds_);
    if (colour == hue_shown_) {
        return;
    }
    hue_shown_ = colour;
    QPalette palette = hue_label_->palette();
    palette.setColor(QPalette::WindowText, colour);
    hue_label_->setPalette(palette);
}

void FloatingSigns::render_pictures() {
    const qreal ratio = devicePixelRatioF();
    pictures_.clear();
    turned_ = QList<QHash<int, Turned>>(sprites_.size());
    pictures_.reserve(sprites_.size());
    for (const Sprite &s : sprites_) {
        pictures_.append(s.glyph.isEmpty() ? ball_picture(s, ratio) : glyph_picture(s, ratio));
    }
}

void FloatingSigns::render_backdrop() {
    backdrop_stale_ = false;
    if (backdrop_ == Backdrop::None || size().isEmpty()) {
        backdrop_pixmap_ = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    backdrop_pixmap_ = QPixmap(size() * ratio);
    backdrop_pixmap_.setDevicePixelRatio(ratio);
    const QPointF end = backdrop_ == Backdrop::Vertical ? QPointF(0, height()) : QPointF(width(), height());
    QLinearGradient gradient(QPointF(0, 0), end);
    gradient.setColorAt(0.0, backdrop_from_);
    gradient.setColorAt(1.0, backdrop_to_);
    QPainter painter(&backdrop_pixmap_);
    painter.fillRect(rect(), gradient);
}

bool FloatingSigns::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
    } else {
        // A control kept clear of.
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place_clear_later();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingSigns::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    backdrop_stale_ = true;
    place_clear();
    place_all();
    if (!clear_of_.isEmpty()) {
        // The controls are laid out for the new size after this.
        place_clear_later();
    }
}

void FloatingSigns::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    clock_offset_ = seconds_;
    clock_.start();
    frame_timer_.start();
}

void FloatingSigns::hideEvent(QHideEvent *event) {
    frame_timer_.stop();
    QWidget::hideEvent(event);
}

void FloatingSigns::draw_area(QPainter &painter, const QRect &area) const {
    painter.setClipRect(area);
    if (!backdrop_pixmap_.isNull()) {
        painter.setOpacity(1.0);
        painter.drawPixmap(0, 0, backdrop_pixmap_);
    }
    for (int i = 0; i < sprites_.size(); ++i) {
        if (!painted_[i].intersects(area)) {
            continue;
        }
        const Pose &pose = poses_[i];
        const QPixmap &picture = pictures_[i];
        if (picture.isNull() || pose.opacity <= 0.0) {
            continue;
        }
        painter.setOpacity(pose.opacity);
        if (pose.angle == 0.0) {
            painter.drawPixmap(origin(i, pose), picture);
            continue;
        }
        const Turned &turned_sign = turned(i, int(pose.angle));
        painter.drawPixmap(pose.centre.toPoint() + turned_sign.corner, turned_sign.picture);
    }
}

void FloatingSigns::paintEvent(QPaintEvent *event) {
    if (backdrop_stale_) {
        render_backdrop();
    }
    // Piece by piece, each one drawn whole again under a clip of its own: a
    // single blit under the clip of the whole exposed region would go the
    // raster engine's general way, which hands its rows to other threads.
    // When the frame paints just what the signs asked for, the pieces are
    // their own rectangles, about half as many as the region splits into;
    // where two overlap, the overlap is drawn whole twice.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRegion &region = event->region();
    if (!asked_.isEmpty() && region == asked_region_) {
        for (const QRect &area : std::as_const(asked_)) {
            draw_area(painter, area);
        }
    } else {
        for (const QRect &area : region) {
            draw_area(painter, area);
        }
    }
    asked_.clear();
    asked_region_ = QRegion();
    painted_once_ = true;
    if (pictures_pending_) {
        pictures_pending_ = false;
        QTimer::singleShot(0, this, [this] {
            render_pictures();
            place_clear();
            place_all();
            update();
        });
    }
}
