#pragma once

#include <QByteArray>
#include <QString>
#include <QtPlugin>

#include <optional>

// The sealing of the encrypted file (encrypted_file.h). Its cipher library
// is only needed once a session is written or read, never on the way to
// the first frame, so it lives in a module of its own (SealModule), loaded
// at the first seal or open.
class SealModule {
public:
    virtual ~SealModule() = default;
    // `plain` sealed under `pass_phrase`; empty when it cannot be.
    virtual QByteArray seal(const QString &pass_phrase, const QByteArray &plain) = 0;
    // The plain bytes, or none for a wrong pass phrase or bytes that were
    // not sealed so, or were changed since.
    virtual std::optional<QByteArray> open(const QString &pass_phrase, const QByteArray &sealed) = 0;
};

#define SealModule_iid "rulo.tovi.SealModule/1"
Q_DECLARE_INTERFACE(SealModule, SealModule_iid)

namespace seal_module {

// The module, loaded at the first call (see plugin_module::Slot); null
// when it cannot be: nothing is then sealed or opened.
SealModule *get();
QStringList candidates();
// For tests: look in `files` instead, at the next `get`.
void look_in(const QStringList &files);

}  // namespace seal_module
