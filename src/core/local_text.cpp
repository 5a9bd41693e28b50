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
    for (const LocalText &row : table) {
        if (row.key == key) {
            return &row;
        }
    }
    return nullptr;
}
