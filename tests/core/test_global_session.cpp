/*
 * Runs GlobalSession against files in temporary directories. Saving a session seals the user
 * record and token into session.save, and a second GlobalSession on the same directory stands for
 * a restarted application that has only that file to go on. Writer and reader have to share a pass
 * phrase, so both normally use PHRASE. The cases separate what lives in memory from what reaches
 * the file, check that a refused file leaves the session as it was, and follow the typed user that
 * user_changed carries. Console capture and a recording screen host make messages and screen
 * switches observable.
 */
#include "core/encrypted_file.h"
#include "core/global_session.h"
#include "core/screen_host.h"
#include "support/console_capture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWidget>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Built during static initialisation, before QTEST_MAIN creates the application object. A session
// that is to read another's file needs this same value; the "wrong pass phrase" and "another
// device" rows depart from it on purpose.
const QString PHRASE = GlobalSession::session_pass_phrase(QStringLiteral("device-a"), QStringLiteral("Tovi"),
                                                          QStringLiteral("rulotov"));

// The round trip compares this record for equality, so its numbers are ones a double holds
// exactly. The clear text check also searches the raw file for this phone's first digits, so
// change the two together.
QJsonObject sample_user() {
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("42")},
                       {QStringLiteral("phone"), QStringLiteral("+50937000000")},
                       {QStringLiteral("played_balance"), 12.5},
                       {QStringLiteral("real_balance"), 3.0}};
}

// Accepts only the ids in known. A refused id returns false and is not recorded, so switches lists
// the accepted changes in order.
class RecordingHost : public ScreenHost {
public:
    QStringList known{QStringLiteral("screen/homePage")};
    QStringList switches;
    bool change_screen(const QString &id) override {
        if (!known.contains(id)) {
            return false;
        }
        switches.append(id);
        return true;
    }
    // Takes ownership of the screen and, having nowhere to show it, deletes it at once. A null
    // screen is harmless here, as delete ignores it.
    void present_screen(QWidget *screen) override { delete screen; }
    QWidget *current_screen() const override { return nullptr; }
};
}  // namespace

// Qt Test runs the private slots in declaration order and calls a slot's _data function first to
// fill its rows. Tests that need a file make their own QTemporaryDir, so none relies on what an
// earlier one left.
class TestGlobalSession : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. Test mode points QStandardPaths at separate test
    // locations, so nothing here reads or writes the user's real settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void pass_phrase_shape();
    void save_then_load_round_trip();
    void session_file_is_owner_only();
    void refused_files_change_nothing_data();
    void refused_files_change_nothing();
    void clear_deletes_file_and_keeps_meta();
    void unwritable_directory_still_signs_in();
    void display_name_data();
    void display_name();
    void live_record_is_shared();
    void typed_user_follows_every_change();
    void balances_update_data();
    void balances_update();
    void screen_switch_errors();
    void meta_defaults();
};

void TestGlobalSession::pass_phrase_shape() {
    QCOMPARE(PHRASE.size(), 64);
    // Lower-case hexadecimal only: 64 digits, the length of 32 bytes written out.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(PHRASE).hasMatch());
    // An absent application name falls back to the short name, not to "".
    QVERIFY(GlobalSession::session_pass_phrase(QStringLiteral("d"), QString(), QStringLiteral("rulotov")) !=
            GlobalSession::session_pass_phrase(QStringLiteral("d"), QStringLiteral(""), QStringLiteral("x")));
    // A null application name has to give the phrase that "tovi" gives. The fallback is the
    // lower-case spelling, not the "Tovi" used for PHRASE.
    QCOMPARE(GlobalSession::session_pass_phrase(QStringLiteral("d"), QString(), QStringLiteral("rulotov")),
             GlobalSession::session_pass_phrase(QStringLiteral("d"), QStringLiteral("tovi"), QStringLiteral("rulotov")));
}

