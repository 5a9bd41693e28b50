/*
 * Runs a real service inside the test, on a clock the test controls, and talks to it over HTTP.
 * Requests go out through send and come back through read, with call joining the two and waiting
 * in between. Other helpers go straight to the service's database to create funded players, read
 * balances and check the ledger against the stored totals. The free functions at the end play ball
 * sort games through the same HTTP calls.
 */
#include "service_fixture.h"

#include "accounts.h"
#include "ball_sort_solver.h"
#include "database.h"
#include "ledger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace devserver::testing {

namespace {
constexpr int REPLY_WAIT_MS = 20'000;
}

ServiceFixture::ServiceFixture(ServiceSettings settings, bool real_hashes) {
    // Address and port are overwritten whatever the caller passed. Port 0 lets the system choose a
    // free one, so base_ can only be built after the service has started.
    settings.listen_address = QHostAddress::LocalHost;
    settings.listen_port = 0;
    // Only the default path is replaced by an in-memory database; a test that names its own file
    // keeps it.
    if (settings.db_path == ServiceSettings{}.db_path)
        settings.db_path = QStringLiteral(":memory:");
    settings.fast_hash = !real_hashes;
    service_ = std::make_unique<DevService>(settings, clock_.clock());
    QString error;
    if (!service_->start(&error))
        qFatal("service did not start: %s", qPrintable(error));
    base_ = service_->base_url() + QStringLiteral("/api/v1");
}

ServiceFixture::~ServiceFixture() = default;

// Returns without waiting, so a test can have several requests under way. Hand the reply to read()
// once it has finished, as that also releases it. Methods other than GET send a JSON body even
// when it is empty, as "{}".
QNetworkReply *ServiceFixture::send(const QByteArray &method, const QString &path,
                                    const QJsonObject &body, const QString &token) {
    QNetworkRequest request(QUrl(base_ + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    const QByteArray bytes =
        method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return network_.sendCustomRequest(request, method, bytes);
}

// Without an HTTP answer the status is 0, and a body that is not a JSON object leaves json empty.
// The reply is scheduled for deletion, so don't use it afterwards.
Reply ServiceFixture::read(QNetworkReply *reply) {
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.json = QJsonDocument::fromJson(result.body).object();
    reply->deleteLater();
    return result;
}

Reply ServiceFixture::call(const QByteArray &method, const QString &path, const QJsonObject &body,
                           const QString &token) {
    QNetworkReply *reply = send(method, path, body, token);
    // The finished signal is not repeated, so waiting on a reply that is already done would last
    // the full 20 seconds.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(REPLY_WAIT_MS))
            qWarning("no reply to %s %s", method.constData(), qPrintable(path));
    }
    return read(reply);
}

// Takes a full URL and a raw body, for requests that call() cannot form, such as malformed JSON or
// another content type. It sends no token.
Reply ServiceFixture::call_url(const QByteArray &method, const QUrl &url, const QByteArray &body,
                               const QByteArray &content_type) {
    QNetworkRequest request(url);
    if (!body.isEmpty())
        request.setRawHeader("Content-Type", content_type);
    QNetworkReply *reply = network_.sendCustomRequest(request, method, body);
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(REPLY_WAIT_MS))
            qWarning("no reply to %s %s", method.constData(), qPrintable(url.toString()));
    }
    return read(reply);
}

// Creates the account directly in the database and logs in over HTTP, returning the token, which
// is empty if the login failed. The running phone number keeps players of one fixture apart.
QString ServiceFixture::player(const QString &email, qint64 played_cents, qint64 *user_id) {
    Database &db = service_->database();
    qint64 id = 0;
    {
        // The inner scope closes the transaction before the login request, which the service
        // answers from the same database. The deposit goes through the ledger and not straight
        // into the balance, so ledger_problems() and the money totals still hold.
        Transaction transaction(db);
        id = service_->accounts().create_account(email, QStringLiteral("+509%1").arg(next_phone_++),
                                                 QStringLiteral("secret-pass"),
                                                 QStringLiteral("+509"), QStringLiteral("Haiti"));
        if (played_cents > 0)
            service_->ledger().move(Pocket::external(), Pocket::played(id), played_cents,
                                    QStringLiteral("deposit"), 0, QStringLiteral("Test deposit"));
        transaction.commit();
    }
    if (user_id)
        *user_id = id;
    const Reply login = post(QStringLiteral("/login"),
                             {{"identifier", email}, {"password", "secret-pass"}});
    return login.json.value("token").toString();
}

