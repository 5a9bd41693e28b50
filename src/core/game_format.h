#pragma once

#include <QString>

// Text forms shared by the screens and the wallet rules. Widget-free so the
// rules can be checked without a window.
namespace game_format {

// An amount in coins as the service sends it (a real number), always with
// a decimal point: 10 gives "10.0", 12.5 gives "12.5". Float noise from the
// wire (0.30000000000000004) is not shown.
QString decimal_number(double value);

// A solving time in seconds with two decimals: "12.35".
QString seconds(double value);

// An opponent's e-mail address with most of its local part hidden:
// "johnny@mail.com" gives "jo**y@mail.com", "bob@mail.com" gives
// "b**@mail.com". Text that is not a single "name@domain" (plain user names,
// or with several "@") is returned unchanged; empty text gives "Unknown".
QString mask_email(const QString &text);

}  // namespace game_format
