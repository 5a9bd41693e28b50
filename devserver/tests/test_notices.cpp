/*
 * Drives a devserver over HTTP through player notices, device tokens, app update checks and
 * content patches, and checks the replies, or for tokens the rows they leave in the database. A
 * test builds a ServiceFixture, signs players in with player() and passes the returned token as
 * the caller's identity; the 401 cases come from leaving it out. Notices are added through the
 * service's own Database inside a Transaction, then read back by request. Update and patch
 * settings must be filled in before the fixture is built, because it takes them in its
 * constructor.
 */
#include "service_fixture.h"

#include "database.h"
#include "notices.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

// Qt Test runs the private slots in the order declared, so a new test has to be listed here. A
// slot ending in _data is not a test: it supplies the rows for the slot of the same name.
class TestNotices : public QObject {
    Q_OBJECT
private slots:
    void pending_and_read();
    void push_tokens();
    void messaging_tokens();
    void app_update_data();
    void app_update();
    void app_update_refusals();
    void version_and_patch();
};

void TestNotices::pending_and_read() {
    ServiceFixture f;
    qint64 a = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 0, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 0);
    {
        // The inner block ends the transaction before the first request goes out, so the handlers
        // meet committed rows. The callable gives Notices the same 0 for both adds, so the order
        // "One", "Two" checked below cannot rest on it.
        Transaction transaction(f.service().database());
        Notices notices(f.service().database(), [] { return qint64(0); });
        notices.add(a, QStringLiteral("One"), QStringLiteral("first"), {{"type", "info"}});
        notices.add(a, QStringLiteral("Two"), QStringLiteral("second"), {{"type", "game_result"}, {"game_id", 7}});
        transaction.commit();
    }
    const QJsonArray pending = f.get(QStringLiteral("/notifications/pending"), ta).json["notifications"].toArray();
    QCOMPARE(pending.size(), 2);
    QCOMPARE(pending[0].toObject()["title"].toString(), QStringLiteral("One"));
    // The data has to arrive as a nested object, not as a string holding JSON; toObject() on a
    // string would just give an empty object and hide the cause.
    QVERIFY(pending[1].toObject()["data"].isObject());
    QCOMPARE(pending[1].toObject()["data"].toObject()["game_id"].toInt(), 7);
    const qint64 first = pending[0].toObject()["id"].toInteger();

    // Another player's notice is not theirs to mark.
    QCOMPARE(f.post(QStringLiteral("/notifications/%1/read").arg(first), {}, tb).status, 404);
    // An unknown number and an id that is no number get the same 404, not a 400.
    QCOMPARE(f.post(QStringLiteral("/notifications/999/read"), {}, ta).status, 404);
    QCOMPARE(f.post(QStringLiteral("/notifications/x/read"), {}, ta).status, 404);
    QVERIFY(f.post(QStringLiteral("/notifications/%1/read").arg(first), {}, ta).success());
    // Marking the same notice again still succeeds, so a client may repeat the call. One of the
    // two notices is then left pending.
    QVERIFY(f.post(QStringLiteral("/notifications/%1/read").arg(first), {}, ta).success());
    QCOMPARE(f.get(QStringLiteral("/notifications/pending"), ta).json["notifications"].toArray().size(), 1);
    QCOMPARE(f.get(QStringLiteral("/notifications/pending"), tb).json["notifications"].toArray().size(), 0);
    QCOMPARE(f.get(QStringLiteral("/notifications/pending")).status, 401);
}

