#include "core/config.h"
#include "core/global_session.h"
#include "core/service_request.h"
#include "match/match_record.h"
#include "models/play_price.h"
#include "models/user_profile.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"

#include <QStringList>
#include <QtTest>

#include <optional>

namespace {

QVariant shown(const std::optional<double> &balance) { return balance ? QVariant(*balance) : QVariant(); }

// "id name price" for each stake, in order.
QString listed(const QList<PlayPrice> &prices) {
    QStringList out;
    for (const PlayPrice &p : prices) {
        out << QStringLiteral("%1 %2 %3").arg(p.id).arg(p.name).arg(p.price);
    }
    return out.join(QStringLiteral("; "));
}

}  // namespace

class TestTypedCalls : public QObject {
    Q_OBJECT
private slots:
    void profile_reply_data();
    void profile_reply();
    void profile_fetch_keeps_the_callers_policy();
    void play_price_list_data();
    void play_price_list();
    void play_price_fetch();
    void match_record_reply_data();
    void match_record_reply();
    void match_record_fetch();
    void fetch_that_cannot_start();
};

void TestTypedCalls::profile_reply_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("played");
    QTest::addColumn<QVariant>("real");
    const int done = HttpRequest::RESULT_SUCCESS;
    const QVariant none;

    QTest::newRow("top level") << done << 200 << QByteArray(R"({"played_balance":30,"real_balance":8.25})") << true
                               << QVariant(30.0) << QVariant(8.25);
    QTest::newRow("inside user, top level not read")
        << done << 200 << QByteArray(R"({"success":true,"played_balance":99,"user":{"played_balance":1.5,"real_balance":0}})")
        << true << QVariant(1.5) << QVariant(0.0);
    QTest::newRow("user that is no object hides the top level")
        << done << 200 << QByteArray(R"({"user":7,"played_balance":3})") << true << none << none;
    QTest::newRow("numbers as text") << done << 200 << QByteArray(R"({"played_balance":" 12.5 ","real_balance":"0"})")
                                     << true << QVariant(12.5) << QVariant(0.0);
    QTest::newRow("text that is no number") << done << 200 << QByteArray(R"({"played_balance":"lots","real_balance":""})")
                                            << true << none << none;
    QTest::newRow("null, boolean, list") << done << 200
                                         << QByteArray(R"({"user":{"played_balance":null,"real_balance":true,"x":[1]}})")
                                         << true << none << none;
    QTest::newRow("one balance") << done << 200 << QByteArray(R"({"real_balance":9})") << true << none << QVariant(9.0);
    QTest::newRow("no balance") << done << 200 << QByteArray(R"({"id":7})") << true << none << none;
    QTest::newRow("401 carrying balances") << done << 401 << QByteArray(R"({"played_balance":1,"real_balance":1})")
                                           << false << none << none;
    QTest::newRow("not JSON") << done << 200 << QByteArray("<html>oops</html>") << false << none << none;
    QTest::newRow("array") << done << 200 << QByteArray(R"([{"played_balance":1}])") << false << none << none;
    QTest::newRow("nobody answered") << int(HttpRequest::RESULT_CANT_CONNECT) << 0 << QByteArray() << false << none
                                     << none;
}

void TestTypedCalls::profile_reply() {
    QFETCH(int, result);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QVariant, played);
    QFETCH(QVariant, real);
    const UserProfile profile = UserProfile::from_reply(ServiceReply::from_exchange(result, status, body));
    QCOMPARE(profile.ok, ok);
    QCOMPARE(shown(profile.balances.played), played);
    QCOMPARE(shown(profile.balances.real), real);
    // The reply stays as it came, for a screen that shows its status.
    QCOMPARE(profile.reply.status, status);
    QCOMPARE(profile.reply.body, body);
    if (!ok) {
        QVERIFY(profile.fields.isEmpty());
    }
}

