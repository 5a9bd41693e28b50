#include "core/encrypted_file.h"

#include "core/plugin_module.h"
#include "core/seal_module.h"

#include <QFile>
#include <QSaveFile>

namespace {

plugin_module::Slot &slot() {
    // Both named by the build (the module's file name, and where it put it).
    static plugin_module::Slot instance(
        SealModule_iid, QStringLiteral("seal module"), QStringLiteral("no session is written or read"),
        plugin_module::candidates(QString::fromUtf8(TOVI_SEAL_MODULE_NAME), QString::fromUtf8(TOVI_SEAL_MODULE_BUILT)));
    return instance;
}

}  // namespace

namespace seal_module {

SealModule *get() { return qobject_cast<SealModule *>(slot().root()); }

QStringList candidates() { return slot().places(); }

void look_in(const QStringList &files) { slot().look_in(files); }

}  // namespace seal_module

namespace encrypted_file {

QByteArray seal(const QString &pass_phrase, const QByteArray &plain) {
    SealModule *module = seal_module::get();
    return module ? module->seal(pass_phrase, plain) : QByteArray();
}

std::optional<QByteArray> open(const QString &pass_phrase, const QByteArray &sealed) {
    SealModule *module = seal_module::get();
    return module ? module->open(pass_phrase, sealed) : std::nullopt;
}

bool write(const QString &path, const QString &pass_phrase, const QByteArray &plain) {
    const QByteArray sealed = seal(pass_phrase, plain);
    if (sealed.isEmpty()) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The pass phrase is made of values any local account can find out, so
    // the seal alone does not keep the contents from other users of the
    // machine: only the owner may read the file. Set before the first byte
    // is written, and over whatever an older copy allowed.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(sealed) != sealed.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QByteArray> read(const QString &path, const QString &pass_phrase) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return open(pass_phrase, file.readAll());
}

}  // namespace encrypted_file