void TestGlobalSession::save_then_load_round_trip() {
    QTemporaryDir dir;
    {
        // This session lives in an inner scope and is gone before the file is examined, so
        // whatever the restored one knows can only have come from disk.
        GlobalSession session(dir.path(), PHRASE);
        ConsoleCapture console;
        session.save_session(sample_user(), QStringLiteral("tok-1"));
        QVERIFY(console.contains(QStringLiteral("Session saved successfully")));
        QVERIFY(session.is_user_logged_in());
    }
    QFile raw(dir.filePath(QStringLiteral("session.save")));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Both needles come from what was just saved: the token, and the phone's digits without the
    // plus sign. If either value changes above and not here, the check passes without testing
    // anything.
    QVERIFY2(!bytes.contains("tok-1") && !bytes.contains("50937"), "the session file must not hold clear text");

    GlobalSession restored(dir.path(), PHRASE);
    ConsoleCapture console;
    QVERIFY(restored.load_session());
    QVERIFY(console.contains(QStringLiteral("Session loaded successfully")));
    QVERIFY(restored.is_user_logged_in());
    QCOMPARE(restored.get_token(), QStringLiteral("tok-1"));
    // get_user() returns a pointer that is null when there is no record. The login check above
    // returns from the test first in that case, so the dereference is not reached.
    QCOMPARE(*restored.get_user(), sample_user());
}

// The pass phrase comes from values other local accounts can read, so the
// file itself must be closed to them, also when an older copy was not.
void TestGlobalSession::session_file_is_owner_only() {
    QTemporaryDir dir;
    GlobalSession session(dir.path(), PHRASE);
    const QString path = session.session_file_path();
    const QFileDevice::Permissions owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The mask covers every group and other bit. Results are masked with it rather than compared
    // with owner_only, because Qt can also report the separate "User" bits for the account running
    // the test.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;

    session.save_session(sample_user(), QStringLiteral("tok-1"));
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);

    // Opens the existing file to group and others, as an older copy might be. The next save must
    // close it again, which shows that permissions are set on replacement as well as on first
    // creation.
    QVERIFY(QFile::setPermissions(path, owner_only | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    session.save_session(sample_user(), QStringLiteral("tok-2"));
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());

    GlobalSession restored(dir.path(), PHRASE);
    // Reading back tok-2 proves that the second save really replaced the contents and did not
    // merely fix the permissions of the old file.
    QVERIFY(restored.load_session());
    QCOMPARE(restored.get_token(), QStringLiteral("tok-2"));
}

// The kind strings select the branches in the test below. A kind that matches no branch leaves a
// valid file behind, which then loads, so a misspelt row fails instead of passing unnoticed.
void TestGlobalSession::refused_files_change_nothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("no file") << "absent";
    QTest::newRow("wrong pass phrase") << "phrase";
    QTest::newRow("another device") << "device";
    QTest::newRow("flipped byte") << "flip";
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("plain json") << "plain";
    QTest::newRow("sealed array") << "array";
    QTest::newRow("sealed non-json") << "garbage";
    QTest::newRow("user not an object") << "user_text";
    QTest::newRow("token a number") << "token_number";
}

void TestGlobalSession::refused_files_change_nothing() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.save"));
    // Seals with the right phrase, so only the content can be the reason for refusal. QVERIFY
    // inside the lambda returns from the lambda alone: a failed write is recorded, but the test
    // body carries on.
    const auto write_sealed = [&](const QByteArray &plain) { QVERIFY(encrypted_file::write(path, PHRASE, plain)); };
    // Every kind except "absent" starts from a complete saved session, which the later branches
    // damage or overwrite. For "phrase" the writer's different phrase is all the damage needed.
    if (kind != QLatin1String("absent")) {
        GlobalSession writer(dir.path(), kind == QLatin1String("phrase") ? QStringLiteral("other") : PHRASE);
        if (kind == QLatin1String("device")) {
            // Only the device id differs from PHRASE, so this row shows that the id alone is
            // enough to make a copied file unreadable elsewhere.
            GlobalSession other(dir.path(), GlobalSession::session_pass_phrase(
                                                QStringLiteral("device-b"), QStringLiteral("Tovi"),
                                                QStringLiteral("rulotov")));
            other.save_session(sample_user(), QStringLiteral("t"));
        } else {
            writer.save_session(sample_user(), QStringLiteral("t"));
        }
    }
    QFile file(path);
    if (kind == QLatin1String("flip") || kind == QLatin1String("truncate")) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        if (kind == QLatin1String("flip")) {
            // Flips the lowest bit of the middle byte and keeps the length, so the change has to
            // be noticed from the content and not from the size.
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
        } else {
            bytes.chop(5);
        }
        // The same QFile is reopened for writing, which is why it was closed after reading.
        // Without truncation the shortened copy would leave the last five old bytes in place and
        // the file would still be intact.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.close();
    } else if (kind == QLatin1String("plain")) {
        // WriteOnly on its own also empties the file in Qt. The JSON has the expected shape, so
        // the lack of sealing is what must get it refused.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"user":{},"token":"x"})");
        file.close();
    } else if (kind == QLatin1String("array")) {
        write_sealed("[1,2,3]");
    } else if (kind == QLatin1String("garbage")) {
        write_sealed("not json at all");
    } else if (kind == QLatin1String("user_text")) {
        // Correctly sealed and valid JSON with both keys present; only the type of user is wrong.
        // The next branch does the same with a numeric token.
        write_sealed(R"({"user":"someone","token":"x"})");
    } else if (kind == QLatin1String("token_number")) {
        write_sealed(R"({"user":{},"token":7})");
    }

    GlobalSession session(dir.path(), PHRASE);
    // A marker record set before loading. If load_session() stored the user before checking the
    // token, the "token a number" row would lose "before".
    session.set_user_data(QJsonObject{{QStringLiteral("id"), QStringLiteral("before")}});
    QVERIFY(!session.load_session());
    // A record without a token does not count as signed in, so this holds even though get_user()
    // returns the marker.
    QVERIFY(!session.is_user_logged_in());
    QCOMPARE(session.get_token(), QString());
    QCOMPARE(session.get_user()->value(QStringLiteral("id")).toString(), QStringLiteral("before"));
}