// The call goes out on the caller's request object: its token, its
// policy (a second fetch while one is out is refused and never answered).
void TestTypedCalls::profile_fetch_keeps_the_callers_policy() {
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in({{QStringLiteral("id"), 3}}, QStringLiteral("tok-3"));
    f.service.route("GET", "/api/v1/users/profile", FakeReply::held());
    QObject owner;
    ServiceRequest request(*f.config, f.session.get(), &owner, ServiceRequest::Policy::OneAtATime);
    QList<UserProfile> answers;
    const auto keep = [&answers](const UserProfile &profile) { answers.append(profile); };
    QVERIFY(UserProfile::fetch(request, keep));
    QVERIFY(!UserProfile::fetch(request, keep));
    QVERIFY(f.service.wait_for_requests(1));
    f.service.release(0, FakeReply::json(QJsonObject{
                             {QStringLiteral("user"), QJsonObject{{QStringLiteral("played_balance"), 2}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    QVERIFY(answers.first().ok);
    QCOMPARE(shown(answers.first().balances.played), QVariant(2.0));
    QCOMPARE(f.service.log().size(), 1);
    const FakeRequest sent = f.service.log().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.target, QByteArray("/api/v1/users/profile"));
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok-3"));
    QVERIFY(!request.busy());
}

void TestTypedCalls::play_price_list_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("prices");

    QTest::newRow("stakes, numbers as text read")
        << 200
        << QByteArray(R"({"success":true,"play_prices":[{"id":1,"name":"Bronze","price":5},{"id":"2","name":"Gold","price":"20.5"}]})")
        << true << true << "1 Bronze 5; 2 Gold 20.5";
    QTest::newRow("entries that are no objects skipped")
        << 200 << QByteArray(R"({"success":true,"play_prices":[3,"x",null,{"id":4,"name":"Free"}]})") << true << true
        << "4 Free 0";
    QTest::newRow("empty list") << 200 << QByteArray(R"({"success":true,"play_prices":[]})") << true << true << "";
    QTest::newRow("list that is no list") << 200 << QByteArray(R"({"success":true,"play_prices":{"id":1}})") << true
                                          << true << "";
    QTest::newRow("refused, stakes not read")
        << 200 << QByteArray(R"({"success":false,"play_prices":[{"id":1}]})") << true << false << "";
    QTest::newRow("success as text is no success")
        << 200 << QByteArray(R"({"success":"true","play_prices":[{"id":1}]})") << true << false << "";
    QTest::newRow("500 with stakes") << 500 << QByteArray(R"({"success":true,"play_prices":[{"id":1}]})") << false
                                     << false << "";
    QTest::newRow("not JSON") << 200 << QByteArray("Bad Gateway") << false << false << "";
    QTest::newRow("array") << 200 << QByteArray(R"([{"id":1}])") << false << false << "";
}

void TestTypedCalls::play_price_list() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(bool, success);
    QFETCH(QString, prices);
    const PlayPriceList list =
        PlayPriceList::from_reply(ServiceReply::from_exchange(HttpRequest::RESULT_SUCCESS, status, body));
    QCOMPARE(list.ok, ok);
    QCOMPARE(list.success, success);
    QCOMPARE(listed(list.prices), prices);
    QCOMPARE(list.reply.status, status);
}

void TestTypedCalls::play_price_fetch() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("GET", "/api/v1/play-prices",
                    FakeReply::text(R"({"success":true,"play_prices":[{"id":2,"name":"Silver","price":10}]})"));
    QObject owner;
    ServiceRequest request(*f.config, f.session.get(), &owner);
    std::optional<PlayPriceList> got;
    QVERIFY(PlayPriceList::fetch(request, [&got](const PlayPriceList &list) { got = list; }));
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QVERIFY(got->success);
    QCOMPARE(listed(got->prices), QStringLiteral("2 Silver 10"));
    QCOMPARE(f.service.log().value(0).target, QByteArray("/api/v1/play-prices?rulo_id=2"));
}

void TestTypedCalls::match_record_reply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("player1");  // 0: no record

    const QByteArray record = R"({"success":true,"game":{"player1_id":5,"player2_id":6,"status":"active"}})";
    QTest::newRow("record") << 200 << record << qint64(5);
    QTest::newRow("not stored yet") << 404 << QByteArray(R"({"success":false})") << qint64(0);
    QTest::newRow("record with another status") << 500 << record << qint64(0);
    QTest::newRow("refused") << 200 << QByteArray(R"({"success":false,"game":{"player1_id":5}})") << qint64(0);
    QTest::newRow("game that is no object") << 200 << QByteArray(R"({"success":true,"game":"5"})") << qint64(0);
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << qint64(0);
}

void TestTypedCalls::match_record_reply() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, player1);
    const MatchRecordReply answer =
        MatchRecordReply::from_reply(ServiceReply::from_exchange(HttpRequest::RESULT_SUCCESS, status, body));
    QCOMPARE(answer.record.has_value(), player1 != 0);
    if (answer.record) {
        QCOMPARE(answer.record->player1_id, player1);
    }
    QCOMPARE(answer.reply.status, status);
}

void TestTypedCalls::match_record_fetch() {
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in();
    f.service.route("GET", "/api/v1/games/42",
                    FakeReply::text(R"({"success":true,"game":{"player1_id":7,"winner_id":7,"status":"completed"}})"));
    QObject owner;
    ServiceRequest request(*f.config, f.session.get(), &owner);
    std::optional<MatchRecordReply> got;
    QVERIFY(MatchRecordReply::fetch(request, 42, [&got](const MatchRecordReply &answer) { got = answer; }));
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QVERIFY(got->record);
    QVERIFY(got->record->completed());
    QCOMPARE(got->record->winner_id, 7);
    QCOMPARE(f.service.log().size(), 1);
}

// A call that cannot start is answered at once, as ServiceRequest answers
// it, so a screen can say so; nothing reached the service.
void TestTypedCalls::fetch_that_cannot_start() {
    AppFixture f;
    QVERIFY(f.ok());
    Config unusable(AppFixture::local_settings(f.service.port()), [](const char *name) {
        return QByteArray(name) == "TOVI_API_BASE" ? QStringLiteral("ftp://127.0.0.1") : QString();
    });
    QObject owner;
    ServiceRequest request(unusable, f.session.get(), &owner);

    std::optional<UserProfile> profile;
    QVERIFY(!UserProfile::fetch(request, [&profile](const UserProfile &p) { profile = p; }));
    QVERIFY(profile);
    QVERIFY(!profile->reply.sent);
    QVERIFY(!profile->ok);

    std::optional<PlayPriceList> list;
    QVERIFY(!PlayPriceList::fetch(request, [&list](const PlayPriceList &l) { list = l; }));
    QVERIFY(list);
    QVERIFY(!list->reply.sent);
    QCOMPARE(list->reply.start_error, HttpRequest::ERR_INVALID_PARAMETER);
    QVERIFY(!list->ok);
    QCOMPARE(f.service.log().size(), 0);
}

QTEST_MAIN(TestTypedCalls)
#include "test_typed_calls.moc"
