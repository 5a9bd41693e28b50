#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The app's own Qt plugins: parts it loads when first needed, so that a
// start maps none of the libraries they bring before the first frame.
namespace plugin_module {

// Where to look for the module file `name` that the build put at `built`:
// beside the executable first, then there.
QStringList candidates(const QString &name, const QString &built);

// The root object of the first of `files` that loads as a plugin offering
// the interface `iid`; null when none does, with the last complaint in
// `failure` ("" when no file was there). A module that loads stays loaded
// for the rest of the run, as the code of what it makes lives there.
QObject *load_root(const QStringList &files, const char *iid, QString &failure);

}  // namespace plugin_module