qint64 ServiceFixture::user_id_of(const QString &email) {
    return service_->database().scalar("SELECT id FROM users WHERE email = ?", {email}).toLongLong();
}

qint64 ServiceFixture::played_cents(qint64 user_id) {
    return service_->database().scalar("SELECT played_cents FROM users WHERE id = ?", {user_id}).toLongLong();
}

qint64 ServiceFixture::real_cents(qint64 user_id) {
    return service_->database().scalar("SELECT real_cents FROM users WHERE id = ?", {user_id}).toLongLong();
}

// Adds up the places that hold coins: balances, game and match stakes, fees, withdrawal holds and
// prize pools. Moves between them leave the sum unchanged, so it should equal money_brought_in().
// COALESCE turns the NULL sum of an empty table into 0.
qint64 ServiceFixture::money_held() {
    Database &db = service_->database();
    return db.scalar("SELECT COALESCE(SUM(played_cents + real_cents), 0) FROM users").toLongLong() +
           db.scalar("SELECT COALESCE(SUM(escrow_cents), 0) FROM games").toLongLong() +
           db.scalar("SELECT COALESCE(SUM(escrow_cents), 0) FROM matches").toLongLong() +
           db.scalar("SELECT cents FROM house WHERE name = 'fees'").toLongLong() +
           db.scalar("SELECT COALESCE(SUM(held_cents), 0) FROM withdrawals").toLongLong() +
           db.scalar("SELECT COALESCE(SUM(prize_cents), 0) FROM tournaments").toLongLong();
}

// The external account goes down by what it pays in, hence the sign: a deposit of 5000 leaves it
// at -5000 and this returns 5000.
qint64 ServiceFixture::money_brought_in() {
    return -service_->database().scalar("SELECT cents FROM house WHERE name = 'external'").toLongLong();
}

// Returns an empty string when the books agree, otherwise the failed checks joined by semicolons,
// so a test can compare the result with an empty string and see the reasons when it fails.
QString ServiceFixture::ledger_problems() {
    Database &db = service_->database();
    QStringList problems;
    // A sound transaction has exactly two rows that cancel out, such as -250 and +250.
    if (db.scalar("SELECT COUNT(*) FROM (SELECT txn_id FROM ledger GROUP BY txn_id "
                  "HAVING SUM(amount_cents) <> 0 OR COUNT(*) <> 2)")
            .toLongLong() != 0)
        problems << QStringLiteral("a ledger transaction does not balance");
    // Balances are stored apart from the ledger rows that explain them, so this check and the
    // similar ones below recompute each stored amount from its rows.
    if (db.scalar("SELECT COUNT(*) FROM users u WHERE played_cents <> (SELECT COALESCE(SUM(amount_cents), 0) "
                  "FROM ledger WHERE account = 'played' AND owner_id = u.id) OR real_cents <> "
                  "(SELECT COALESCE(SUM(amount_cents), 0) FROM ledger WHERE account = 'real' AND "
                  "owner_id = u.id)")
            .toLongLong() != 0)
        problems << QStringLiteral("a player's balance differs from the ledger");
    if (db.scalar("SELECT COUNT(*) FROM games g WHERE escrow_cents <> (SELECT COALESCE(SUM(amount_cents), 0) "
                  "FROM ledger WHERE account = 'escrow' AND owner_id = g.id)")
            .toLongLong() != 0)
        problems << QStringLiteral("an escrow differs from the ledger");
    if (db.scalar("SELECT COUNT(*) FROM matches m WHERE escrow_cents <> (SELECT COALESCE(SUM(amount_cents), 0) "
                  "FROM ledger WHERE account = 'match_escrow' AND owner_id = m.id)")
            .toLongLong() != 0)
        problems << QStringLiteral("a match escrow differs from the ledger");
    if (db.scalar("SELECT COUNT(*) FROM matches WHERE status <> 'in_progress' AND escrow_cents <> 0")
            .toLongLong() != 0)
        problems << QStringLiteral("a settled match still holds stakes");
    if (db.scalar("SELECT COUNT(*) FROM house h WHERE cents <> (SELECT COALESCE(SUM(amount_cents), 0) "
                  "FROM ledger WHERE account = h.name)")
            .toLongLong() != 0)
        problems << QStringLiteral("a house account differs from the ledger");
    if (db.scalar("SELECT COUNT(*) FROM withdrawals w WHERE held_cents <> (SELECT COALESCE(SUM(amount_cents), 0) "
                  "FROM ledger WHERE account = 'payout' AND owner_id = w.id)")
            .toLongLong() != 0)
        problems << QStringLiteral("a withdrawal's hold differs from the ledger");
    // Both comparisons yield 0 or 1, so this finds a pending withdrawal that holds nothing as well
    // as a settled one that still holds coins.
    if (db.scalar("SELECT COUNT(*) FROM withdrawals WHERE (status = 'pending') <> (held_cents > 0)")
            .toLongLong() != 0)
        problems << QStringLiteral("a withdrawal holds coins it should not, or lost what it should hold");
    if (db.scalar("SELECT COUNT(*) FROM tournaments t WHERE prize_cents <> (SELECT COALESCE(SUM(amount_cents), 0) "
                  "FROM ledger WHERE account = 'prize_pool' AND owner_id = t.id)")
            .toLongLong() != 0)
        problems << QStringLiteral("a prize pool differs from the ledger");
    // Tournaments::finish pays the prizes and returns any rest before it sets this status, so
    // money left here means a payout went wrong.
    if (db.scalar("SELECT COUNT(*) FROM tournaments WHERE status = 'finished' AND prize_cents <> 0")
            .toLongLong() != 0)
        problems << QStringLiteral("a finished tournament still holds prize money");
    if (db.scalar("SELECT COUNT(*) FROM games WHERE status IN ('completed', 'cancelled') AND "
                  "escrow_cents <> 0")
            .toLongLong() != 0)
        problems << QStringLiteral("a settled game still holds stakes");
    return problems.join(QStringLiteral("; "));
}

