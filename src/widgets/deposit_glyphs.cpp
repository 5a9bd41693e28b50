/*
 * Builds the list of sprites from a caller's random generator, taking glyphs and colours in turn
 * and drawing the rest at random within fixed ranges.
 */
#include "widgets/deposit_glyphs.h"

#include <QRandomGenerator>

#include <numbers>

namespace deposit_glyphs {

namespace {

// Scales a draw from 0 up to but not including 1, so `low` can come out.
double uniform(QRandomGenerator &random, double low, double high) {
    return low + (high - low) * random.generateDouble();
}

}  // namespace

QList<FloatingSigns::Sprite> make(int count, QRandomGenerator &random) {
    struct Kind {
        const char16_t *glyph;
        QColor colour;
    };
    static const Kind KINDS[] = {
        {u"★", QColor(255, 214, 80)}, {u"✨", QColor(255, 240, 190)}, {u"💰", QColor(255, 200, 60)},
        {u"💎", QColor(120, 220, 255)}, {u"⚡", QColor(255, 230, 70)},
    };
    QList<FloatingSigns::Sprite> sprites;
    sprites.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Going round the table keeps the kinds even: 20 sprites make four of each of the five.
        const Kind &kind = KINDS[i % std::size(KINDS)];
        FloatingSigns::Sprite s;
        s.glyph = QString::fromUtf16(kind.glyph);
        s.colour = kind.colour;
        s.size = uniform(random, 22.0, 46.0);
        s.home = QPointF(uniform(random, 0.05, 0.95), uniform(random, 0.04, 0.96));
        // A start anywhere in the full turn keeps the glyphs from moving in step.
        s.phase = uniform(random, 0.0, 2.0 * std::numbers::pi);
        s.speed = uniform(random, 0.35, 0.8);
        // Mostly sideways: the glyphs drift back and forth rather than bob.
        s.drift = QPointF(uniform(random, 14.0, 34.0), uniform(random, 4.0, 10.0));
        s.tilt = 0.0;  // upright glyphs stay plain blits
        s.opacity = uniform(random, 0.18, 0.32);
        s.flicker = 0.8;
        s.flicker_speed = uniform(random, 0.6, 1.4);
        sprites.append(s);
    }
    return sprites;
}

}  // namespace deposit_glyphs
