#include "ballsort/tube_description.h"

#include "ballsort/ball_palette.h"

#include <QStringList>

namespace tube_description {

QString name(int index) { return QStringLiteral("Tube %1").arg(index + 1); }

QString contents(const BallTube &balls, int capacity) {
    if (balls.isEmpty()) {
        return QStringLiteral("Empty.");
    }
    QStringList colours;
    for (const int ball : balls) {
        colours << ball_palette::colour_name(ball);
    }
    return QStringLiteral("From the bottom: %1. %2 of %3 places.")
        .arg(colours.join(QStringLiteral(", ")), QString::number(balls.size()), QString::number(capacity));
}

}  // namespace tube_description
