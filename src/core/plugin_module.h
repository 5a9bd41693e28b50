#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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

// One module of the process, looked for at the first `root` only. Without
// it the console says once "⚠ No <name> (why): <without>", and that is
// final for the run.
class Slot {
public:
    Slot(const char *iid, QString name, QString without, QStringList places)
        : iid_(iid), name_(std::move(name)), without_(std::move(without)), places_(std::move(places)) {}

    QObject *root();
    const QStringList &places() const { return places_; }
    // For tests: look in `files` instead, at the next `root`.
    void look_in(const QStringList &files);

private:
    const char *iid_;
    QString name_;
    QString without_;
    QStringList places_;
    std::optional<QStringList> files_;
    bool tried_ = false;
    QObject *root_ = nullptr;
};

}  // namespace plugin_module
