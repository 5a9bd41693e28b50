/*
 * Stateless helpers for widgets that share one look: one fills a rectangle with a two-stop
 * gradient, the other styles a frame.
 */
#include "screen/match_screen_look.h"

#include "widgets/global_theme.h"

#include <QFrame>
#include <QLinearGradient>
#include <QPainter>

namespace match_screen_look {

void paint_backdrop(QPainter &painter, const QRect &rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, GlobalTheme::COLOR_MATCH_BACKDROP_RED);
    gradient.setColorAt(1.0, GlobalTheme::COLOR_MATCH_BACKDROP_VIOLET);
    painter.fillRect(rect, gradient);
}

void apply_panel(QFrame *panel) {
    // The selector goes by object name, so the panel must be named before this call; frames inside
    // it with other names keep their own look.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 2px solid %3; border-radius: 14px; }")
                             .arg(panel->objectName(), GlobalTheme::COLOR_CARD_BG.name(QColor::HexArgb),
                                  GlobalTheme::COLOR_VIOLET_BORDER.name()));
}

}  // namespace match_screen_look
