#include "core/net_module.h"

#include "core/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace {

struct Loader {
    bool tried = false;
    NetModule *module = nullptr;
    std::optional<QStringList> files;  // set by tests
};

Loader &loader() {
    static Loader instance;
    return instance;
}

NetModule *load(const QStringList &files) {
    QString failure;
    for (const QString &file : files) {
        if (file.isEmpty() || !QFileInfo::exists(file)) {
            continue;
        }
        // The loader is let go once the root object is had: the module
        // stays loaded for the rest of the run, as every socket's code
        // lives there.
        QPluginLoader plugin(file);
        if (auto *module = qobject_cast<NetModule *>(plugin.instance())) {
            return module;
        }
        failure = plugin.errorString();
    }
    console::warn(QStringLiteral("⚠ No network module (") +
                  (failure.isEmpty() ? QStringLiteral("not found") : failure) +
                  QStringLiteral("): no connection can be made"));
    return nullptr;
}

}  // namespace

namespace net_module {

QStringList candidates() {
    // Both named by the build (the module's file name, and where it put it).
    const QString name = QString::fromUtf8(TOVI_NET_MODULE_NAME);
    QStringList files;
    if (QCoreApplication::instance()) {
        files.append(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    }
    files.append(QString::fromUtf8(TOVI_NET_MODULE_BUILT));
    return files;
}

NetModule *get() {
    Loader &l = loader();
    if (!l.tried) {
        l.tried = true;
        l.module = load(l.files ? *l.files : candidates());
    }
    return l.module;
}

void look_in(const QStringList &files) {
    Loader &l = loader();
    l.files = files;
    l.tried = false;
    l.module = nullptr;
}

void use(NetModule *module) {
    Loader &l = loader();
    l.tried = true;
    l.module = module;
}

}  // namespace net_module
