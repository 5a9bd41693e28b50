#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <functional>

// The game screen's deep-space backdrop: a diagonal gradient of dark
// purples and blues under four large translucent discs, a twinkling star
// field and small glowing particles floating up and down. The gradient and
// the discs are one picture made once per size (the discs hold still: they
// lie under everything, and moving them would repaint every tube); a frame
// of the motion redraws, one small rectangle at a time, only where a star
// twinkles or a particle moves, and asks for a repaint of those alone, less
// whatever tube or control lies on them. Any other repaint copies its part
// of the sky. The motion stops while the screen is hidden or the app is not
// in front.
class SpaceBackdrop : public QWidget {
    Q_OBJECT
public:
    // Particles move every frame; each star twinkles every other frame.
    static constexpr int FRAME_MS = 100;

    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // `phone` picks the lighter field (30 stars and 8 particles, not 100
    // and 30).
    explicit SpaceBackdrop(bool phone, QWidget *parent = nullptr);

    // The clock the motion follows; tests give their own.
    void set_clock(Clock clock);

    int star_count() const { return int(stars_.size()); }
    int particle_count() const { return int(particles_.size()); }
    // Stops the motion (and its repaints); the picture stays.
    void set_animated(bool on);
    bool is_animated() const { return animated_; }
    // The motion's timer runs (animated, on screen, the app in front).
    bool is_running() const { return frame_timer_.isActive(); }
    int frames_drawn() const { return frame_count_; }
    // The sky as it stands now (what a repaint copies), and the whole of it
    // drawn afresh for `seconds` on the same still layer: what frames up to
    // that moment must have added up to once both halves of the stars have
    // twinkled at it. Null before the first picture.
    QImage picture() const { return frame_.toImage(); }
    QImage picture_at(double seconds) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Disc {
        QPointF centre;  // as a fraction of the widget's size
        double radius;   // as a fraction of the widget's width
        double phase;
        double period_s;
        QPixmap sprite;
    };
    struct Star {
        QPointF position;  // fraction of the size
        double size;
        double phase;
        double speed;
    };
    struct Particle {
        QPointF position;  // fraction of the size
        double amplitude;  // pixels
        double phase;
        double speed;
    };
    // Where the moving things stand: each star's brightness as last drawn,
    // each particle's glow corner and the rectangle it covers.
    struct Motion {
        QList<double> star_opacity;
        QList<QPointF> particle_corner;
        QList<QRect> particle_rect;
    };

    void rebuild_gradient();
    void render_frame();
    void place_stars();
    double star_opacity(qsizetype star, double t) const;
    void place_particle(Motion &motion, qsizetype particle, double t) const;
    Motion motion_at(double t) const;
    // Draws the sky and every star and particle of `motion` that reaches
    // into `area`, clipped to it.
    void draw_area(QPainter &painter, const QRect &area, const Motion &motion) const;
    QRegion covered_region() const;
    void advance();
    void update_timer();
    double seconds() const;

    QList<Disc> discs_;
    QList<Star> stars_;
    QList<Particle> particles_;
    QPixmap gradient_;
    QPixmap glow_;
    QPixmap star_;
    QPixmap sky_;    // gradient and discs: the still layer
    QPixmap frame_;  // the sky with the stars and particles of the last frame
    QList<QRectF> star_targets_;  // where each star is drawn (they stay put), made once per size
    QList<QRect> star_rects_;     // and the pixels it covers
    QRegion star_regions_[2];     // each half of the stars' pixels
    QRegion visible_stars_[2];    // and of those, the ones no widget covers
    Motion motion_;               // of the last frame
    int frame_count_ = 0;
    QRegion covered_;  // the screen's widgets over the sky, looked at again now and then
    int frames_since_cover_ = 0;
    QTimer frame_timer_;
    Clock clock_;
    bool animated_ = true;
    bool app_in_front_ = true;
};
