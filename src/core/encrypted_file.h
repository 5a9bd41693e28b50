#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A small file sealed with XChaCha20-Poly1305 under a key derived from a
// pass phrase. Reading fails, rather than answering garbage, for a wrong
// pass phrase, a damaged or truncated file, or any other file.
namespace encrypted_file {

// Writes the whole file atomically, readable and writable by its owner
// only; false when it could not be written so.
bool write(const QString &path, const QString &pass_phrase, const QByteArray &plain);

std::optional<QByteArray> read(const QString &path, const QString &pass_phrase);

// The same sealing without a file, for callers and tests that hold bytes.
QByteArray seal(const QString &pass_phrase, const QByteArray &plain);
std::optional<QByteArray> open(const QString &pass_phrase, const QByteArray &sealed);

}  // namespace encrypted_file
