#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>

// Pictures of screens as a player sees them. Every picture test checks its
// picture; with TOVI_SCREENS_DIR set (scripts/screens.sh sets it to
// docs/screens) it is also kept there under `name`, so the gallery is made
// by the same code the tests run.
inline void keep_screen_picture(const QImage &picture, const QString &name) {
    QVERIFY2(!picture.isNull(), qPrintable(name));
    const QString dir = qEnvironmentVariable("TOVI_SCREENS_DIR");
    if (dir.isEmpty()) {
        return;
    }
    QVERIFY(QDir().mkpath(dir));
    QVERIFY2(picture.save(QDir(dir).filePath(name), "PNG"), qPrintable(name));
}

// The window's picture at a phone size once the screen's entrance is over,
// kept for the gallery as `name`.
inline void keep_phone_picture(QWidget *window, QWidget *screen, const QSize &size, const QString &name) {
    window->resize(size);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(!screen->graphicsEffect());
    QTRY_COMPARE(window->size(), size);
    const QImage picture = window->grab().toImage();
    QCOMPARE(picture.size(), size);
    keep_screen_picture(picture, name);
}
