#include "platform/content_packages.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QResource>

namespace {

// A second root, used only while a new package is checked, so that a
// refused package is never visible under the root readers look at.
const QString CHECK_ROOT = QStringLiteral("/patch-check");

const uchar *bytes_of(const QByteArray &data) {
    return reinterpret_cast<const uchar *>(data.constData());
}

}  // namespace

ContentPackages::~ContentPackages() { unload(); }

ContentPackages::LoadResult ContentPackages::load(const QString &file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return LoadResult::Unreadable;
    }
    QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        return LoadResult::Unreadable;
    }
    return load_data(std::move(data));
}

ContentPackages::LoadResult ContentPackages::load_data(QByteArray data) {
    // Registration reads the data in place: it must stay alive and unmoved
    // for as long as it is registered, which `data_` sees to.
    if (data.isEmpty() || !QResource::registerResource(bytes_of(data), CHECK_ROOT)) {
        return LoadResult::NotAPackage;
    }
    const bool refused = holds_protected(QStringLiteral(":") + CHECK_ROOT);
    QResource::unregisterResource(bytes_of(data), CHECK_ROOT);
    if (refused) {
        return LoadResult::HoldsProtected;
    }
    // Under one root the package registered first is found first, so the
    // one in force goes before the new one comes, and comes back when the
    // new one cannot be mapped.
    QByteArray previous = std::move(data_);
    if (!previous.isEmpty()) {
        QResource::unregisterResource(bytes_of(previous), QString::fromLatin1(MAP_ROOT));
    }
    if (!QResource::registerResource(bytes_of(data), QString::fromLatin1(MAP_ROOT))) {
        if (!previous.isEmpty() &&
            QResource::registerResource(bytes_of(previous), QString::fromLatin1(MAP_ROOT))) {
            data_ = std::move(previous);
        }
        return LoadResult::NotAPackage;
    }
    data_ = std::move(data);
    return LoadResult::Loaded;
}

void ContentPackages::unload() {
    if (data_.isEmpty()) {
        return;
    }
    QResource::unregisterResource(bytes_of(data_), QString::fromLatin1(MAP_ROOT));
    data_.clear();
}

QString ContentPackages::resolve(const QString &path) const {
    if (data_.isEmpty() || !path.startsWith(QLatin1String(":/"))) {
        return path;
    }
    const QString relative = path.mid(2);
    if (relative.startsWith(QLatin1String(PROTECTED_DIR) + QLatin1Char('/'))) {
        return path;
    }
    const QString patched = QStringLiteral(":") + QString::fromLatin1(MAP_ROOT) + QLatin1Char('/') + relative;
    return QFileInfo(patched).isFile() ? patched : path;
}

bool ContentPackages::holds_protected(const QString &root) {
    // Any spelling of the folder counts: resource paths are case-sensitive,
    // but a loader on another file system might not be.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().compare(QLatin1String(PROTECTED_DIR), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
