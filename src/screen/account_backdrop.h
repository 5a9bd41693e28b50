#pragma once

class QPainter;
class QRect;

// The dark red-to-violet diagonal gradient behind the profile and settings
// screens' panels.
namespace account_backdrop {

void paint(QPainter &painter, const QRect &rect);

}  // namespace account_backdrop
