#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QTimer>
#include <QWidget>

// The game screen's deep-space backdrop: a diagonal gradient of dark
// purples and blues, four large translucent discs that slowly swell and
// drift, a twinkling star field and small glowing particles floating up
// and down. Each frame of the motion is drawn once into a picture of the
// whole sky; any other repaint (a tube, a label) copies its part of that
// picture, so the screen's own updates never pay for the sky. The motion
// runs at a modest rate, because every frame of it repaints whatever lies
// on top.
class SpaceBackdrop : public QWidget {
    Q_OBJECT
public:
    static constexpr int FRAME_MS = 50;

    // `phone` picks the lighter field (30 stars and 8 particles, not 100
    // and 30).
    explicit SpaceBackdrop(bool phone, QWidget *parent = nullptr);

    int star_count() const { return int(stars_.size()); }
    int particle_count() const { return int(particles_.size()); }
    // Stops the motion (and its repaints); the picture stays.
    void set_animated(bool on);
    bool is_animated() const { return animated_; }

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
    void advance();
    void update_timer();
    double seconds() const;

    QList<Disc> discs_;
    QList<Star> stars_;
    QList<Particle> particles_;
    QPixmap gradient_;
    QPixmap glow_;
    QPixmap star_;
    QPixmap frame_;
    QTimer frame_timer_;
    QElapsedTimer clock_;
    bool animated_ = true;
};
