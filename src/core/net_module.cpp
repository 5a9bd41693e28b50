#include "core/net_module.h"

#include "core/console.h"
#include "core/plugin_module.h"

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
    if (auto *module = qobject_cast<NetModule *>(plugin_module::load_root(files, NetModule_iid, failure))) {
        return module;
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
    return plugin_module::candidates(QString::fromUtf8(TOVI_NET_MODULE_NAME),
                                     QString::fromUtf8(TOVI_NET_MODULE_BUILT));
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
