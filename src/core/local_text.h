#pragma once

#include <QString>
#include <QStringView>

#include <span>

// A text that a unit carries itself rather than in the shared table, in
// the four languages of the interface. Tables of them are constexpr arrays.
struct LocalText {
    QStringView key;
    QStringView en;
    QStringView fr;
    QStringView ht;
    QStringView es;

    // The text in `language`; English for any other code, or where the
    // language's text is left empty.
    QStringView in(const QString &language) const;

    // The row of `key` in `table`, or nullptr when there is none.
    static const LocalText *find(std::span<const LocalText> table, QStringView key);
};
