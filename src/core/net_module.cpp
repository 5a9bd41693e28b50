#include "core/net_module.h"

#include "core/plugin_module.h"

namespace {

plugin_module::Slot &slot() {
    // Both named by the build (the module's file name, and where it put it).
    static plugin_module::Slot instance(
        NetModule_iid, QStringLiteral("network module"), QStringLiteral("no connection can be made"),
        plugin_module::candidates(QString::fromUtf8(TOVI_NET_MODULE_NAME), QString::fromUtf8(TOVI_NET_MODULE_BUILT)));
    return instance;
}

NetModule *built_in = nullptr;

}  // namespace

namespace net_module {

QStringList candidates() { return slot().places(); }

NetModule *get() { return built_in ? built_in : qobject_cast<NetModule *>(slot().root()); }

void look_in(const QStringList &files) {
    built_in = nullptr;
    slot().look_in(files);
}

void use(NetModule *module) { built_in = module; }

}  // namespace net_module
