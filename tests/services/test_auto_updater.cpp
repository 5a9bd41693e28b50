// The patch updater against the scripted service: what each version reply
// leads to, the exact hash check, the close request during a download, the
// leftovers of an earlier run, and the pinned CA on the version check.
#include "core/config.h"
#include "platform/content_packages.h"
#include "services/auto_updater.h"
#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/fake_service.h"
#include "support/patch_builder.h"
#include "support/tls_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// Upper bound in milliseconds for each wait on a signal or on the service. A wait ends as soon as
// its condition holds, so the full 10 seconds are spent when something fails to happen.
constexpr int WAIT_MS = 10'000;

// A file that cannot be opened gives the same empty result as an empty file, so callers must check
// for content.
QByteArray read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// toHex() writes lower-case digits; the "upper" row of the version table depends on that to differ
// from this result.
QString sha256(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The lookup answers a null string for whatever name it is asked, so the settings alone decide the
// configuration and the machine's environment cannot change a result.
Config make_config(const ConfigSettings &settings) {
    return Config(settings, [](const char *) { return QString(); });
}

}  // namespace

class TestAutoUpdater : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once before the other slots and skips them if it fails. The patch and the
    // certificates are built here one time and then shared. build_patch() returns its error text,
    // so comparing it with an empty string prints the reason on failure.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QCOMPARE(build_patch(dir_.filePath(QStringLiteral("sample.pck"))), QString());
        package_ = read(dir_.filePath(QStringLiteral("sample.pck")));
        QVERIFY(!package_.isEmpty());
        QVERIFY2(tls_.make(), qPrintable(tls_.error()));
    }

    void version_reply_decides_data();
    void version_reply_decides();
    void close_during_download_cancels_it();
    void start_deletes_leftovers();
    void version_check_trusts_only_the_pinned_ca_data();
    void version_check_trusts_only_the_pinned_ca();

private:
    QTemporaryDir dir_;
    // Bytes of sample.pck as the service hands them out. Hashes in the replies are computed from
    // these same bytes, so the two cannot drift apart.
    QByteArray package_;
    TlsFixture tls_;
};

// The running version is 1.0.1 in each row. "downloads" tells whether the patch is requested at
// all, "applied" whether it ends up loaded. An empty "console" means the row checks no message.
void TestAutoUpdater::version_reply_decides_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("hash");  // "good", "upper", "none" or "" (absent)
    QTest::addColumn<int>("download_status");
    QTest::addColumn<QByteArray>("served");  // "package" or other bytes
    QTest::addColumn<bool>("downloads");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("console");

    QTest::newRow("same version, patch offered")
        << "1.0.1" << true << "good" << 200 << QByteArray("package") << false << false << "";
    // 1.0.0 is older than 1.0.1 and is still downloaded and applied: the updater looks for a
    // different version, not a higher one, so the service can roll clients back.
    QTest::newRow("older version on the service")
        << "1.0.0" << true << "good" << 200 << QByteArray("package") << true << true << "";
    QTest::newRow("no patch yet") << "1.0.2" << false << "good" << 200 << QByteArray("package") << false << false
                                  << "📦 New version available but no patch yet: 1.0.2";
    // The digest is right and just its letters are in upper case. The comparison is exact, so this
    // counts as a mismatch.
    QTest::newRow("hash in upper case") << "1.0.2" << true << "upper" << 200 << QByteArray("package") << true
                                        << false << "❌ Patch verification failed - hash mismatch";
    // Without a hash the patch is still fetched but not applied. This row leaves the key out of
    // the reply; the next one sends it as an empty string.
    QTest::newRow("no hash") << "1.0.2" << true << "" << 200 << QByteArray("package") << true << false << "";
    QTest::newRow("empty hash") << "1.0.2" << true << "none" << 200 << QByteArray("package") << true << false
                                << "";
    QTest::newRow("download refused") << "1.0.2" << true << "good" << 404 << QByteArray("package") << true
                                      << false << "❌ Patch download failed";
    // The hash is taken from the junk bytes themselves, so the check passes and the failure comes
    // from loading the package.
    QTest::newRow("verified but not a package") << "1.0.2" << true << "good" << 200 << QByteArray("junk") << true
                                                << false << "❌ Failed to apply patch - pack load failed";
}

