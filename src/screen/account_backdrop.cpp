#include "screen/account_backdrop.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

namespace account_backdrop {

void paint(QPainter &painter, const QRect &rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, QColor(74, 12, 30));
    gradient.setColorAt(1.0, QColor(30, 10, 66));
    painter.fillRect(rect, gradient);
}

}  // namespace account_backdrop
