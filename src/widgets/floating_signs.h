#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

class QPainter;
class QRandomGenerator;

// The moving decoration behind a screen's controls: a backdrop gradient and
// a few dozen faint glyphs or balls that bob, sway and flicker, plus an
// optional label whose colour cycles through the hues.
//
// All of it is one painted widget driven by one timer. Each sprite's picture
// is rendered once into a pixmap (a rocking one once for each whole degree
// it turns to), and a frame only repaints the rectangles the sprites left
// and entered, so the controls above are redrawn no more than those small
// areas ask for.
class FloatingSigns : public QWidget {
    Q_OBJECT
public:
    struct Sprite {
        QString glyph;         // empty: a round ball of `colour`
        QColor colour;
        double size = 40.0;    // glyph pixel size or ball diameter
        QPointF home;          // centre, as a fraction of the widget's size
        double phase = 0.0;    // radians
        double speed = 1.0;    // radians a second of the slow motion
        QPointF drift;         // pixels of sideways sway and of up-down bob
        double tilt = 0.0;     // degrees of rocking either way
        double opacity = 0.2;  // mean opacity
        double flicker = 0.0;  // 0: steady; 1: fades fully in and out
        double flicker_speed = 2.0;
        // Its whole sway stays clear of the controls given to
        // keep_clear_of (see there).
        bool keeps_clear = false;
    };

    enum class Backdrop { None, Vertical, Diagonal };

    static constexpr int FRAME_MS = 33;

    explicit FloatingSigns(QWidget *parent = nullptr);

    void set_sprites(QList<Sprite> sprites);
    int sprite_count() const { return int(sprites_.size()); }
    const QList<Sprite> &sprites() const { return sprites_; }

    void set_backdrop(Backdrop kind, const QColor &from, const QColor &to);

    // The signs that keep clear (Sprite::keeps_clear) never pass behind
    // any of `controls` (widgets in the same window), wherever those are
    // laid out: a sign whose sway would reach one is moved up or down,
    // into the free rows of its column, each sign keeping its order from
    // top to bottom. Where no row is tall enough for its sway, it sways
    // less; where none holds even the still sign, it is not shown. Placed
    // again whenever a control or the layer moves or changes size.
    void keep_clear_of(const QList<QWidget *> &controls);
    // Whether sign `index` is shown at all.
    bool shows(int index) const;

    // Gives `label` the cycling title colour on every frame. The label must
    // take its text colour from its palette (no `color` in a style sheet).
    void attach_hue_cycle(QWidget *label);
    // The title colour at `seconds` into the cycle.
    static QColor hue_at(double seconds);

    // Large faint "$" and "*" signs scattered over the whole area.
    static QList<Sprite> money_signs(int count, QRandomGenerator &random);
    // Faint stars and sparkles in cyan and gold, and balls of `ball_size`
    // kept out of the middle of the area where the menu sits; the balls
    // keep clear of the controls (keep_clear_of).
    static QList<Sprite> star_field(int stars, int balls, double ball_size, QRandomGenerator &random);

    // Where sprite `index` is drawn at `seconds`, with its opacity; widget
    // pixels. Snapped to whole pixels, whole degrees and the 256 steps of
    // alpha, so a sign that has not visibly moved costs no repaint, and an
    // upright one is a plain blit.
    struct Pose {
        QPointF centre;
        double angle = 0.0;
        double opacity = 0.0;
        bool operator==(const Pose &) const = default;
    };
    Pose pose_at(int index, double seconds) const;

    // Moves every sprite to `seconds` and repaints what changed; the timer
    // calls it with the time since the widget was shown.
    void advance_to(double seconds);
    double seconds() const { return seconds_; }
    QTimer *frame_timer() { return &frame_timer_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render_pictures();
    void render_backdrop();
    // Draws everything that shows in `area` (widget pixels), clipped to it.
    void draw_area(QPainter &painter, const QRect &area) const;
    QRectF bounds(int index, const Pose &pose) const;
    // Where a sign's picture turned by `angle` degrees lies around its
    // centre.
    QRect turned_box(int index, double angle) const;
    // A rocking sign's picture turned to a whole degree, made the first
    // time the sign shows at that angle: turning it on the screen at every
    // frame cost more than all the rest of the frame.
    struct Turned {
        QPixmap picture;
        QPoint corner;  // from the sign's centre
    };
    const Turned &turned(int index, int angle) const;
    // Top left corner of an upright sprite's picture.
    QPoint origin(int index, const Pose &pose) const;
    void place_all();
    void apply_hue();
    void cover_when_alone();
    void place_clear_later();
    void place_clear();

    QList<Sprite> sprites_;
    QList<QPixmap> pictures_;
    mutable QList<QHash<int, Turned>> turned_;  // per sign, by angle
    QList<Pose> poses_;
    QList<QRect> painted_;  // where each sprite was last drawn
    // Where a sign that keeps clear was moved to, from its home, and how
    // much of its sway it keeps.
    struct Placement {
        QPointF shift;
        double sway = 1.0;
        bool hidden = false;
    };
    QList<Placement> placements_;
    QList<QPointer<QWidget>> clear_of_;
    bool placing_ = false;
    // What frames asked to be repainted since the last paint: each moved
    // sign's rectangle, and their union.
    QList<QRect> asked_;
    QRegion asked_region_;
    Backdrop backdrop_ = Backdrop::None;
    QColor backdrop_from_;
    QColor backdrop_to_;
    QPixmap backdrop_pixmap_;
    // The backdrop picture is drawn at the first paint after its size or
    // colours changed, not at each resize: a screen is resized while it is
    // built and again when the window first shows, and its first frame
    // (the entrance starts transparent) shows none of it.
    bool backdrop_stale_ = true;
    // Until the first paint the signs have no pictures: shaping their
    // glyphs, one font size each, would cost the first frame more than
    // all the rest of the screen. They are made right after it.
    bool painted_once_ = false;
    bool pictures_pending_ = false;
    QPointer<QWidget> hue_label_;
    QColor hue_shown_;
    QTimer frame_timer_{this};
    QElapsedTimer clock_;
    double clock_offset_ = 0.0;
    double seconds_ = 0.0;
};
