#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QTimer>
#include <QWidget>

// The game screen's deep-space backdrop: a diagonal gradient of dark
// purples and blues under four large translucent discs, a twinkling star
// field and small glowing particles floating up and down. The gradient and
// the discs are one picture made once per size (the discs hold still: they
// lie under everything, and moving them would repaint every tube); a frame
// of the motion redraws only the few rectangles a star or a particle
// covers, and asks for a repaint of those alone, less whatever tube or
// control lies on them. Any other repaint copies its part of the sky. The
// motion stops while the screen is hidden or the app is not in front.
class SpaceBackdrop : public QWidget {
    Q_OBJECT
public:
    // Particles move every frame; each star twinkles every other frame.
    static constexpr int FRAME_MS = 100;

    // `phone` picks the lighter field (30 stars and 8 particles, not 100
    // and 30).
    explicit SpaceBackdrop(bool phone, QWidget *parent = nullptr);

    int star_count() const { return int(stars_.size()); }
    int particle_count() const { return int(particles_.size()); }
    // Stops the motion (and its repaints); the picture stays.
    void set_animated(bool on);
    bool is_animated() const { return animated_; }
    // The motion's timer runs (animated, on screen, the app in front).
    bool is_running() const { return frame_timer_.isActive(); }
    int frames_drawn() const { return frame_count_; }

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

    void rebuild_gradient();
    void render_frame();
    // Draws the particles and the stars of `half` (0 or 1; -1: all of them).
    void render_motion(QPainter &painter, double t, int half = -1);
    QRegion particle_region(double t) const;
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
    QRegion star_regions_[2];  // where each half of the stars twinkles (they stay put), made once per size
    int frame_count_ = 0;
    QList<double> star_times_;  // the moment each star was last drawn at
    QRegion drawn_particles_;  // where the last frame drew its particles
    QRegion covered_;          // the screen's widgets over the sky, looked at again now and then
    int frames_since_cover_ = 0;
    QTimer frame_timer_;
    QElapsedTimer clock_;
    bool animated_ = true;
    bool app_in_front_ = true;
};
