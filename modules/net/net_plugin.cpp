// The module's root object: what the client finds with QPluginLoader.
#include "qt_net.h"

#include <QObject>

class NetPlugin : public QObject, public QtNet {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NetModule_iid)
    Q_INTERFACES(NetModule)
};

#include "net_plugin.moc"
