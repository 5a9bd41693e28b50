/*
 * Checks how the colour marks flag and the sound flag share one file, settings.save, and how each
 * reaches a Config. One test writes the file by hand and loads it through both setting classes.
 * Another writes through those classes and reads the raw JSON back, then loads it into a fresh
 * Config as a new run would. The last makes the write fail and looks at the value held in memory.
 */
#include "core/colour_marks_setting.h"
#include "core/config.h"
#include "core/sound_setting.h"
#include "support/test_files.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty object when the file cannot be opened or does not hold a JSON object, so a
// comparison with expected keys then fails instead of crashing.
QJsonObject stored(const QTemporaryDir &dir) {
    QFile file(dir.filePath("settings.save"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

}  // namespace

class TestColourMarksSetting : public QObject {
    Q_OBJECT

private slots:
    void stored_form_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<bool>("sound");
        // With nothing stored, marks default to off and sound to on; the last two rows fall back
        // to the same pair.
        QTest::newRow("no file") << false << QByteArray() << false << true;
        QTest::newRow("a file from before the marks") << true << QByteArray(R"({"sound_enabled": false})") << false
                                                      << false;
        QTest::newRow("on") << true << QByteArray(R"({"sound_enabled": true, "colour_blind_marks": true})") << true
                            << true;
        QTest::newRow("on, sound off") << true << QByteArray(R"({"sound_enabled": false, "colour_blind_marks": true})")
                                       << true << false;
        // The string "true" is not a JSON boolean, so it counts as not set and marks stay off.
        QTest::newRow("not a flag") << true << QByteArray(R"({"colour_blind_marks": "true"})") << false << true;
        QTest::newRow("not JSON") << true << QByteArray("colour_blind_marks=true") << false << true;
    }

    void stored_form() {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(bool, marks);
        QFETCH(bool, sound);
        QTemporaryDir dir;
        if (present) {
            write_file(dir.filePath("settings.save"), content);
        }
        Config config{ConfigSettings{}};
        // Starts from the opposite of the expected value, so the load has to set the flag even
        // when it falls back to the default. In the "no file" row marks go in as true and must
        // come out false.
        config.set_colour_blind_marks(!marks);
        SoundSetting::load_into(config, dir.path());
        ColourMarksSetting::load_into(config, dir.path());
        QCOMPARE(config.colour_blind_marks(), marks);
        QCOMPARE(config.sound_enabled(), sound);
    }

    // Each setting is written with the other as the run holds it; the marks
    // key is only there while they are on.
    void writes_keep_the_other_setting() {
        QTemporaryDir dir;
        Config config{ConfigSettings{}};
        QVERIFY(SoundSetting::write(dir.path(), config, false));
        QVERIFY(ColourMarksSetting::write(dir.path(), config, true));
        QCOMPARE(stored(dir), (QJsonObject{{"sound_enabled", false}, {"colour_blind_marks", true}}));
        QVERIFY(config.colour_blind_marks());

        QVERIFY(SoundSetting::write(dir.path(), config, true));
        QCOMPARE(stored(dir), (QJsonObject{{"sound_enabled", true}, {"colour_blind_marks", true}}));

        QVERIFY(ColourMarksSetting::write(dir.path(), config, false));
        // Turning marks off removes the key rather than storing false; the exact object comparison
        // would catch a leftover key.
        QCOMPARE(stored(dir), (QJsonObject{{"sound_enabled", true}}));
        QVERIFY(!config.colour_blind_marks());

        // The next run starts from the file.
        Config next{ConfigSettings{}};
        ColourMarksSetting::load_into(next, dir.path());
        SoundSetting::load_into(next, dir.path());
        QVERIFY(!next.colour_blind_marks());
        QVERIFY(next.sound_enabled());
    }

    void a_failed_write_still_holds_for_the_run() {
        QTemporaryDir dir;
        // A plain file stands where the directory should be, so no settings file can be created
        // beneath it.
        const QString blocked = dir.filePath("not-a-dir");
        write_file(blocked, "x");
        Config config{ConfigSettings{}};
        QVERIFY(!ColourMarksSetting::write(blocked, config, true));
        QVERIFY(config.colour_blind_marks());
    }
};

QTEST_GUILESS_MAIN(TestColourMarksSetting)
#include "test_colour_marks_setting.moc"
