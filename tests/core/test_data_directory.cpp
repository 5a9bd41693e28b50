/*
 * Checks that the app's data directory and what is written into it stay closed to everyone but the
 * owner. Preparation comes first: it tightens what is already there, removes leftover temporary
 * saves and sets the conditions for later writes. The tests then walk the whole tree and list each
 * entry that grants a right to group or others, so an empty list means success. A last test covers
 * a session save that cannot reach the disk.
 */
#include "core/data_directory.h"
#include "core/global_session.h"
#include "core/ini_file.h"
#include "core/sound_setting.h"
#include "support/console_capture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The six permission bits for group and others. An entry is private when none of them is set.
constexpr QFileDevice::Permissions OTHERS = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;

// The permissions are set after the write, so they replace whatever mode the file was created
// with. A failure at any step gives false.
bool write_file(const QString &path, QFileDevice::Permissions permissions) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1 && file.setPermissions(permissions);
}

// Every entry under `dir` that someone besides its owner may touch.
QStringList open_to_others(const QString &dir) {
    QStringList found;
    // The iterator below does not return the starting directory itself, so it is checked here and
    // reported as a dot.
    if (QFile::permissions(dir) & OTHERS)
        found << QStringLiteral(".");
    // Hidden has to be asked for, or dot files would slip past the check; Subdirectories takes the
    // walk down into folders such as cache.
    QDirIterator entries(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (entries.fileInfo().permissions() & OTHERS)
            found << QDir(dir).relativeFilePath(path);
    }
    return found;
}

}  // namespace

class TestDataDirectory : public QObject {
    Q_OBJECT
private slots:
    void start_makes_the_directory_private_and_clears_leftovers();
    void everything_written_after_start_is_owner_only();
    void a_failed_session_save_is_reported();
};

void TestDataDirectory::start_makes_the_directory_private_and_clears_leftovers() {
    QTemporaryDir temp;
    const QString dir = temp.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/cache")));
    // The owner may read and write while group and others may read, which is 0644 in Unix terms.
    // The directory also gets the execute bits, giving 0755, since without them it could not be
    // entered.
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(dir, shared | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                           QFileDevice::ExeOther));
    // What an older build left behind: readable files, and the temporary
    // copies of saves the app was killed in the middle of.
    for (const char *name : {"saved_login.cfg", "session.save", "session.save.Ab12Cd", "session.save.zz99ZZ",
                             "session.save.bak", "old.session.save.Ab12Cd", "cache/patch.bin"})
        QVERIFY(write_file(dir + QLatin1Char('/') + QLatin1String(name), shared));

    QVERIFY(data_directory::prepare(dir));
    // Covers the directory, its cache folder and the surviving files in one go, as each of them
    // was open before prepare ran.
    QCOMPARE(open_to_others(dir), QStringList());
    QStringList left = QDir(dir).entryList(QDir::Files, QDir::Name);
    // Of the six files at the top level, the two named session.save plus a dot and six characters
    // are gone. The .bak copy has a shorter ending and the old. file a different start, so both
    // stay.
    QCOMPARE(left, (QStringList{"old.session.save.Ab12Cd", "saved_login.cfg", "session.save", "session.save.bak"}));
    // The listing above does not descend into folders, so this file is checked on its own.
    QVERIFY(QFile::exists(dir + QStringLiteral("/cache/patch.bin")));
    // The owner keeps every right it had.
    QVERIFY(QFile::permissions(dir + QStringLiteral("/saved_login.cfg")) & QFileDevice::WriteOwner);
}

void TestDataDirectory::everything_written_after_start_is_owner_only() {
    QTemporaryDir temp;
    // The directory is not created here, so prepare also has to deal with a path that does not
    // exist yet.
    const QString dir = temp.filePath(QStringLiteral("data"));
    QVERIFY(data_directory::prepare(dir));
    // Each way the app writes there: the session, the saved sign-in (as
    // the login screen keeps it), plain and private settings, the sound
    // setting, and a folder of its own.
    GlobalSession session(dir, QStringLiteral("pass phrase"));
    session.save_session(QJsonObject{{"email", "a@tovi.test"}}, QStringLiteral("token"));
    {
        QSettings saved(dir + QStringLiteral("/saved_login.cfg"), QSettings::IniFormat);
        saved.setValue(QStringLiteral("login/identifier"), QStringLiteral("a@tovi.test"));
        // Forces the write to disk now, so that the status on the next line reflects the result.
        saved.sync();
        QCOMPARE(saved.status(), QSettings::NoError);
    }
    QVERIFY(ini_file::write_value(dir + QStringLiteral("/update_dismissed.cfg"), QStringLiteral("update"),
                                  QStringLiteral("dismissed_build"), qint64(7), false));
    QVERIFY(SoundSetting::write_file(dir, true, false));
    QVERIFY(QDir(dir).mkpath(QStringLiteral("patches")));
    // The helper sets permissions outright, so the file takes those of session.save and is as
    // private or as open as that one. The patches folder gets no explicit permissions and is
    // judged as mkpath left it.
    QVERIFY(write_file(dir + QStringLiteral("/patches/p.bin"), QFile::permissions(dir + QStringLiteral("/session.save"))));

    // Expects at least the session, sign-in, update and sound files. Without this, a directory in
    // which nothing was written would pass the next check.
    QVERIFY(QDir(dir).entryList(QDir::Files).size() >= 4);
    QCOMPARE(open_to_others(dir), QStringList());
}

void TestDataDirectory::a_failed_session_save_is_reported() {
    QTemporaryDir temp;
    // A file where the data directory should be: nothing can be saved.
    const QString blocked = temp.filePath(QStringLiteral("blocked"));
    // The file is writable by its owner, so the save fails because the path is not a directory,
    // not because of its permissions.
    QVERIFY(write_file(blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    GlobalSession session(blocked, QStringLiteral("pass phrase"));
    ConsoleCapture console;
    session.save_session(QJsonObject{{"email", "a@tovi.test"}}, QStringLiteral("token"));
    // Both sides are checked: the success message must not appear and the failure message must.
    QVERIFY(!console.contains(QStringLiteral("Session saved successfully")));
    QVERIFY(console.any_contains(QStringLiteral("Session could not be saved")));
    // The session still holds in memory for this run.
    QVERIFY(session.is_user_logged_in());
}

QTEST_MAIN(TestDataDirectory)
#include "test_data_directory.moc"
