#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

// The child of `screen` named `name`; a missing one is warned about by name
// before the test trips over the null pointer.
template <typename T>
T *child(QWidget *screen, const char *name) {
    T *found = screen->findChild<T *>(QString::fromLatin1(name));
    if (!found) {
        qWarning("no child %s", name);
    }
    return found;
}