void TestGlobalSession::clear_deletes_file_and_keeps_meta() {
    QTemporaryDir dir;
    GlobalSession session(dir.path(), PHRASE);
    session.set_session_meta(QStringLiteral("current_game_id"), 17);
    session.set_session_meta(QStringLiteral("room_name"), QStringLiteral("r1"));
    session.save_session(sample_user(), QStringLiteral("t"));
    // Checked before clearing, so that the file's absence afterwards is the work of
    // clear_session() and not of a save that never happened.
    QVERIFY(QFile::exists(session.session_file_path()));

    ConsoleCapture console;
    session.clear_session();
    QVERIFY(console.contains(QStringLiteral("Session cleared")));
    QVERIFY(!QFile::exists(session.session_file_path()));
    QVERIFY(!session.is_user_logged_in());
    QCOMPARE(session.get_user(), nullptr);
    QCOMPARE(session.get_token(), QString());
    // Meta values are kept apart from the signed-in user: signing out drops the record, the token
    // and the file, but the game id and room name stay readable.
    QCOMPARE(session.get_session_meta(QStringLiteral("current_game_id")).toInt(), 17);
    QCOMPARE(session.get_session_meta(QStringLiteral("room_name")).toString(), QStringLiteral("r1"));

    // Empties the capture first, since it still holds the message of the first clear and would
    // fail the check below.
    console.clear();
    session.clear_session();
    QVERIFY2(console.lines().isEmpty(), "clearing without a file prints nothing");
}

void TestGlobalSession::unwritable_directory_still_signs_in() {
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // A regular file already has this name, so no directory can be created there and session.save
    // has nowhere to go.
    QFile blocker(blocked);  // a file where the data directory should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GlobalSession session(blocked, PHRASE);
    ConsoleCapture console;
    session.save_session(sample_user(), QStringLiteral("tok"));
    // Saving updates memory even when the write fails, so the player is signed in for this run.
    // The success message must then be absent.
    QVERIFY(session.is_user_logged_in());
    QCOMPARE(session.get_token(), QStringLiteral("tok"));
    QVERIFY(!console.contains(QStringLiteral("Session saved successfully")));
}

void TestGlobalSession::display_name_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("has_record");
    QTest::addColumn<QString>("name");
    QTest::newRow("26-char email cut to 20")
        << QJsonObject{{"email", "abcdefghij0123456789@x.io"}} << true << "abcdefghij0123456789";
    // Exactly 20 characters, the longest email shown whole: 10 letters, the @ sign, 5 digits and
    // ".com".
    QTest::newRow("20-char email whole") << QJsonObject{{"email", "abcdefghij@12345.com"}} << true
                                         << "abcdefghij@12345.com";
    // The presence of the email key decides, not its content. An empty email therefore gives
    // "Guest" and the phone is not tried; a null email behaves alike.
    QTest::newRow("empty email beats phone") << QJsonObject{{"email", ""}, {"phone", "+509"}} << true << "Guest";
    QTest::newRow("null email") << QJsonObject{{"email", QJsonValue::Null}} << true << "Guest";
    QTest::newRow("phone only") << QJsonObject{{"phone", "+50937000000"}} << true << "+50937000000";
    // Unlike an empty email, an empty phone is returned as it stands and does not become "Guest".
    QTest::newRow("empty phone") << QJsonObject{{"phone", ""}} << true << "";
    // 50937000000 exceeds the 32-bit integer range and must come out as plain digits, with no
    // exponent or decimals.
    QTest::newRow("numeric phone") << QJsonObject{{"phone", 50937000000.0}} << true << "50937000000";
    QTest::newRow("neither") << QJsonObject{{"id", "1"}} << true << "Guest";
    QTest::newRow("no record") << QJsonObject{} << false << "Guest";
}

