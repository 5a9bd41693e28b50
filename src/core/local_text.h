#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

// A text that a unit carries itself rather than in the shared table, in
// the four languages of the interface. Tables of them are constexpr arrays,
// read through GlobalTranslations::t(table, key). A text the game fixes in
// one language fills only the English column: every language reads it.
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

    // `key`'s text in `language` from `table`, or nothing when the table has
    // no such row.
    static std::optional<QString> lookup(std::span<const LocalText> table, QStringView key, const QString &language);

    // One pass over the text: "{name}" becomes the value given for name;
    // any other brace stays as it is, and a value is never read for
    // placeholders itself.
    static QString fill(QStringView text, const QHash<QString, QString> &values);
};
