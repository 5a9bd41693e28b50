#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

// Builds a content package with the project's own script, as an operator
// would: the sample (one visible text changed) when `dir` is empty, else
// every file under `dir`. Answers "" on success, else what went wrong.
inline QString build_patch(const QString &output, const QString &dir = QString()) {
    const QString root = qEnvironmentVariable("TOVI_TEST_SOURCE_DIR");
    if (root.isEmpty())
        return QStringLiteral("TOVI_TEST_SOURCE_DIR is not set");
    QProcess script;
    QStringList arguments{QDir(root).filePath(QStringLiteral("scripts/make-patch.sh")), output};
    if (!dir.isEmpty())
        arguments << dir;
    script.start(QStringLiteral("bash"), arguments);
    if (!script.waitForFinished(60'000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return QString::fromLocal8Bit(script.readAllStandardError());
    return QFile::exists(output) ? QString() : QStringLiteral("no package written");
}

// A file under `dir` at `relative`, with its folders.
inline bool put_file(const QString &dir, const QString &relative, const QByteArray &bytes) {
    const QString path = QDir(dir).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
