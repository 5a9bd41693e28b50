/*
 * Fills a rectangle with a two-colour gradient that runs between its own corners, so the blend
 * spans the full diagonal at any size.
 */
#include "screen/account_backdrop.h"

#include "widgets/global_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRect>

namespace account_backdrop {

void paint(QPainter &painter, const QRect &rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, GlobalTheme::COLOR_ACCOUNT_SKY_TOP);
    gradient.setColorAt(1.0, GlobalTheme::COLOR_ACCOUNT_SKY_BOTTOM);
    painter.fillRect(rect, gradient);
}

}  // namespace account_backdrop
