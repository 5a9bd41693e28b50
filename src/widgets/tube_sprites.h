#pragma once

#include <QHash>
#include <QPixmap>
#include <QSize>

// The pictures a tube is made of, drawn once and then blitted: the body of
// a tube and each ball colour, plain and in the selected tube's brighter,
// larger look. A tube painted from these costs a few blits instead of path
// fills and strokes, which the raster engine makes expensive (a stroked
// rim alone costs more than the whole blit). One set serves every tube of
// a screen; the screen owns it.
class TubeSprites {
public:
    // Room around a ball's disc for its shadow, in pixels at scale 1.
    static constexpr int BALL_MARGIN = 3;

    // The body (panel and its open-topped rim), `size` pixels, drawn at
    // `scale` (1, or the highlight's scale).
    const QPixmap &body(QSize size, double scale, bool highlighted, qreal pixel_ratio);
    // A ball of `diameter` pixels with its rim, its shadow and, when
    // hidden, its "?" mark, in a square that adds BALL_MARGIN × `scale`
    // on every side.
    const QPixmap &ball(int ball, int diameter, double scale, bool highlighted, qreal pixel_ratio);

    int cached_count() const { return int(sprites_.size()); }

    // Colour-blind marks: while on, every visible ball carries the shape of
    // its colour (ball_marks); hidden balls keep their "?". Marked and plain
    // sprites are cached apart, so switching costs nothing once drawn.
    void set_marks(bool on) { marks_ = on; }
    bool marks() const { return marks_; }

private:
    struct Key {
        int kind;  // -2: body; -1: hidden ball; 0..11: ball colour
        int width;
        int height;
        bool highlighted;
        int pixel_ratio_percent;
        bool marked = false;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) {
        return qHashMulti(seed, key.kind, key.width, key.height, key.highlighted, key.pixel_ratio_percent,
                          key.marked);
    }

    QHash<Key, QPixmap> sprites_;
    bool marks_ = false;
};