// Follows one token through two owners. Ownership is read from push_tokens, since a successful
// reply alone does not say whose row was changed.
void TestNotices::push_tokens() {
    ServiceFixture f;
    qint64 a = 0, b = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 0, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 0, &b);
    Database &db = f.service().database();
    QVERIFY(f.post(QStringLiteral("/notifications/push-token"), {{"token", "device-1"}, {"app", "tovi-ball-puzzle"}}, ta).success());
    QCOMPARE(db.scalar("SELECT user_id FROM push_tokens WHERE token = 'device-1'").toLongLong(), a);
    // The device changes hands at the next sign-in.
    QVERIFY(f.post(QStringLiteral("/notifications/push-token"), {{"token", "device-1"}, {"app", "tovi-ball-puzzle"}}, tb).success());
    QCOMPARE(db.scalar("SELECT user_id FROM push_tokens WHERE token = 'device-1'").toLongLong(), b);
    // Only its owner removes it.
    QVERIFY(f.post(QStringLiteral("/notifications/push-token/remove"), {{"token", "device-1"}}, ta).success());
    // The former owner's removal was answered with success although it removed nothing; only the
    // row count shows that the token stayed.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM push_tokens").toInt(), 1);
    QVERIFY(f.post(QStringLiteral("/notifications/push-token/remove"), {{"token", "device-1"}}, tb).success());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM push_tokens").toInt(), 0);
    // An empty token and a token that is a number are both refused with 400. Without a sign-in
    // even a usable token gets 401.
    QCOMPARE(f.post(QStringLiteral("/notifications/push-token"), {{"token", ""}}, ta).status, 400);
    QCOMPARE(f.post(QStringLiteral("/notifications/push-token"), {{"token", 5}}, ta).status, 400);
    QCOMPARE(f.post(QStringLiteral("/notifications/push-token"), {{"token", "x"}}).status, 401);
}

void TestNotices::messaging_tokens() {
    ServiceFixture f;
    qint64 a = 0, b = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 0, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 0, &b);
    Database &db = f.service().database();
    // Binds the token as a query parameter and returns the owning user's id, to be compared with
    // the ids that player() filled in.
    auto owner_of = [&](const char *token) {
        return db.scalar("SELECT user_id FROM messaging_tokens WHERE token = ?", {QString::fromLatin1(token)})
            .toLongLong();
    };
    QVERIFY(f.post(QStringLiteral("/register-fcm"), {{"fcm_token", "t1"}}, ta).success());
    QCOMPARE(owner_of("t1"), a);
    // One token per signed-in device: a new one replaces the old.
    QVERIFY(f.post(QStringLiteral("/register-fcm"), {{"fcm_token", "t2"}}, ta).success());
    // A count of 1 after registering t1 and then t2 shows that the row for t1 is gone, not merely
    // that t2 was added.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM messaging_tokens").toInt(), 1);
    // A token moves with the device to whoever signs in on it.
    QVERIFY(f.post(QStringLiteral("/register-fcm"), {{"fcm_token", "t2"}}, tb).success());
    QCOMPARE(owner_of("t2"), b);
    // The withdrawal names no token: it takes the caller's device's only.
    QVERIFY(f.post(QStringLiteral("/unregister-fcm"), {}, ta).success());
    // The first player's device has no token left at this point, so its withdrawal succeeds and
    // must leave the other player's row alone.
    QCOMPARE(owner_of("t2"), b);
    QVERIFY(f.post(QStringLiteral("/unregister-fcm"), {}, tb).success());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM messaging_tokens").toInt(), 0);
    QCOMPARE(f.post(QStringLiteral("/register-fcm"), {{"fcm_token", ""}}, ta).status, 400);
    // A good value under the wrong key is refused: this route reads "fcm_token", while the
    // push-token route reads "token".
    QCOMPARE(f.post(QStringLiteral("/register-fcm"), {{"token", "t1"}}, ta).status, 400);
    // Without a sign-in there is nobody to send to.
    QCOMPARE(f.call("POST", QStringLiteral("/register-fcm"), {{"fcm_token", "t1"}}, QString()).status, 401);
    QCOMPARE(f.get(QStringLiteral("/register-fcm"), ta).status, 405);
}

// The builds are chosen around the limits set in app_update(), minimum 3 and latest 8: 2 is below
// both, 5 lies between them and 8 equals the latest. Column names and types must match the QFETCH
// lines there.
void TestNotices::app_update_data() {
    QTest::addColumn<int>("build");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("required");
    QTest::newRow("older than the minimum") << 2 << true << true;
    QTest::newRow("older than the latest") << 5 << true << false;
    QTest::newRow("current") << 8 << false << false;
}

