/*
 * Takes withdrawals through their whole life, with players acting over HTTP and the operator
 * through payout_desk or the command line binary, and checks that no coin is lost or paid twice. A
 * test gives a player coins with winner(), posts a body made by withdrawal(), then compares
 * balances, withdrawal states and the ledger. A request takes the coins off the balance at once;
 * cancelling or rejecting puts them back, and completing sends them outside. Requests carry coins
 * as doubles while balances are checked in cents, so 12.5 in a body is 1250 in the ledger.
 */
#include "service_fixture.h"

#include "database.h"
#include "ledger.h"
#include "payout_desk.h"
#include "payouts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

namespace {

// The list routes answer with a bare JSON array, so it is parsed from the body instead of read
// through Reply::json. A body that is no array gives an empty result, which the size checks then
// catch.
QJsonArray array_of(const Reply &reply) { return QJsonDocument::fromJson(reply.body).array(); }

// A player with coins on the withdrawable balance (booked as winnings
// would be: straight from outside, for the test).
QString winner(ServiceFixture &f, const QString &email, qint64 real_cents, qint64 *id) {
    // player() has to run first: it fills *id, which the ledger move below uses to find the
    // pocket. The pointer is dereferenced, so it must not be null.
    const QString token = f.player(email, 0, id);
    Database &db = f.service().database();
    Transaction transaction(db);
    f.service().ledger().move(Pocket::external(), Pocket::real(*id), real_cents,
                              QStringLiteral("deposit"), 0, QStringLiteral("Test winnings"));
    transaction.commit();
    return token;
}

// The defaults make a valid request, so a test changes only the field it is about. The amount is
// in coins, not cents.
QJsonObject withdrawal(double amount, const QString &phone = QStringLiteral("+509 3700 1111"),
                       const QString &method = QStringLiteral("mobile_wallet")) {
    return {{"method_name", method}, {"amount", amount}, {"phone_number", phone}};
}

// Sends all the posts before waiting for any of them, so that the requests overlap in the service.
// The replies come back in the order of the posts, whatever order they finished in, and callers
// may tell them apart by index.
std::vector<Reply> all_at_once(ServiceFixture &f, const std::vector<std::pair<QString, QJsonObject>> &posts,
                               const QString &token) {
    std::vector<QNetworkReply *> sent;
    for (const auto &[path, body] : posts)
        sent.push_back(f.send("POST", path, body, token));
    std::vector<Reply> replies;
    for (QNetworkReply *reply : sent) {
        // A reply may finish while an earlier one is being waited for. A spy made after that would
        // never see the signal and would sit out the 20 seconds, hence the check first.
        if (!reply->isFinished() && !QSignalSpy(reply, &QNetworkReply::finished).wait(20'000))
            qWarning("no reply");
        // A reply that timed out is read as well, which keeps replies and posts the same length.
        replies.push_back(ServiceFixture::read(reply));
    }
    return replies;
}

}  // namespace

// refusals() runs once for each row of refusals_data(). The three operator tests differ in how the
// desk is reached: by a direct call, by the binary beside a running service, and by the binary
// with the service stopped.
class TestPayouts : public QObject {
    Q_OBJECT
private slots:
    void methods_are_the_configured_ones();
    void refusals_data();
    void refusals();
    void the_whole_balance_may_go_and_is_held();
    void cancel_refunds_once_and_only_ones_own_pending();
    void concurrent_cancels_refund_once();
    void racing_requests_never_overdraw();
    void operator_completes_and_rejects();
    void operator_command_reaches_a_running_service();
    void operator_command_works_on_a_stopped_service();
    void list_holds_the_last_ten_newest_first();
};

// Methods are listed in the order of the settings, each pair giving a name and a display name. The
// ids need only differ from each other.
void TestPayouts::methods_are_the_configured_ones() {
    ServiceSettings settings;
    settings.payout_methods = {{"phone_pay", "Phone Pay"}, {"counter", "Counter Cash"}};
    ServiceFixture f(settings);
    const QString token = f.player(QStringLiteral("m@tovi.test"), 0);
    const Reply reply = f.get(QStringLiteral("/withdraws/methods"), token);
    QCOMPARE(reply.status, 200);
    const QJsonArray methods = array_of(reply);
    QCOMPARE(methods.size(), 2);
    QCOMPARE(methods[0]["name"].toString(), QStringLiteral("phone_pay"));
    QCOMPARE(methods[0]["display_name"].toString(), QStringLiteral("Phone Pay"));
    QCOMPARE(methods[1]["name"].toString(), QStringLiteral("counter"));
    QVERIFY(methods[0]["id"].toInteger() != methods[1]["id"].toInteger());
    QCOMPARE(f.get(QStringLiteral("/withdraws/methods")).status, 401);
}

// Bodies are kept as raw bytes because some rows are not valid JSON objects. Nearly every row
// breaks one rule, and since all of them end in 400, the error text is what shows which check
// refused it.
void TestPayouts::refusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    const QString no_method = QStringLiteral("Please select a withdraw method");
    const QString bad_amount = QStringLiteral("Please enter a valid amount");
    // An empty object lacks the amount and the phone number too, so the message pins the order of
    // the checks.
    QTest::newRow("nothing at all: the method is checked first") << QByteArray("{}") << 400 << no_method;
    QTest::newRow("unknown method") << json(withdrawal(5, "+50937001111", "teleport")) << 400 << no_method;
    QTest::newRow("method of another type") << json({{"method_name", 3}, {"amount", 5}, {"phone_number", "+50937001111"}})
                                            << 400 << no_method;
    QTest::newRow("zero") << json(withdrawal(0)) << 400 << bad_amount;
    QTest::newRow("negative") << json(withdrawal(-5)) << 400 << bad_amount;
    QTest::newRow("amount as text") << json({{"method_name", "mobile_wallet"}, {"amount", "5"}, {"phone_number", "+50937001111"}})
                                    << 400 << bad_amount;
    QTest::newRow("amount missing") << json({{"method_name", "mobile_wallet"}, {"phone_number", "+50937001111"}})
                                    << 400 << bad_amount;
    // The answer is the invalid amount text, not "Insufficient balance": a sum this large is
    // turned away before the balance matters.
    QTest::newRow("beyond any balance") << json(withdrawal(1e12)) << 400 << bad_amount;
    // 1e999 does not fit in a double, so the parser rejects the whole body and the error is about
    // the body, not the amount.
    QTest::newRow("infinite is no JSON number") << QByteArray(R"({"method_name":"mobile_wallet","amount":1e999,"phone_number":"+50937001111"})")
                                                << 400 << QStringLiteral("Request body must be a JSON object");
    // 10.005 coins would be 1000.5 cents. The balance of 20 coins would cover it, so only the
    // fraction can be the reason.
    QTest::newRow("a fraction of a hundredth") << json(withdrawal(10.005)) << 400
                                               << QStringLiteral("Amounts go to the hundredth of a coin");
    // Spaces alone count as no number at all and get a different message from a number with
    // letters in it.
    QTest::newRow("blank phone") << json(withdrawal(5, "   ")) << 400 << QStringLiteral("Please enter your phone number");
    QTest::newRow("phone with letters") << json(withdrawal(5, "call me")) << 400
                                        << QStringLiteral("Please enter a valid phone number");
    // 20.01 coins is 2001 cents against the 2000 that refusals() books, the smallest amount that
    // is too much.
    QTest::newRow("0.01 above the balance") << json(withdrawal(20.01)) << 400 << QStringLiteral("Insufficient balance");
    QTest::newRow("not JSON") << QByteArray("amount=5") << 400 << QStringLiteral("Request body must be a JSON object");
}

void TestPayouts::refusals() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Each row gets a new service and a player with 2000 cents, so no row can affect the next.
    ServiceFixture f;
    qint64 id = 0;
    const QString token = winner(f, QStringLiteral("r@tovi.test"), 2000, &id);

