#pragma once

#include "widgets/floating_signs.h"

#include <QList>

class QRandomGenerator;

// The deposit screen's decoration: stars, sparkles, money bags, gems and
// lightning scattered over the screen, drifting back and forth and fading
// in and out, for a FloatingSigns layer over a purple diagonal gradient.
namespace deposit_glyphs {

constexpr int COUNT = 20;
inline const QColor BACKDROP_FROM(64, 22, 104);
inline const QColor BACKDROP_TO(16, 6, 40);

QList<FloatingSigns::Sprite> make(int count, QRandomGenerator &random);

}  // namespace deposit_glyphs
