#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The small INI-style preference files of the data directory: "[section]"
// headers and key="value" lines. Read and written by hand rather than with
// QSettings, whose per-process cache can hand back a stale value after the
// file was rewritten.
namespace ini_file {

// The value of `key` in `[section]`; nullopt when the file cannot be read,
// "" when it reads but lacks the key.
std::optional<QString> read_value(const QString &path, const QString &section, const QString &key);

// Writes the whole file with that one value; a crash leaves the old file or
// the new one, never half of either. `private_file` makes it readable by
// its owner only.
bool write_value(const QString &path, const QString &section, const QString &key, const QString &value,
                 bool private_file = false);
// The same for a whole number, written bare (key=7), as the files type it.
bool write_value(const QString &path, const QString &section, const QString &key, qint64 value,
                 bool private_file = false);

}  // namespace ini_file
