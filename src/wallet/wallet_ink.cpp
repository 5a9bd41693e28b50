/*
 * Maps each named ink and tone to one fixed colour, so screens ask by meaning and a shade is
 * changed in one place.
 */
#include "wallet/wallet_ink.h"

namespace wallet_ink {

QColor colour(Ink ink) {
    switch (ink) {
    case Ink::Green:
        return QColor(0x5c, 0xe0, 0x7a);
    case Ink::Red:
        return QColor(0xff, 0x5c, 0x5c);
    case Ink::Amber:
        return QColor(0xff, 0xb3, 0x2e);
    case Ink::Yellow:
        return QColor(0xff, 0xe0, 0x4d);
    case Ink::Gold:
        return QColor(0xff, 0xd7, 0x40);
    case Ink::Grey:
        return QColor(0xa0, 0xa0, 0xb0);
    case Ink::GreyBlue:
        return QColor(0x8c, 0xa3, 0xc7);
    // None leaves the switch and gives a default QColor, which is invalid: callers can tell it
    // from a real colour with isValid().
    case Ink::None:
        break;
    }
    return QColor();
}

QColor background(Tone tone) {
    switch (tone) {
    case Tone::GameGain:
        return QColor(0x17, 0x4a, 0x2a);
    case Tone::GameLoss:
        return QColor(0x55, 0x1c, 0x22);
    case Tone::Deposit:
        return QColor(0x1a, 0x2c, 0x5c);
    case Tone::Withdraw:
        return QColor(0x4f, 0x33, 0x1c);
    // Other shares the neutral background after the switch. Neither switch has a default label,
    // which lets compilers warn when a new enumerator is not handled.
    case Tone::Other:
        break;
    }
    return QColor(0x33, 0x2a, 0x45);
}

}  // namespace wallet_ink
