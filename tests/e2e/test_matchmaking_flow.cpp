// Two players' matchmaking screens against a started reference service:
// they find each other, and both end with the session values the match
// screen reads (match id, seat, own room name).
#include "match_fixture.h"
#include "service_fixture.h"

#include "database.h"
#include "matches.h"
#include "matchmaking.h"

#include "core/global_session.h"
#include "support/app_fixture.h"

#include <QStandardPaths>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

class TestMatchmakingFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void two_screens_find_each_other();
};

void TestMatchmakingFlow::two_screens_find_each_other() {
    ServiceFixture service;
    qint64 ids[2] = {0, 0};
    QString tokens[2];
    tokens[0] = service.player(QStringLiteral("ana@tovi.test"), 2000, &ids[0]);
    tokens[1] = service.player(QStringLiteral("ben@tovi.test"), 2000, &ids[1]);
    AppFixture a(QStringLiteral("en_US"), service.service().port());
    AppFixture b(QStringLiteral("en_US"), service.service().port());
    QVERIFY(a.ok() && b.ok());
    AppFixture *phones[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        phones[i]->sign_in(QJsonObject{{QStringLiteral("id"), ids[i]}, {QStringLiteral("played_balance"), 20.0}},
                           tokens[i]);
        phones[i]->session->set_session_meta(QStringLiteral("selected_play_price_id"), 2);
        phones[i]->session->set_session_meta(QStringLiteral("selected_play_price_value"), 5.0);
    }
    QVERIFY(a.open(QStringLiteral("screen/matchmakingPage")));
    // The first is waiting in the pool before the second comes.
    QTRY_VERIFY_WITH_TIMEOUT(service.service().matchmaking().waiting_count() == 1, 10'000);
    QVERIFY(b.open(QStringLiteral("screen/matchmakingPage")));
    for (AppFixture *phone : phones)
        QTRY_VERIFY_WITH_TIMEOUT(phone->requested_screens.contains(QStringLiteral("screen/playPage")), 20'000);

    const qint64 match = a.session->get_session_meta(QStringLiteral("current_game_id")).toLongLong();
    QVERIFY(match > 0);
    QCOMPARE(b.session->get_session_meta(QStringLiteral("current_game_id")).toLongLong(), match);
    QCOMPARE(a.session->get_session_meta(QStringLiteral("player_number")).toInt(), 1);
    QCOMPARE(b.session->get_session_meta(QStringLiteral("player_number")).toInt(), 2);
    const QString room_a = a.session->get_session_meta(QStringLiteral("room_name")).toString();
    const QString room_b = b.session->get_session_meta(QStringLiteral("room_name")).toString();
    QVERIFY(!room_a.isEmpty() && !room_b.isEmpty() && room_a != room_b);
    QVERIFY(a.session->get_session_meta(QStringLiteral("in_game")).toBool());
    // The service agrees: one match of the two, both stakes in its escrow,
    // and each room name is its own player's.
    QCOMPARE(service.service().database().scalar("SELECT escrow_cents FROM matches WHERE id = ?", {match}).toLongLong(),
             1000);
    QCOMPARE(service.service().matches().room_ticket(room_a)->user_id, ids[0]);
    QCOMPARE(service.service().matches().room_ticket(room_b)->user_id, ids[1]);
    QCOMPARE(service.ledger_problems(), QString());
}

QTEST_MAIN(TestMatchmakingFlow)
#include "test_matchmaking_flow.moc"