    // The fixture sends JSON objects; a raw body needs its own request.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(f.base() + QStringLiteral("/withdraws/request")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QNetworkReply *raw = network.post(request, body);
    QVERIFY(QSignalSpy(raw, &QNetworkReply::finished).wait(20'000));
    const Reply reply = ServiceFixture::read(raw);

    QCOMPARE(reply.status, status);
    QCOMPARE(reply.json["error"].toString(), error);
    QCOMPARE(reply.success(), false);
    // A refusal must leave nothing behind: the balance is untouched and no withdrawal row exists.
    QCOMPARE(f.real_cents(id), qint64{2000});
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM withdrawals").toInt(), 0);
}

// Withdraws 20 coins from a balance of exactly 2000 cents, the upper edge of what is allowed; the
// row for 20.01 in refusals_data() covers the other side.
void TestPayouts::the_whole_balance_may_go_and_is_held() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = winner(f, QStringLiteral("w@tovi.test"), 2000, &id);
    const qint64 held_before = f.money_held();

    const Reply reply = f.post(QStringLiteral("/withdraws/request"), withdrawal(20, "  +509 3700 1111  "), token);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.success());
    QCOMPARE(f.real_cents(id), qint64{0});
    // Pending coins are still the service's: held, not gone.
    QCOMPARE(f.money_held(), held_before);
    // An empty string from ledger_problems() means that it found nothing wrong.
    QCOMPARE(f.ledger_problems(), QString());

