/*
 * Finds and loads the app's Qt plugins at run time. `candidates` lists the places, `load_root`
 * tries them in order, and Slot keeps the first outcome, good or bad, until `look_in` resets it.
 */
#include "core/plugin_module.h"

#include "core/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace plugin_module {

QStringList candidates(const QString &name, const QString &built) {
    QStringList files;
    // applicationDirPath needs the application object; before there is one, only the built path is
    // listed.
    if (QCoreApplication::instance()) {
        files.append(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    }
    files.append(built);
    return files;
}

QObject *load_root(const QStringList &files, const char *iid, QString &failure) {
    failure.clear();
    for (const QString &file : files) {
        if (file.isEmpty() || !QFileInfo::exists(file)) {
            continue;
        }
        // The loader itself is let go; the library stays.
        QPluginLoader loader(file);
        QObject *root = loader.instance();
        // A file that does not load, or whose root lacks the interface, only sets `failure`; the
        // next file still gets its turn.
        if (root && root->qt_metacast(iid)) {
            return root;
        }
        failure = root ? file + QStringLiteral(" is a module of another kind") : loader.errorString();
    }
    return nullptr;
}

QObject *Slot::root() {
    if (!tried_) {
        // Set before loading, so a failure is not tried again either.
        tried_ = true;
        QString failure;
        root_ = load_root(files_ ? *files_ : places_, iid_, failure);
        if (!root_) {
            console::warn(QStringLiteral("⚠ No ") + name_ + QStringLiteral(" (") +
                          (failure.isEmpty() ? QStringLiteral("not found") : failure) + QStringLiteral("): ") +
                          without_);
        }
    }
    return root_;
}

void Slot::look_in(const QStringList &files) {
    files_ = files;
    tried_ = false;
    root_ = nullptr;
}

}  // namespace plugin_module