void TestAutoUpdater::version_reply_decides() {
    QFETCH(QString, version);
    QFETCH(bool, available);
    QFETCH(QString, hash);
    QFETCH(int, download_status);
    QFETCH(QByteArray, served);
    QFETCH(bool, downloads);
    QFETCH(bool, applied);
    QFETCH(QString, console);

    // A fresh directory for each row, so a patch applied by one row cannot be found by the next.
    QTemporaryDir data;
    FakeService service;
    QVERIFY(service.listen());
    // "package" is a placeholder in the table, because the real bytes do not exist until
    // initTestCase() has run and are too large to be readable there.
    const QByteArray bytes = served == "package" ? package_ : served;
    QJsonObject reply{{"success", true},
                      {"current_version", version},
                      {"patch_available", available},
                      {"patch_url", service.base_url() + QStringLiteral("/patches/p.pck")}};
    if (hash == QLatin1String("good"))
        reply.insert("patch_hash", sha256(bytes));
    else if (hash == QLatin1String("upper"))
        reply.insert("patch_hash", sha256(bytes).toUpper());
    else if (hash == QLatin1String("none"))
        reply.insert("patch_hash", "");
    service.route("GET", "/api/v1/version", FakeReply::json(reply));
    service.route("GET", "/patches/p.pck", FakeReply::text(bytes, download_status));

    Config config = make_config(AppFixture::local_settings(service.port()));
    // Declared before the updater, which refers to both objects, so that they are destroyed after
    // it.
    ContentPackages packages;
    AutoUpdater updater(config, packages, data.path());
    ConsoleCapture capture;
    // Both spies are in place before check(), since a spy records nothing emitted earlier.
    QSignalSpy checked(&updater, &AutoUpdater::check_finished);
    QSignalSpy finished(&updater, &AutoUpdater::download_finished);
    updater.check();
    QVERIFY(checked.wait(WAIT_MS));
    // The download may already have finished while the line above waited. QSignalSpy::wait()
    // reacts to new emissions, so the count is looked at first; otherwise the test could wait for
    // a signal that has gone by.
    if (downloads)
        QVERIFY(finished.count() == 1 || finished.wait(WAIT_MS));
    QCOMPARE(service.count("GET", "/patches/p.pck"), downloads ? 1 : 0);
    QCOMPARE(packages.has_package(), applied);
    // The configured version moves on only with an applied patch; after a failure it stays 1.0.1,
    // so the same patch can be offered again.
    QCOMPARE(config.CURRENT_VERSION, applied ? version : QStringLiteral("1.0.1"));
    // Only an applied patch stays on disk.
    QCOMPARE(QFile::exists(updater.patch_path()), applied);
    if (applied)
        QVERIFY(read(packages.resolve(QStringLiteral(":/texts/translations.json"))).contains("(patched)"));
    // Progress goes to the normal output and failures to the error output, so the expected line is
    // accepted from either.
    if (!console.isEmpty())
        QVERIFY2(capture.lines().contains(console) || capture.errors().contains(console),
                 qPrintable(capture.lines().join(u'\n') + capture.errors().join(u'\n')));
}

void TestAutoUpdater::close_during_download_cancels_it() {
    QTemporaryDir data;
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/api/v1/version",
                  FakeReply::json(QJsonObject{{"current_version", "1.0.2"},
                                              {"patch_available", true},
                                              {"patch_url", service.base_url() + QStringLiteral("/patches/p.pck")},
                                              {"patch_hash", sha256(package_)}}));
    // The service keeps this request open without answering, which holds the updater in the middle
    // of its download for as long as the test needs.
    service.route("GET", "/patches/p.pck", FakeReply::held());
    Config config = make_config(AppFixture::local_settings(service.port()));
    ContentPackages packages;
    AutoUpdater updater(config, packages, data.path());
    QWidget window;
    updater.watch_close_of(window);
    updater.start();
    QVERIFY(updater.check_timer().isActive());

    QSignalSpy finished(&updater, &AutoUpdater::download_finished);
    // Called directly so that the test does not depend on when the timers started by start() fire.
    updater.check();
    // Once the service holds the request, the version reply has been processed and the download is
    // really under way.
    QTRY_VERIFY_WITH_TIMEOUT(service.held_count() == 1, WAIT_MS);
    QVERIFY(updater.is_downloading());
    // While it downloads, checks are skipped.
    updater.check();
    QCOMPARE(service.count("GET", "/api/v1/version"), 1);

    // The window was not shown, but close() still delivers its close event, and does so before it
    // returns. The next three checks therefore need no event loop.
    window.close();
    QVERIFY(!updater.is_downloading());
    QVERIFY(!updater.check_timer().isActive());
    QVERIFY(!updater.first_check_timer().isActive());
    // The connection is gone with the request, so nothing can complete.
    QTRY_COMPARE_WITH_TIMEOUT(service.open_connections(), 0, WAIT_MS);
    // The download is the last request in the log, because the second check() sent none. Answering
    // it now offers the updater a late, complete patch, which must not be reported, saved or
    // loaded.
    service.release(service.log().last().index, FakeReply::text(package_));
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QVERIFY(!QFile::exists(updater.patch_path()));
    QVERIFY(!packages.has_package());
}