    const QJsonArray list = array_of(f.get(QStringLiteral("/withdraws/list"), token));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0]["status"].toString(), QStringLiteral("pending"));
    QCOMPARE(list[0]["amount"].toDouble(), 20.0);
    // Spaces around the phone number are dropped, those inside it are kept.
    QCOMPARE(list[0]["phone_number"].toString(), QStringLiteral("+509 3700 1111"));
    QCOMPARE(list[0]["method_name"].toString(), QStringLiteral("mobile_wallet"));
    QCOMPARE(list[0]["id"].toInteger(), reply.json["withdrawal_id"].toInteger());
    QVERIFY(list[0]["created_at"].toString().contains(QLatin1Char('T')));
    QCOMPARE(f.get(QStringLiteral("/users/profile"), token).json["real_balance"].toDouble(), 0.0);
}

void TestPayouts::cancel_refunds_once_and_only_ones_own_pending() {
    ServiceFixture f;
    qint64 id = 0;
    qint64 other_id = 0;
    const QString token = winner(f, QStringLiteral("c@tovi.test"), 3000, &id);
    const QString other = winner(f, QStringLiteral("o@tovi.test"), 3000, &other_id);
    // Takes 1250 of the 3000 cents, leaving 1750 until the cancel puts them back.
    const qint64 mine = f.post(QStringLiteral("/withdraws/request"), withdrawal(12.5), token)
                            .json["withdrawal_id"].toInteger();
    const QString cancel = QStringLiteral("/withdraws/cancel/%1").arg(mine);

    // Another player's withdrawal gets the same 404 as an id that does not exist, so the status
    // does not give away that it is there.
    const Reply theirs = f.post(cancel, {}, other);
    QCOMPARE(theirs.status, 404);
    QCOMPARE(theirs.json["error"].toString(), QStringLiteral("Withdrawal not found"));
    QCOMPARE(f.real_cents(other_id), qint64{3000});

    const Reply cancelled = f.post(cancel, {}, token);
    QCOMPARE(cancelled.status, 200);
    QVERIFY(cancelled.success());
    QCOMPARE(cancelled.json["refunded_amount"].toDouble(), 12.5);
    QCOMPARE(f.real_cents(id), qint64{3000});

    const Reply again = f.post(cancel, {}, token);
    // The second cancel finds the withdrawal no longer pending and gets 409. A second refund would
    // have made the balance 4250.
    QCOMPARE(again.status, 409);
    QCOMPARE(again.json["error"].toString(), QStringLiteral("Only a pending withdrawal can be cancelled"));
    QCOMPARE(f.real_cents(id), qint64{3000});
    QCOMPARE(array_of(f.get(QStringLiteral("/withdraws/list"), token)).first().toObject()["status"].toString(),
             QStringLiteral("cancelled"));

    QCOMPARE(f.post(QStringLiteral("/withdraws/cancel/999"), {}, token).status, 404);
    QCOMPARE(f.post(QStringLiteral("/withdraws/cancel/x1"), {}, token).status, 404);
    QCOMPARE(f.post(cancel, {}).status, 401);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestPayouts::concurrent_cancels_refund_once() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = winner(f, QStringLiteral("cc@tovi.test"), 5000, &id);
    const qint64 wid = f.post(QStringLiteral("/withdraws/request"), withdrawal(50), token)
                           .json["withdrawal_id"].toInteger();
    QCOMPARE(f.real_cents(id), qint64{0});
    const QString cancel = QStringLiteral("/withdraws/cancel/%1").arg(wid);

    // Three identical cancels overlap. Exactly one may win and the others must get 409, not a
    // server error; refunding twice would show as 10000 cents instead of 5000.
    const std::vector<Reply> replies = all_at_once(f, {{cancel, {}}, {cancel, {}}, {cancel, {}}}, token);
    int refunded = 0;
    for (const Reply &reply : replies) {
        refunded += reply.success() ? 1 : 0;
        QVERIFY(reply.status == 200 || reply.status == 409);
    }
    QCOMPARE(refunded, 1);
    QCOMPARE(f.real_cents(id), qint64{5000});
    QCOMPARE(f.ledger_problems(), QString());
}

