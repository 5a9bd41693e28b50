#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QTest>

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
