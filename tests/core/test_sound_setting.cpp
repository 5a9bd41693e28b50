/*
 * Checks the sound flag in its two forms: the settings.save file in a data directory and the value
 * held in a Config. Reading falls back to on whenever the file gives no clear answer. Writing
 * changes both forms, and a later load brings the stored one into a fresh Config. Each test uses a
 * temporary directory of its own, so they share no files.
 */
#include "core/config.h"
#include "core/sound_setting.h"
#include "support/test_files.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestSoundSetting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Sound is off in just one row, where the field holds the JSON value false. A missing file,
    // broken JSON, an array or the text "false" all read as on.
    void stored_form_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no file") << false << QByteArray() << true;
        QTest::newRow("off") << true << QByteArray(R"({"sound_enabled": false})") << false;
        QTest::newRow("on") << true << QByteArray(R"({"sound_enabled": true})") << true;
        QTest::newRow("object without the field") << true << QByteArray(R"({"volume": 3})") << true;
        QTest::newRow("empty object") << true << QByteArray("{}") << true;
        QTest::newRow("empty file") << true << QByteArray() << true;
        QTest::newRow("not JSON") << true << QByteArray("sound_enabled=false") << true;
        QTest::newRow("truncated") << true << QByteArray(R"({"sound_enabled": fal)") << true;
        QTest::newRow("array") << true << QByteArray("[false]") << true;
        QTest::newRow("not a flag") << true << QByteArray(R"({"sound_enabled": "false"})") << true;
    }

    void stored_form() {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        QTemporaryDir dir;
        if (present) {
            write_file(dir.filePath("settings.save"), content);
        }
        QCOMPARE(SoundSetting::read_stored(dir.path()), enabled);

        // Start-up takes the stored value, whatever the flag was before.
        Config config{ConfigSettings{}};
        // Starts from the opposite value, so the check below passes only if load_into really sets
        // the flag, also when it falls back to the default.
        config.set_sound_enabled(!enabled);
        SoundSetting::load_into(config, dir.path());
        QCOMPARE(config.sound_enabled(), enabled);
        QCOMPARE(SoundSetting::read_in_memory(config), enabled);
    }

    void in_memory_form_is_on_until_set() {
        Config config{ConfigSettings{}};
        QVERIFY(SoundSetting::read_in_memory(config));
    }

    void write_sets_both_forms_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void write_sets_both_forms() {
        QFETCH(bool, enabled);
        QTemporaryDir dir;
        // The old file holds an extra field, which shows whether writing merges or replaces.
        write_file(dir.filePath("settings.save"), R"({"sound_enabled": true, "stale": 1})");
        Config config{ConfigSettings{}};
        config.set_sound_enabled(!enabled);
        QVERIFY(SoundSetting::write(dir.path(), config, enabled));
        QCOMPARE(config.sound_enabled(), enabled);

        // Written whole: the one field and nothing else.
        QFile file(dir.filePath("settings.save"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(object.keys(), QStringList({"sound_enabled"}));
        // The fallback is true, so when false was written, a field of the wrong type would show up
        // as a failure.
        QCOMPARE(object.value("sound_enabled").toBool(true), enabled);
        QCOMPARE(SoundSetting::read_stored(dir.path()), enabled);

        // The next run starts from it.
        Config next_run{ConfigSettings{}};
        SoundSetting::load_into(next_run, dir.path());
        QCOMPARE(next_run.sound_enabled(), enabled);
    }

    void failed_write_still_changes_memory() {
        QTemporaryDir dir;
        // A plain file stands where a parent directory is needed, so the directory below it cannot
        // be created and the write must fail.
        write_file(dir.filePath("blocker"), "a file where the data directory should be");
        const QString unwritable = dir.filePath("blocker/data");
        Config config{ConfigSettings{}};
        QVERIFY(!SoundSetting::write(unwritable, config, false));
        // The player's choice holds for this run even though it was not stored.
        QVERIFY(!config.sound_enabled());
        // Nothing could be stored, so the next run would start with sound on again.
        QVERIFY(SoundSetting::read_stored(unwritable));
    }

    void write_creates_a_missing_data_directory() {
        QTemporaryDir dir;
        Config config{ConfigSettings{}};
        // Both levels, fresh and data, are missing and have to be made. Storing off matters here,
        // since on would also be read from no file at all.
        QVERIFY(SoundSetting::write(dir.filePath("fresh/data"), config, false));
        QVERIFY(!SoundSetting::read_stored(dir.filePath("fresh/data")));
    }
};

QTEST_MAIN(TestSoundSetting)
#include "test_sound_setting.moc"