// Reads the board, solves it locally and posts the moves one by one, stopping at the first that is
// refused. The last reply is returned; without a solution, or with no moves to make, that is the
// reply to the board request.
Reply solve_game(ServiceFixture &fixture, qint64 game_id, const QString &token) {
    const QString path = QStringLiteral("/ball-sort/game/%1").arg(game_id);
    const Reply board = fixture.get(path + QStringLiteral("/board"), token);
    const QJsonObject game = board.json.value("game").toObject();
    std::vector<std::vector<int>> tubes;
    for (const QJsonValue &tube : game.value("tubes").toArray()) {
        std::vector<int> balls;
        for (const QJsonValue &ball : tube.toArray())
            balls.push_back(ball.toInt());
        tubes.push_back(balls);
    }
    const auto moves = BallSortSolver::solve(tubes, game.value("capacity").toInt());
    Reply last = board;
    if (!moves)
        return last;
    for (const BallSortSolver::Move &move : *moves) {
        last = fixture.post(path + QStringLiteral("/move"), {{"from", move.from}, {"to", move.to}},
                            token);
        if (!last.success())
            break;
    }
    return last;
}

// Returns the game's id, or 0 if the two starts did not land in the same game or the play did not
// end in a loss for the second player.
qint64 play_decided_game(ServiceFixture &fixture, const QString &winner, const QString &loser,
                         int play_price_id) {
    const Reply first = fixture.post(QStringLiteral("/ball-sort/start"), {{"play_price_id", play_price_id}}, winner);
    const Reply second = fixture.post(QStringLiteral("/ball-sort/start"), {{"play_price_id", play_price_id}}, loser);
    const qint64 game = first.json.value("game_id").toInteger();
    if (game == 0 || second.json.value("game_id").toInteger() != game)
        return 0;
    const QString board = QStringLiteral("/ball-sort/game/%1/board").arg(game);
    fixture.get(board, winner);
    fixture.get(board, loser);
    // Both boards are fetched before the clock moves, so the winner solves after 5 seconds and the
    // loser after 10. That gap is what decides the game, as both play a complete solution.
    fixture.clock().advance_seconds(5);
    if (!solve_game(fixture, game, winner).success())
        return 0;
    fixture.clock().advance_seconds(5);
    return solve_game(fixture, game, loser).json.value("result").toString() == QLatin1String("loss") ? game : 0;
}

}  // namespace devserver::testing
