#pragma once

#include <QByteArray>
#include <QString>

// Content patches: packages in Qt's binary resource format, loaded at run
// time so that their files stand in for the packaged resources of the same
// paths.
//
// Qt lets a package registered at run time add files, but a built-in file
// of the same path is always found first, so a package can never replace
// one by registration alone. The package is therefore mapped under a root of
// its own, and the app's resource readers open `resolve(path)` instead of
// the path itself.
//
// Security-relevant resources are never replaced: a package that holds
// anything under "certs/" is refused whole, and the certificate loader
// opens the built-in path directly, never through `resolve`.
class ContentPackages {
public:
    static constexpr const char *MAP_ROOT = "/patch";
    static constexpr const char *PROTECTED_DIR = "certs";

    enum class LoadResult {
        Loaded,
        Unreadable,      // no such file, or it cannot be read
        NotAPackage,     // not in the resource format
        HoldsProtected,  // carries a file under a protected folder
    };

    ContentPackages() = default;
    ~ContentPackages();
    ContentPackages(const ContentPackages &) = delete;
    ContentPackages &operator=(const ContentPackages &) = delete;

    // Reads the whole file and maps it. The package replaces one loaded
    // before only when it loads; on any failure the earlier one stays.
    // The bytes are kept in memory, so the file may be deleted afterwards.
    LoadResult load(const QString &file);
    // The same for a package already read, so that the bytes a caller
    // verified are the very bytes that are mapped.
    LoadResult load_data(QByteArray data);
    // Drops the package in force, if any.
    void unload();
    bool has_package() const { return !data_.isEmpty(); }

    // The path a reader should open for the resource `path` (":/texts/a"):
    // the package's copy when the package in force holds one, else `path`.
    QString resolve(const QString &path) const;

private:
    static bool holds_protected(const QString &root);

    QByteArray data_;
};
