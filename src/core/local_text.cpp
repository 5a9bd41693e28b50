/*
 * Picks a text by key and language from a table of rows and fills named placeholders in it. A
 * lookup finds the row first and then chooses the column, so a missing row stays distinct from a
 * row whose text is empty.
 */
#include "core/local_text.h"

QStringView LocalText::in(const QString &language) const {
    QStringView text = en;
    if (language == QLatin1String("fr")) {
        text = fr;
    } else if (language == QLatin1String("ht")) {
        text = ht;
    } else if (language == QLatin1String("es")) {
        text = es;
    }
    return text.isEmpty() ? en : text;
}

const LocalText *LocalText::find(std::span<const LocalText> table, QStringView key) {
    // With duplicate keys the first row wins; the pointer is good only as long as the table.
    for (const LocalText &row : table) {
        if (row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<QString> LocalText::lookup(std::span<const LocalText> table, QStringView key, const QString &language) {
    const LocalText *row = find(table, key);
    if (!row) {
        return std::nullopt;
    }
    return row->in(language).toString();
}

QString LocalText::fill(QStringView text, const QHash<QString, QString> &values) {
    if (values.isEmpty()) {
        return text.toString();
    }
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            // An unknown name copies just the '{', so the scan can still find a placeholder
            // further in: "{x{name}" with name=Al gives "{xAl".
            if (close > i) {
                const auto found = values.constFind(text.mid(i + 1, close - i - 1).toString());
                if (found != values.constEnd()) {
                    out += *found;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}
