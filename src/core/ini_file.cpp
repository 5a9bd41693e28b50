/*
 * Looks up one key in a small text file, and rewrites such a file to hold a single key. Reading
 * goes line by line and answers the first match in the wanted section. Both writers share one
 * helper that builds the content from scratch, so other keys the file held are gone afterwards.
 * Text is escaped and quoted when written and undone when read, so the two conversions must stay
 * inverses.
 */
#include "core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace ini_file {
namespace {

// A line break has to become two characters because the reader splits the file at '\n' before it
// looks at quotes. Doubling the backslash keeps a literal backslash and n from coming back as a
// line break.
QString escape(const QString &value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else {
            out += c;
        }
    }
    return out;
}

QString unescape(const QString &value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash that ends the text has no partner and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next == QLatin1Char('r') ? QChar(QLatin1Char('\r')) : next;
    }
    return out;
}

}  // namespace

std::optional<QString> read_value(const QString &path, const QString &section, const QString &key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QString current_section;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current_section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq is -1 without a '=' and 0 without a key. Only the first '=' splits, so a value may
        // hold more.
        if (eq <= 0 || current_section != section || line.left(eq).trimmed() != key) {
            continue;
        }
        const QString value = line.mid(eq + 1).trimmed();
        // The size test keeps a lone quote, which both starts and ends the value, from counting as
        // a pair.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
            return unescape(value.mid(1, value.size() - 2));
        }
        return value;
    }
    return QString();
}

namespace {

bool write_line(const QString &path, const QString &section, const QString &key, const QString &stored,
                bool private_file) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray content =
        (QLatin1Char('[') + section + QStringLiteral("]\n") + key + QLatin1Char('=') + stored + QLatin1Char('\n'))
            .toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // Set while the new file is still empty, before the value goes into it.
    if (private_file) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // After a short write commit() is skipped, and the old file stays in place.
    return file.write(content) == content.size() && file.commit();
}

}  // namespace

bool write_value(const QString &path, const QString &section, const QString &key, const QString &value,
                 bool private_file) {
    return write_line(path, section, key, QLatin1Char('"') + escape(value) + QLatin1Char('"'), private_file);
}

bool write_value(const QString &path, const QString &section, const QString &key, qint64 value, bool private_file) {
    return write_line(path, section, key, QString::number(value), private_file);
}

}  // namespace ini_file
