#pragma once

#include <QColor>

// The colours that carry meaning on the wallet screens: the ink of
// amounts and statuses, and the backgrounds of history items. One table,
// so the screens cannot drift apart.
namespace wallet_ink {

enum class Ink { None, Green, Red, Amber, Yellow, Gold, Grey, GreyBlue };
enum class Tone { GameGain, GameLoss, Deposit, Withdraw, Other };

QColor colour(Ink ink);
QColor background(Tone tone);

}  // namespace wallet_ink