void TestAutoUpdater::start_deletes_leftovers() {
    QTemporaryDir data;
    // One finished patch and one with a suffix after the name: both forms must go, even though
    // nothing was downloaded in this run.
    for (const char *name : {"patch.pck", "patch.pck.Xa81Qz"})
        QVERIFY(put_file(data.path(), QString::fromLatin1(name), "left by an earlier run"));
    QVERIFY(put_file(data.path(), QStringLiteral("session.save"), "kept"));
    Config config = make_config(AppFixture::local_settings(1));
    ContentPackages packages;
    AutoUpdater updater(config, packages, data.path());
    updater.start();
    // Read directly after start(), so the deletion has to happen inside that call. The session
    // file shows that other files in the directory are left alone.
    QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{QStringLiteral("session.save")});
    QVERIFY(!packages.has_package());
}

void TestAutoUpdater::version_check_trusts_only_the_pinned_ca_data() {
    QTest::addColumn<bool>("served_by_our_ca");
    QTest::newRow("certificate of the pinned CA") << true;
    QTest::newRow("certificate of another CA") << false;
}

void TestAutoUpdater::version_check_trusts_only_the_pinned_ca() {
    QFETCH(bool, served_by_our_ca);
    QTemporaryDir data;
    FakeService patches;  // plain http: the download trusts the system store
    QVERIFY(patches.listen());
    patches.route("GET", "/p.pck", FakeReply::text(package_));
    FakeService service;
    // true picks the certificate signed by the CA pinned below, false one signed by a different
    // CA.
    const TestCa::Leaf &leaf = tls_.leaf(served_by_our_ca);
    service.enable_tls(leaf.certificate, leaf.key);
    QVERIFY(service.listen());
    service.route("GET", "/api/v1/version",
                  FakeReply::json(QJsonObject{{"current_version", "1.0.2"},
                                              {"patch_available", true},
                                              {"patch_url", patches.base_url() + QStringLiteral("/p.pck")},
                                              {"patch_hash", sha256(package_)}}));
    ConfigSettings settings = AppFixture::local_settings(service.port());
    settings.use_ssl = true;
    settings.pinned_ca_path = tls_.ca().certificate_path();
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(service.port());
    // Answers one name and leaves the others unset. The address is captured by value, so the
    // lookup stays valid however long Config keeps it.
    Config config(settings, [base](const char *name) {
        return qstrcmp(name, "TOVI_API_BASE") == 0 ? base : QString();
    });
    ContentPackages packages;
    AutoUpdater updater(config, packages, data.path());
    QSignalSpy checked(&updater, &AutoUpdater::check_finished);
    QSignalSpy finished(&updater, &AutoUpdater::download_finished);
    updater.check();
    // check_finished is emitted after a refused TLS handshake too, so this wait serves both rows.
    QVERIFY(checked.wait(WAIT_MS));
    if (served_by_our_ca)
        QVERIFY(finished.count() == 1 || finished.wait(WAIT_MS));
    // With the other CA the reply is not acted on: no request reaches the patch server and the
    // version stays 1.0.1.
    QCOMPARE(patches.count("GET", "/p.pck"), served_by_our_ca ? 1 : 0);
    QCOMPARE(config.CURRENT_VERSION, served_by_our_ca ? QStringLiteral("1.0.2") : QStringLiteral("1.0.1"));
}

QTEST_MAIN(TestAutoUpdater)
#include "test_auto_updater.moc"