void TestNotices::app_update() {
    QFETCH(int, build);
    QFETCH(bool, available);
    QFETCH(bool, required);
    ServiceSettings settings;
    settings.latest_build = 8;
    settings.min_build = 3;
    settings.latest_version = QStringLiteral("1.2.0");
    settings.download_url = QStringLiteral("https://downloads.tovi.invalid/app.apk");
    settings.update_notes = QStringLiteral("Faster boards");
    ServiceFixture f(settings);
    // No token is passed: this route answers callers who are not signed in.
    const Reply reply = f.get(QStringLiteral("/public/app-update?app=tovi-ball-puzzle&build=%1").arg(build));
    QVERIFY(reply.success());
    QCOMPARE(reply.json["available"].toBool(), available);
    QCOMPARE(reply.json["required"].toBool(), required);
    QCOMPARE(reply.json["latest_build"].toInt(), 8);
    QCOMPARE(reply.json["latest_version"].toString(), QStringLiteral("1.2.0"));
    QCOMPARE(reply.json["download_url"].toString(), settings.download_url);
    QCOMPARE(reply.json["notes"].toString(), QStringLiteral("Faster boards"));
}

// With default settings build 1 is still answered with success, but nothing is on offer.
void TestNotices::app_update_refusals() {
    ServiceFixture f;
    const Reply none = f.get(QStringLiteral("/public/app-update?app=tovi-ball-puzzle&build=1"));
    QVERIFY(none.success());
    // isNull() is true for a JSON null but not for a missing key, so the field has to be present.
    QVERIFY(none.json["download_url"].isNull());
    QCOMPARE(none.json["available"].toBool(), false);
    // An unknown app is a 404, while a build that is no number or a missing app is a 400.
    QCOMPARE(f.get(QStringLiteral("/public/app-update?app=other&build=1")).status, 404);
    QCOMPARE(f.get(QStringLiteral("/public/app-update?app=tovi-ball-puzzle&build=abc")).status, 400);
    QCOMPARE(f.get(QStringLiteral("/public/app-update?build=1")).status, 400);
}

void TestNotices::version_and_patch() {
    {
        // The service with default settings offers no patch. It goes out of scope before the one
        // with a patch is built.
        ServiceFixture plain;
        const Reply reply = plain.get(QStringLiteral("/version"));
        QCOMPARE(reply.json["current_version"].toString(), QStringLiteral("1.0.1"));
        QCOMPARE(reply.json["patch_available"].toBool(), false);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("content-1.0.2.pck"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = QByteArray("patch bytes ") + QByteArray(5000, 'x');
    file.write(bytes);
    // QFile buffers its writes; closing puts all 5012 bytes on disk before the service is given
    // the path.
    file.close();
    ServiceSettings settings;
    settings.content_version = QStringLiteral("1.0.2");
    settings.patch_file = path;
    ServiceFixture f(settings);
    const Reply reply = f.get(QStringLiteral("/version"));
    QCOMPARE(reply.json["current_version"].toString(), QStringLiteral("1.0.2"));
    QCOMPARE(reply.json["patch_available"].toBool(), true);
    QCOMPARE(reply.json["patch_hash"].toString(),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    const QString url = reply.json["patch_url"].toString();
    // The address uses only the file's name, not the directory it lies in.
    QCOMPARE(url, f.service().base_url() + QStringLiteral("/patches/content-1.0.2.pck"));
    QNetworkAccessManager network;
    QNetworkReply *download = network.get(QNetworkRequest(QUrl(url)));
    // finished comes from the event loop, so a spy made right after get() cannot miss it. wait()
    // runs that loop and returns false after ten seconds.
    QVERIFY(QSignalSpy(download, &QNetworkReply::finished).wait(10'000));
    QCOMPARE(download->readAll(), bytes);
    download->deleteLater();
    // Asking for a name other than the configured patch gives 404. The status is read from the
    // reply's attribute because this request bypasses the fixture.
    QNetworkReply *missing = network.get(QNetworkRequest(QUrl(f.service().base_url() + "/patches/other.pck")));
    QVERIFY(QSignalSpy(missing, &QNetworkReply::finished).wait(10'000));
    QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    missing->deleteLater();
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included after
// it.
QTEST_MAIN(TestNotices)
#include "test_notices.moc"
