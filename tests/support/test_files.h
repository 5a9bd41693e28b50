#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// Puts `bytes` in the file at `path`, replacing what was there: how a test
// leaves a stored file behind for the code under test to find. A file that
// cannot be written whole fails the test.
inline void write_file(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}