void TestPayouts::racing_requests_never_overdraw() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = winner(f, QStringLiteral("race@tovi.test"), 1000, &id);
    {
        // Adds 10 coins to the played pocket beside the 10 on the real one, so stakes and
        // withdrawals each have a balance to run down. It is committed before the total is noted
        // and the requests start.
        Transaction transaction(f.service().database());
        f.service().ledger().move(Pocket::external(), Pocket::played(id), 1000, QStringLiteral("deposit"), 0,
                                  QStringLiteral("Test deposit"));
        transaction.commit();
    }
    const qint64 held_before = f.money_held();
    // Six withdrawals of 7 coins out of 10 and stakes of 5 out of 10,
    // interleaved on separate connections.
    std::vector<std::pair<QString, QJsonObject>> posts;
    // Withdrawals land on even positions and stakes on odd ones; the counting loop below depends
    // on this.
    for (int i = 0; i < 6; ++i) {
        posts.push_back({QStringLiteral("/withdraws/request"), withdrawal(7)});
        posts.push_back({QStringLiteral("/ball-sort/start"), {{"play_price_id", 2}}});
    }
    const std::vector<Reply> replies = all_at_once(f, posts, token);
    int withdrawals = 0;
    int stakes = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        // A lost race has to come back as an ordinary refusal, never as a server error. The body
        // is printed if it does not.
        QVERIFY2(replies[i].status < 500, replies[i].body.constData());
        (i % 2 == 0 ? withdrawals : stakes) += replies[i].success() ? 1 : 0;
    }
    // One withdrawal leaves 1000 - 700 = 300 cents, too little for another 700. Two stakes use up
    // the played pocket: 1000 - 2 * 500 = 0.
    QCOMPARE(withdrawals, 1);
    QCOMPARE(stakes, 2);
    QCOMPARE(f.real_cents(id), qint64{300});
    QCOMPARE(f.played_cents(id), qint64{0});
    // Stakes and pending withdrawals only move coins between pockets of the service, so the total
    // it holds stays the same.
    QCOMPARE(f.money_held(), held_before);
    QCOMPARE(f.ledger_problems(), QString());
}

