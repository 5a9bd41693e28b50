#pragma once

#include "widgets/screen_kit.h"

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <QtTest>

#include <source_location>
#include <type_traits>

// The child of `screen` named `name`. A missing one fails the test at the
// caller's line, naming the child, and hands back a stand-in (an unnamed,
// hidden T) so that the rest of the test function runs into failed checks
// rather than a null pointer: the other test functions still run.
template <typename T>
T *child(QWidget *screen, const char *name, std::source_location where = std::source_location::current()) {
    static_assert(std::is_default_constructible_v<T>, "child<T>() needs a T it can stand in with");
    T *found = screen ? screen->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (found) {
        return found;
    }
    QTest::qFail(qPrintable(QStringLiteral("no child %1 of type %2")
                                .arg(QString::fromLatin1(name), QString::fromLatin1(T::staticMetaObject.className()))),
                 where.file_name(), int(where.line()));
    // The stand-in lives as long as the screen; without a screen it is kept
    // until the process ends (the test has failed already).
    static QWidget *orphans = nullptr;
    QWidget *owner = screen;
    if (!owner) {
        if (!orphans) {
            orphans = new QWidget;
        }
        owner = orphans;
    }
    auto *stand_in = new T;
    stand_in->setParent(owner);
    stand_in->hide();
    return stand_in;
}

// The first button under `in` whose caption, as the kit reads it, is
// `caption`; nullptr when there is none.
inline QPushButton *button_captioned(QWidget *in, const QString &caption) {
    for (QPushButton *b : in->findChildren<QPushButton *>()) {
        if (screen_kit::caption_of(b) == caption) {
            return b;
        }
    }
    return nullptr;
}
