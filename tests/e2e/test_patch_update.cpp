// A content patch end to end: the project's script builds a package that
// changes one visible text, the reference service offers it, the updater
// downloads, verifies and applies it, and a screen built afterwards shows
// the changed text.
#include "service_fixture.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "platform/content_packages.h"
#include "platform/device_info.h"
#include "platform/tone_output.h"
#include "platform/url_opener.h"
#include "screen/start_page.h"
#include "services/auto_updater.h"
#include "support/app_fixture.h"
#include "support/patch_builder.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using devserver::testing::ServiceFixture;

namespace {

constexpr int WAIT_MS = 20'000;
// The text the package puts in place of the shipped one. The marker at its end keeps the shipped
// text from matching by accident.
const QString PATCHED = QStringLiteral("60 Challenging Levels! (patched)");

// Searches labels at any depth and compares the whole text, not a part of it. Visibility is not
// asked about, so the screen need not be shown first.
bool shows(QWidget &screen, const QString &text) {
    const auto labels = screen.findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == text; });
}

}  // namespace

class TestPatchUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The updater starts at 1.0.1. The first row offers 1.0.0 and still expects it to be applied,
    // so a lower version counts as an update too. In the last row 1.0.2 differs, but without a
    // package the version must stay at 1.0.1.
    void offered_patch_is_applied_and_seen_data() {
        QTest::addColumn<QString>("service_version");
        QTest::addColumn<bool>("offer_patch");
        QTest::addColumn<bool>("applied");
        QTest::newRow("older version with a patch") << "1.0.0" << true << true;
        QTest::newRow("same version") << "1.0.1" << true << false;
        QTest::newRow("no patch offered") << "1.0.2" << false << false;
    }
    void offered_patch_is_applied_and_seen() {
        QFETCH(QString, service_version);
        QFETCH(bool, offer_patch);
        QFETCH(bool, applied);
        // Declared before the service, so it is destroyed after it and the package stays on disk
        // for as long as it may be downloaded.
        QTemporaryDir build;
        const QString package = build.filePath(QStringLiteral("texts-1.pck"));
        // build_patch returns its error as text, and an empty one means the package was built.
        QCOMPARE(build_patch(package), QString());
        devserver::ServiceSettings settings;
        settings.content_version = service_version;
        if (offer_patch)
            settings.patch_file = package;
        ServiceFixture service(settings);

        QTemporaryDir data;
        FixedDeviceInfo device;
        RecordingUrlOpener urls;
        ToneOutput tones;
        // The lookup answers each name with an empty string, so nothing from the machine running
        // the test gets in through it.
        Config config(AppFixture::local_settings(QUrl(service.base()).port()), [](const char *) { return QString(); });
        GlobalSession session(data.path(), QStringLiteral("pass phrase of this test"));
        GlobalTranslations translations(data.path(), QStringLiteral("en_US"));
        AppContext context{config, session, translations, tones, device, urls, data.path()};
        ContentPackages packages;
        AutoUpdater updater(config, packages, data.path());
        // As the composition root wires it: the texts are read again from
        // the patch once it is in force.
        QObject::connect(&updater, &AutoUpdater::patch_applied, &translations, [&] {
            translations.load_texts_from(packages.resolve(QString::fromLatin1(GlobalTranslations::TABLE_RESOURCE)));
        });

        // Both spies must exist before check() runs, since a spy does not record signals sent
        // before it was made.
        QSignalSpy checked(&updater, &AutoUpdater::check_finished);
        QSignalSpy finished(&updater, &AutoUpdater::download_finished);
        updater.check();
        QVERIFY(checked.wait(WAIT_MS));
        // The download may already have finished while the loop waited for the check. wait() looks
        // for a new signal and would then time out, so the count is asked first.
        if (applied)
            QVERIFY(finished.count() == 1 || finished.wait(WAIT_MS));
        QCOMPARE(config.CURRENT_VERSION, applied ? service_version : QStringLiteral("1.0.1"));

        // Built after the patch is in force, so its labels are filled from the reloaded texts.
        StartPage screen(context);
        QCOMPARE(shows(screen, PATCHED), applied);
    }
};

QTEST_MAIN(TestPatchUpdate)
#include "test_patch_update.moc"