// Calls the desk directly on the service's own database. Of the 3000 cents, 1000 and 1500 are
// requested, which leaves 500 on the balance while both are pending.
void TestPayouts::operator_completes_and_rejects() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = winner(f, QStringLiteral("op@tovi.test"), 3000, &id);
    const qint64 paid = f.post(QStringLiteral("/withdraws/request"), withdrawal(10), token).json["withdrawal_id"].toInteger();
    const qint64 refused = f.post(QStringLiteral("/withdraws/request"), withdrawal(15), token).json["withdrawal_id"].toInteger();
    // Noted after both requests, so that the difference checked later is due to the completion
    // alone.
    const qint64 brought_in = f.money_brought_in();
    Database &db = f.service().database();
    Payouts &payouts = f.service().payouts();

    const QJsonObject pending = payout_desk::run(db, payouts, {{"command", "list"}});
    QCOMPARE(pending["pending"].toArray().size(), 2);
    QCOMPARE(pending["pending"].toArray().first().toObject()["email"].toString(), QStringLiteral("op@tovi.test"));

    QVERIFY(payout_desk::run(db, payouts, {{"command", "complete"}, {"id", paid}})["ok"].toBool());
    // Paid out: the coins have left, to the outside.
    QCOMPARE(f.money_brought_in(), brought_in - 1000);
    // Completed is final: completing again, rejecting and the player's own cancel are all refused.
    QVERIFY(!payout_desk::run(db, payouts, {{"command", "complete"}, {"id", paid}})["ok"].toBool());
    QVERIFY(!payout_desk::run(db, payouts, {{"command", "reject"}, {"id", paid}})["ok"].toBool());
    QCOMPARE(f.post(QStringLiteral("/withdraws/cancel/%1").arg(paid), {}, token).status, 409);

    QVERIFY(payout_desk::run(db, payouts, {{"command", "reject"}, {"id", refused}})["ok"].toBool());
    // The rejected 1500 cents return to the 500 left over. Rejecting a second time must not add
    // them again.
    QCOMPARE(f.real_cents(id), qint64{2000});
    QVERIFY(!payout_desk::run(db, payouts, {{"command", "reject"}, {"id", refused}})["ok"].toBool());
    QCOMPARE(f.real_cents(id), qint64{2000});
    QVERIFY(!payout_desk::run(db, payouts, {{"command", "complete"}, {"id", 12345}})["ok"].toBool());

    const QJsonArray list = array_of(f.get(QStringLiteral("/withdraws/list"), token));
    // The player sees a rejection as "cancelled", with cancelled_by naming the operator, although
    // the stored status is "rejected". The list is newest first, so the 15 coin request comes
    // before the 10 coin one.
    QCOMPARE(list[0]["status"].toString(), QStringLiteral("cancelled"));
    QCOMPARE(list[0]["cancelled_by"].toString(), QStringLiteral("operator"));
    QCOMPARE(list[1]["status"].toString(), QStringLiteral("completed"));
    QCOMPARE(payout_desk::run(db, payouts, {{"command", "list"}})["pending"].toArray().size(), 0);
    // With nothing pending, the 2000 cents held are the 3000 brought in less the 1000 paid out.
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
}

