#pragma once

#include <QRect>

class QFrame;
class QPainter;

// What the head-to-head stake and matchmaking screens share: the dark
// red-to-violet diagonal backdrop and the stake panel's box.
namespace match_screen_look {

void paint_backdrop(QPainter &painter, const QRect &rect);
void apply_panel(QFrame *panel);

}  // namespace match_screen_look