void TestGlobalSession::display_name() {
    QFETCH(QJsonObject, record);
    QFETCH(bool, has_record);
    QFETCH(QString, name);
    QTemporaryDir dir;
    GlobalSession session(dir.path(), PHRASE);
    // For the "no record" row nothing is set, which differs from setting an empty object; the
    // record column is unused there.
    if (has_record) {
        session.set_user_data(record);
    }
    QCOMPARE(session.get_display_name(), name);
}

void TestGlobalSession::live_record_is_shared() {
    QTemporaryDir dir;
    GlobalSession session(dir.path(), PHRASE);
    session.save_session(sample_user(), QStringLiteral("t"));
    // get_user() points at the session's own record, not at a copy, so an insert through it shows
    // up in the next call.
    session.get_user()->insert(QStringLiteral("played_balance"), 99.0);
    QCOMPARE(session.get_user()->value(QStringLiteral("played_balance")).toDouble(), 99.0);

    // The change reaches the file only with the next save.
    GlobalSession reader(dir.path(), PHRASE);
    QVERIFY(reader.load_session());
    QCOMPARE(reader.get_user()->value(QStringLiteral("played_balance")).toDouble(), 12.5);
    // Hands the session its own live record and token back, which is how a change made through
    // get_user() gets stored.
    session.save_session(*session.get_user(), session.get_token());
    QVERIFY(reader.load_session());
    QCOMPARE(reader.get_user()->value(QStringLiteral("played_balance")).toDouble(), 99.0);

    // set_user_data touches memory only.
    session.set_user_data(QJsonObject{{QStringLiteral("phone"), QStringLiteral("1")}});
    // The session in memory now has only a phone, but the file still yields 99. The token and the
    // signed-in state also outlive the replaced record.
    QVERIFY(reader.load_session());
    QCOMPARE(reader.get_user()->value(QStringLiteral("played_balance")).toDouble(), 99.0);
    QVERIFY(session.is_user_logged_in());
    QCOMPARE(session.get_token(), QStringLiteral("t"));
}

void TestGlobalSession::typed_user_follows_every_change() {
    QTemporaryDir dir;
    GlobalSession session(dir.path(), PHRASE);
    // Attached before the first change, so the sizes below count every emission: one each for the
    // save, the replacement and the clearing.
    QSignalSpy changed(&session, &GlobalSession::user_changed);
    QCOMPARE(session.user().id, QString());

    // Mixes the forms the service may send: a number for the id, text for a balance. User turns 7
    // into "7" and "3.5" into 3.5.
    session.save_session(QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("username"), QStringLiteral("ana")},
                                     {QStringLiteral("played_balance"), "3.5"}, {QStringLiteral("wins"), 4}},
                         QStringLiteral("t"));
    QCOMPARE(changed.size(), 1);
    const User signed_in = changed.last().at(0).value<User>();
    QCOMPARE(signed_in.id, QStringLiteral("7"));
    QCOMPARE(signed_in.username, QStringLiteral("ana"));
    QCOMPARE(signed_in.played_balance, 3.5);  // numeric text reads as its number
    QCOMPARE(signed_in.wins, 4);
    QCOMPARE(session.user().username, QStringLiteral("ana"));

    session.set_user_data(QJsonObject{{QStringLiteral("id"), 8}});
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().at(0).value<User>().id, QStringLiteral("8"));

    session.clear_session();
    QCOMPARE(changed.size(), 3);
    // Signing out also emits, with an empty User, so a listener can reset itself from the signal
    // alone.
    QCOMPARE(changed.last().at(0).value<User>().id, QString());
    QCOMPARE(session.user().id, QString());
}