void TestPayouts::operator_command_reaches_a_running_service() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ServiceSettings settings;
    // The command is a separate process and finds the data by path, so the database has to be a
    // file both can open.
    settings.db_path = dir.filePath(QStringLiteral("live.sqlite"));
    ServiceFixture f(settings);
    qint64 id = 0;
    const QString token = winner(f, QStringLiteral("live@tovi.test"), 3000, &id);
    const qint64 wid = f.post(QStringLiteral("/withdraws/request"), withdrawal(10), token).json["withdrawal_id"].toInteger();

    // Runs the binary with the given words and returns its exit code, or -1 if it has not finished
    // within 20 seconds, in which case *out keeps its old content. Both output streams are joined,
    // so the checks need not know which one carries a message.
    auto command = [&](const QStringList &words, QByteArray *out) {
        QProcess process;
        process.start(QStringLiteral(TOVI_DEVSERVER_BIN),
                      QStringList{QStringLiteral("--db"), settings.db_path, QStringLiteral("payouts")} + words);
        // The service answers from this test's event loop while the
        // command waits for it.
        if (!QSignalSpy(&process, &QProcess::finished).wait(20'000))
            return -1;
        *out = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitCode();
    };
    QByteArray out;
    QCOMPARE(command({QStringLiteral("list")}, &out), 0);
    // The listing shows a withdrawal's id with a # in front.
    QVERIFY2(out.contains(QByteArray("#") + QByteArray::number(wid)), out.constData());
    QVERIFY(out.contains("live@tovi.test"));
    QCOMPARE(command({QStringLiteral("complete"), QString::number(wid)}, &out), 0);
    QCOMPARE(array_of(f.get(QStringLiteral("/withdraws/list"), token)).first().toObject()["status"].toString(),
             QStringLiteral("completed"));
    // Exit code 1 is a command that was understood but refused, here because the withdrawal is
    // already completed. An unknown command gives 2.
    QCOMPARE(command({QStringLiteral("complete"), QString::number(wid)}, &out), 1);
    QVERIFY2(out.contains("not pending"), out.constData());
    QCOMPARE(command({QStringLiteral("settle")}, &out), 2);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestPayouts::operator_command_works_on_a_stopped_service() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ServiceSettings settings;
    settings.db_path = dir.filePath(QStringLiteral("stopped.sqlite"));
    // Declared outside the block because the id is needed after the first fixture is gone. Leaving
    // the block destroys that fixture, so the command runs with no service up.
    qint64 wid = 0;
    {
        ServiceFixture f(settings);
        qint64 id = 0;
        const QString token = winner(f, QStringLiteral("s@tovi.test"), 3000, &id);
        wid = f.post(QStringLiteral("/withdraws/request"), withdrawal(10), token).json["withdrawal_id"].toInteger();
    }
    QProcess process;
    process.start(QStringLiteral(TOVI_DEVSERVER_BIN),
                  {QStringLiteral("--db"), settings.db_path, QStringLiteral("payouts"), QStringLiteral("reject"),
                   QString::number(wid)});
    QVERIFY(QSignalSpy(&process, &QProcess::finished).wait(20'000));
    QCOMPARE(process.exitCode(), 0);

    // A second service on the same file shows that the rejection was stored: the 1000 cents are
    // back and the balance is 3000 again.
    ServiceFixture f(settings);
    // The player's id went out of scope with the first fixture, so it is looked up by email.
    QCOMPARE(f.real_cents(f.user_id_of(QStringLiteral("s@tovi.test"))), qint64{3000});
    QCOMPARE(f.service().database().scalar("SELECT status FROM withdrawals WHERE id = ?", {wid}).toString(),
             QStringLiteral("rejected"));
    QCOMPARE(f.ledger_problems(), QString());
}

// Requests of 1 to 12 coins add up to 78 of the 100 available, so none fails for lack of money.
void TestPayouts::list_holds_the_last_ten_newest_first() {
    ServiceFixture f;
    qint64 id = 0;
    qint64 other_id = 0;
    const QString token = winner(f, QStringLiteral("l@tovi.test"), 10000, &id);
    const QString other = winner(f, QStringLiteral("l2@tovi.test"), 10000, &other_id);
    // The other player's request must not show up in this player's list, nor this player's twelve
    // in the other's.
    f.post(QStringLiteral("/withdraws/request"), withdrawal(1), other);
    for (int i = 1; i <= 12; ++i)
        QVERIFY(f.post(QStringLiteral("/withdraws/request"), withdrawal(i), token).success());
    const QJsonArray list = array_of(f.get(QStringLiteral("/withdraws/list"), token));
    QCOMPARE(list.size(), Payouts::LIST_LIMIT);
    // Newest first, the ten entries run from 12 down to 3; the requests for 1 and 2 coins have
    // dropped off the end.
    QCOMPARE(list.first()["amount"].toDouble(), 12.0);
    QCOMPARE(list.last()["amount"].toDouble(), 3.0);
    QCOMPARE(array_of(f.get(QStringLiteral("/withdraws/list"), other)).size(), 1);
}

// Supplies main() with a Qt application object, which the event loop behind the waits above needs.
QTEST_MAIN(TestPayouts)
#include "test_payouts.moc"
