// Content packages as the patch updater loads them: a package's copy of a
// resource is what readers open, a package with certificates is refused,
// and a failed load leaves the package in force untouched.
#include "platform/content_packages.h"
#include "support/patch_builder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString TEXTS = QStringLiteral(":/texts/translations.json");

QByteArray read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestContentPackages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        sample_ = dir_.filePath(QStringLiteral("sample.pck"));
        QCOMPARE(build_patch(sample_), QString());
    }

    void package_copy_is_what_readers_open() {
        ContentPackages packages;
        QCOMPARE(packages.resolve(TEXTS), TEXTS);
        QCOMPARE(packages.load(sample_), ContentPackages::LoadResult::Loaded);
        const QString patched = packages.resolve(TEXTS);
        QVERIFY(patched != TEXTS);
        QVERIFY(read(patched).contains("(patched)"));
        // Registration alone never replaces a built-in file: the built-in
        // copy is still found first under its own path, which is why
        // readers go through resolve().
        QVERIFY(!read(TEXTS).contains("(patched)"));
        // What the package does not hold stays the built-in file.
        QCOMPARE(packages.resolve(QStringLiteral(":/texts/none.json")), QStringLiteral(":/texts/none.json"));
        QCOMPARE(packages.resolve(QStringLiteral("/etc/hostname")), QStringLiteral("/etc/hostname"));
        packages.unload();
        QCOMPARE(packages.resolve(TEXTS), TEXTS);
    }

    void bytes_stay_after_the_file_goes() {
        const QString copy = dir_.filePath(QStringLiteral("copy.pck"));
        QVERIFY(QFile::copy(sample_, copy));
        ContentPackages packages;
        QCOMPARE(packages.load(copy), ContentPackages::LoadResult::Loaded);
        QVERIFY(QFile::remove(copy));
        QVERIFY(read(packages.resolve(TEXTS)).contains("(patched)"));
    }

    void refused_packages_change_nothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("certificate") << "certs" << int(ContentPackages::LoadResult::HoldsProtected);
        QTest::newRow("certificate, other case") << "Certs" << int(ContentPackages::LoadResult::HoldsProtected);
        QTest::newRow("not a package") << "garbage" << int(ContentPackages::LoadResult::NotAPackage);
        QTest::newRow("empty file") << "empty" << int(ContentPackages::LoadResult::NotAPackage);
        QTest::newRow("no such file") << "missing" << int(ContentPackages::LoadResult::Unreadable);
    }
    void refused_packages_change_nothing() {
        QFETCH(QString, kind);
        QFETCH(int, expected);
        const QString file = dir_.filePath(kind + QStringLiteral(".pck"));
        if (kind.compare(QLatin1String("certs"), Qt::CaseInsensitive) == 0) {
            const QString tree = dir_.filePath(kind + QStringLiteral("-tree"));
            QVERIFY(put_file(tree, kind + QStringLiteral("/pinned_ca.crt"), "not our authority"));
            QVERIFY(put_file(tree, QStringLiteral("texts/translations.json"), "{}"));
            QCOMPARE(build_patch(file, tree), QString());
        } else if (kind == QLatin1String("garbage")) {
            QVERIFY(put_file(dir_.path(), kind + QStringLiteral(".pck"), QByteArray(4096, 'x')));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(put_file(dir_.path(), kind + QStringLiteral(".pck"), QByteArray()));
        }

        ContentPackages packages;
        QCOMPARE(packages.load(sample_), ContentPackages::LoadResult::Loaded);
        const QString before = packages.resolve(TEXTS);
        QCOMPARE(int(packages.load(file)), expected);
        // The package in force before is still the one readers see.
        QCOMPARE(packages.resolve(TEXTS), before);
        QVERIFY(read(before).contains("(patched)"));
        QVERIFY(!QFileInfo::exists(QStringLiteral(":/patch/certs/pinned_ca.crt")));
    }

    void newer_package_replaces_older() {
        const QString tree = dir_.filePath(QStringLiteral("second"));
        QVERIFY(put_file(tree, QStringLiteral("texts/translations.json"), R"({"title": {"en": "SECOND"}})"));
        const QString second = dir_.filePath(QStringLiteral("second.pck"));
        QCOMPARE(build_patch(second, tree), QString());
        ContentPackages packages;
        QCOMPARE(packages.load(sample_), ContentPackages::LoadResult::Loaded);
        QCOMPARE(packages.load(second), ContentPackages::LoadResult::Loaded);
        QVERIFY(read(packages.resolve(TEXTS)).contains("SECOND"));
    }

private:
    QTemporaryDir dir_;
    QString sample_;
};

QTEST_GUILESS_MAIN(TestContentPackages)
#include "test_content_packages.moc"