void TestGlobalSession::balances_update_data() {
    // An invalid QVariant in played or real means the balance was not given, and that side must
    // keep its value.
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<QVariant>("played");
    QTest::addColumn<QVariant>("real");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<double>("played_after");
    QTest::addColumn<double>("real_after");
    // The player holds 12.5 playable and 2 withdrawable.
    QTest::newRow("both") << true << QVariant(30.0) << QVariant(8.25) << true << 30.0 << 8.25;
    QTest::newRow("played only") << true << QVariant(1.0) << QVariant() << true << 1.0 << 2.0;
    // Zero is a given balance and not an absent one, so the real balance drops from 2 to 0 while
    // 12.5 stays.
    QTest::newRow("real only") << true << QVariant() << QVariant(0.0) << true << 12.5 << 0.0;
    QTest::newRow("neither") << true << QVariant() << QVariant() << false << 12.5 << 2.0;
    // With nobody signed in the update is refused: it returns false, emits nothing, and both
    // balances read 0.
    QTest::newRow("signed out") << false << QVariant(30.0) << QVariant(8.0) << false << 0.0 << 0.0;
}

void TestGlobalSession::balances_update() {
    QFETCH(bool, signed_in);
    QFETCH(QVariant, played);
    QFETCH(QVariant, real);
    QFETCH(bool, changed);
    QFETCH(double, played_after);
    QFETCH(double, real_after);
    QTemporaryDir dir;
    GlobalSession session(dir.path(), PHRASE);
    if (signed_in) {
        session.save_session(QJsonObject{{QStringLiteral("played_balance"), 12.5}, {QStringLiteral("real_balance"), 2}},
                             QStringLiteral("t"));
    }
    // Created after signing in, so that the signal from save_session() is not counted as a balance
    // update.
    QSignalSpy spy(&session, &GlobalSession::user_changed);
    const auto given = [](const QVariant &v) { return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt; };
    QCOMPARE(session.update_balances(given(played), given(real)), changed);
    QCOMPARE(spy.size(), changed ? 1 : 0);
    QCOMPARE(session.user().played_balance, played_after);
    QCOMPARE(session.user().real_balance, real_after);
    if (signed_in) {
        // The record in the service's form says the same.
        QCOMPARE(session.get_user()->value(QStringLiteral("played_balance")).toDouble(), played_after);
    }
    // Kept in memory only, the file still holds what was signed in with;
    // kept in the file as well, a fresh start reads the new balances.
    for (const GlobalSession::Keep keep : {GlobalSession::Keep::InMemory, GlobalSession::Keep::AlsoInFile}) {
        if (keep == GlobalSession::Keep::AlsoInFile) {
            // Memory already holds these values from the first call, yet the file must be written
            // now. An early return on unchanged balances would break this step.
            session.update_balances(given(played), given(real), keep);
        }
        GlobalSession restarted(dir.path(), PHRASE);
        // In the signed-out row no file may appear, not even when AlsoInFile is asked for, so
        // loading has to fail both times.
        QCOMPARE(restarted.load_session(), signed_in);
        if (signed_in) {
            const bool kept = keep == GlobalSession::Keep::AlsoInFile;
            QCOMPARE(restarted.user().played_balance, kept ? played_after : 12.5);
            QCOMPARE(restarted.user().real_balance, kept ? real_after : 2.0);
            QCOMPARE(restarted.get_token(), QStringLiteral("t"));
        }
    }
}

void TestGlobalSession::screen_switch_errors() {
    QTemporaryDir dir;
    GlobalSession session(dir.path(), PHRASE);
    {
        ConsoleCapture console;
        session.safe_change_scene(QStringLiteral("screen/homePage"));
        // With no host set, a switch reports one error and returns. The inner scope ends this
        // capture before the next one starts.
        QCOMPARE(console.errors().size(), 1);
    }
    RecordingHost host;
    session.set_screen_host(&host);
    ConsoleCapture console;
    session.safe_change_scene(QStringLiteral("screen/nowhere"));
    QCOMPARE(console.errors().size(), 1);
    QVERIFY(host.switches.isEmpty());
    session.safe_change_scene(QStringLiteral("screen/homePage"));
    QCOMPARE(host.switches, QStringList{QStringLiteral("screen/homePage")});
    // The capture is cumulative: the single error is the one for the unknown screen, and the
    // accepted switch added none.
    QCOMPARE(console.errors().size(), 1);
}

void TestGlobalSession::meta_defaults() {
    QTemporaryDir dir;
    GlobalSession session(dir.path(), PHRASE);
    QCOMPARE(session.get_session_meta(QStringLiteral("room_name"), QString()).toString(), QString());
    QCOMPARE(session.get_session_meta(QStringLiteral("current_game_id"), 0).toInt(), 0);
    // Without a default an unset key gives an invalid QVariant, which lets a caller tell "not set"
    // from a stored false.
    QVERIFY(!session.get_session_meta(QStringLiteral("in_game")).isValid());
}

// The moc include below is required because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestGlobalSession)
#include "test_global_session.moc"
