#include "core/data_directory.h"

#include "core/console.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace data_directory {

namespace {
constexpr QFileDevice::Permissions OWNER_FILE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OWNER_DIR = OWNER_FILE | QFileDevice::ExeOwner;
}  // namespace

bool is_session_leftover(const QString &file_name) {
    // A save writes "session.save.XXXXXX" beside the file and renames it
    // over the file at the end.
    static const QRegularExpression pattern(QStringLiteral("^session\\.save\\.[A-Za-z0-9]{6}$"));
    return pattern.match(file_name).hasMatch();
}

bool prepare(const QString &dir) {
#ifdef Q_OS_UNIX
    // Files and folders made from now on are the owner's only, whoever
    // writes them (settings, the saved sign-in, downloads).
    ::umask(077);
#endif
    if (!QDir().mkpath(dir) || !QFile::setPermissions(dir, OWNER_DIR)) {
        console::error(QStringLiteral("Cannot make the data directory private: ") + dir);
        return false;
    }
    // What an older build or an earlier run left readable to others.
    QDirIterator entries(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo info = entries.fileInfo();
        if (info.isSymLink())
            continue;
        if (info.isFile() && info.dir() == QDir(dir) && is_session_leftover(info.fileName())) {
            QFile::remove(path);
            continue;
        }
        QFile::setPermissions(path, info.isDir() ? OWNER_DIR : (info.permissions() & OWNER_DIR));
    }
    return true;
}

}  // namespace data_directory
