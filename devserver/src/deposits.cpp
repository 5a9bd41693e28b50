/*
 * Takes deposits from request to credit: it offers the methods, opens payment pages and crypto
 * intents, records transaction hashes and matches simulated crypto arrivals to players. Signed-in
 * calls enter through dispatch, while payment pages and arrivals enter through serve. Both work on
 * the same deposits table, where a row is inserted as pending and settle moves it on, crediting
 * the ledger when the outcome is completed. Overdue rows are failed by expire_waiting, which
 * handlers call before they rely on a status. open() must succeed before requests are served,
 * since it loads the catalogue and keys the wallet. No method here opens a Transaction, so keeping
 * several writes together is up to the caller.
 */
#include "deposits.h"

#include "accounts.h"
#include "api_error.h"
#include "database.h"
#include "json_body.h"
#include "ledger.h"
#include "notices.h"
#include "payment_page.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <sodium.h>

namespace devserver {

namespace {

constexpr qint64 MS_PER_MINUTE = 60'000;
// The decimals after the cents that tell one intent from another.
constexpr qint64 INTENT_STEP_MICROS = 10'000;
// Intents of one method on the same base amount share 9,999 possible endings. Even with half of
// them taken, 64 draws in a row would all miss with a chance of about 1 in 2^64.
constexpr int INTENT_TRIES = 64;

// find_row reads these columns by position, 0 to 13, so both must change together. As a macro it
// joins with the WHERE text into one string literal, which Database::run needs as its cache key;
// the trailing space separates the two.
#define DEPOSIT_ROW                                                                              \
    "SELECT id, user_id, method_name, flow, status, amount_cents, crypto_micros, reference, "    \
    "tx_hash, address, country, created_ms, expires_ms, settled_ms FROM deposits "

// For requests that are well formed but cannot be granted. These are returned, not thrown, so an
// earlier write such as the expiry sweep is not undone by an exception; ApiError covers malformed
// input, wrong HTTP methods and unknown things.
QJsonObject refusal(const QString &message) {
    return QJsonObject{{"success", false}, {"message", message}};
}

// These texts are stored in the flow column and compared in SQL ('intent', 'address'), so changing
// one would orphan the rows already written.
QString flow_name(DepositMethod::Flow flow) {
    switch (flow) {
    case DepositMethod::Flow::External: return QStringLiteral("external");
    case DepositMethod::Flow::Address: return QStringLiteral("address");
    case DepositMethod::Flow::Intent: return QStringLiteral("intent");
    case DepositMethod::Flow::Hash: return QStringLiteral("hash");
    }
    return QString();
}

QString utc_text(qint64 ms) {
    // Drops the milliseconds first: 1,500 ms shows as second 1.
    return QDateTime::fromMSecsSinceEpoch(ms - ms % 1000, Qt::UTC).toString(Qt::ISODate);
}

// Coins as the replies show them and as people read them: 25, 12.5.
QString coins_text(qint64 cents) {
    // Whole amounts lose their decimals and others keep two: 2500 gives "25", 1250 gives "12.50".
    return cents % 100 == 0 ? QString::number(cents / 100)
                            : QString::number(static_cast<double>(cents) / 100.0, 'f', 2);
}

// Base64 in its URL form has no "/" or "+", so a token can stand as one path segment. 24 bytes
// become 32 characters, 32 bytes become 43.
QString random_text(int bytes) {
    QByteArray buffer(bytes, Qt::Uninitialized);
    randombytes_buf(buffer.data(), static_cast<size_t>(buffer.size()));
    return QString::fromLatin1(buffer.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256_hex(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// SQL NULL. Not a null text: the database layer binds those as "".
QVariant sql_null() { return QVariant(QMetaType(QMetaType::LongLong)); }

QVariant null_or(qint64 value, bool present) { return present ? QVariant(value) : sql_null(); }

// An empty hash has to reach SQL as NULL, because settle uses COALESCE to keep the stored one; an
// empty text would overwrite it.
QVariant text_or_null(const QString &text) { return text.isEmpty() ? sql_null() : QVariant(text); }

QString range_refusal(const DepositMethod &method) {
    return QStringLiteral("Amount must be between %1 and %2 coins")
        .arg(coins_text(method.minimum_cents), coins_text(method.maximum_cents));
}

HttpResponseData html(int status, const PaymentPage &page) {
    HttpResponseData response;
    response.status = status;
    response.content_type = "text/html; charset=utf-8";
    response.body = page.render();
    return response;
}

}  // namespace

// One deposit in memory, in the columns of DEPOSIT_ROW. Plain sentinels stand for NULL, and
// find_row and insert translate them in each direction. It is a copy: settle changes the table,
// not the Row it was given.
struct Deposits::Row {
    qint64 id = 0;
    qint64 user_id = 0;
    QString method_name;
    QString flow;
    // "pending" on insert; later "completed", "failed", "below_minimum" or "under_review".
    QString status;
    // While pending, what the player asked for; once completed, what was credited. An address
    // arrival starts at 0 because nobody asked for an amount.
    qint64 amount_cents = 0;
    qint64 micros = -1;  // -1: no crypto amount
    QString reference;
    QString tx_hash;
    QString address;
    QString country;
    qint64 created_ms = 0;
    qint64 expires_ms = 0;  // 0: waits until settled
    qint64 settled_ms = 0;
};

// The built-in catalogue stands until open() replaces it with the one from the configured file.
Deposits::Deposits(Database &db, Ledger &ledger, Accounts &accounts, Notices &notices,
                   const ServiceSettings &settings, Clock clock)
    : db_(db), ledger_(ledger), accounts_(accounts), notices_(notices), settings_(settings),
      clock_(std::move(clock)), catalogue_(DepositMethods::defaults()) {}

// Reads the methods file before it touches the database, so an unfit file leaves no secret behind.
// The catalogue is assigned only after the whole file has passed.
bool Deposits::open(QString *error) {
    if (!settings_.deposit_methods_file.isEmpty()) {
        QFile file(settings_.deposit_methods_file);
        // The size is tested before readAll brings the file into memory; exactly 1,048,576 bytes
        // still pass.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
            *error = QStringLiteral("cannot read the deposit methods file");
            return false;
        }
        QString why;
        std::optional<DepositMethods> read = DepositMethods::from_json(file.readAll(), &why);
        if (!read) {
            *error = QStringLiteral("deposit methods file: ") + why;
            return false;
        }
        catalogue_ = std::move(*read);
    }
    // A configured secret wins and is not copied into meta, so taking it out of the settings falls
    // back to the drawn one.
    QString secret = settings_.crypto_secret;
    if (secret.isEmpty()) {
        // Drawn once per database, so a player's address stays the same
        // across restarts without anyone having to set a secret.
        secret = db_.scalar("SELECT value FROM meta WHERE key = 'crypto_secret'").toString();
        if (secret.isEmpty()) {
            secret = random_text(32);
            db_.run("INSERT INTO meta (key, value) VALUES ('crypto_secret', ?)", {secret});
        }
    }
    // The secret goes in as text: a drawn one is passed as its 43 base64 characters, not decoded
    // back to 32 bytes.
    wallet_ = CryptoWallet(secret.toUtf8());
    return true;
}

// Routes on the second and third path part; the first is not looked at here. `user` is a function
// so that the sign-in check runs only once path and HTTP method fit: an unknown path gets 404 and
// a wrong method 405 before it.
QJsonObject Deposits::dispatch(const HttpRequestData &request, const QStringList &parts,
                               const std::function<AuthenticatedUser()> &user) {
    auto require = [&](const char *method) {
        if (request.method != method)
            throw ApiError{405, QStringLiteral("Method not allowed")};
    };
    const qsizetype n = parts.size();
    // value() gives an empty string past the end, so short paths need no test of their own.
    const QString second = parts.value(1);
    const QString third = parts.value(2);
    // The token is checked before the body is read: a stranger learns
    // nothing from the way a request of theirs is refused.
    if (n == 2 && second == QLatin1String("methods")) {
        require("GET");
        return methods(user().id, request.query);
    }
    if (n == 2 && second == QLatin1String("list")) {
        require("GET");
        return list(user().id);
    }
    if (n == 2 && second == QLatin1String("transfer")) {
        require("POST");
        // The id is taken in a statement of its own because C++ leaves the order of argument
        // evaluation open: written inside the call, the body could be parsed before the token is
        // checked. The other POST branches do the same.
        const qint64 id = user().id;
        return transfer(id, JsonBody::parse(request.body));
    }
    if (n == 2 && second == QLatin1String("request")) {
        require("POST");
        const qint64 id = user().id;
        return request_external(id, JsonBody::parse(request.body));
    }
    if (n == 2 && second == QLatin1String("verify")) {
        require("POST");
        const qint64 id = user().id;
        return verify(id, JsonBody::parse(request.body));
    }
    if (n == 2 && second == QLatin1String("crypto")) {
        require("POST");
        const qint64 id = user().id;
        return submit_hash(id, JsonBody::parse(request.body));
    }
    if (n == 3 && second == QLatin1String("crypto") && third == QLatin1String("address")) {
        require("GET");
        return crypto_address(user().id, request.query);
    }
    if (n == 3 && second == QLatin1String("crypto") && third == QLatin1String("check")) {
        require("POST");
        const qint64 id = user().id;
        // crypto_check uses no member of the body, yet it passes through the same parse as the
        // other POST bodies.
        JsonBody::parse(request.body);
        return crypto_check(id);
    }
    if (n == 3 && second == QLatin1String("crypto") && third == QLatin1String("intent")) {
        require("POST");
        const qint64 id = user().id;
        return crypto_intent(id, JsonBody::parse(request.body));
    }
    throw ApiError{404, QStringLiteral("Not found")};
}

// A country named in the request wins over the one stored with the account. The result is "" when
// neither tells, which leaves the methods offered everywhere.
QString Deposits::decide_country(qint64 user_id, const std::optional<QString> &asked) {
    if (asked && !asked->isEmpty())
        return *asked;
    QSqlQuery &query = db_.run("SELECT country, country_code FROM users WHERE id = ?", {user_id});
    QString country;
    if (query.next())
        country = DepositMethods::country_of_account(query.value(0).toString(), query.value(1).toString());
    // run() hands out the cached statement itself, so it is released as soon as the values are
    // copied and no read stays open on it.
    query.finish();
    return country;
}

// Null both for an unknown name and for a method not offered in the country, so callers cannot
// tell the two apart and refuse them alike. The pointer leads into catalogue_.
const DepositMethod *Deposits::offered(const QString &name, const QString &country) const {
    const DepositMethod *method = catalogue_.find(name);
    return method && method->offered_in(country) ? method : nullptr;
}

// auto_confirm is true for the two flows where crypto_arrive can credit without a prior submission
// by the player: a personal address, or an intent's exact amount.
QJsonObject Deposits::method_json(const DepositMethod &method) const {
    QJsonObject json{
        {"name", method.name},
        {"display_name", method.display_name},
        {"method_type", method.method_type},
        {"minimum_deposit", coins(method.minimum_cents)},
        {"maximum_deposit", coins(method.maximum_cents)},
        {"personal_address", method.flow == DepositMethod::Flow::Address},
        {"auto_confirm", method.flow == DepositMethod::Flow::Intent || method.flow == DepositMethod::Flow::Address},
    };
    if (!method.is_crypto())
        return json;
    json.insert("currency", method.currency);
    json.insert("network", method.network);
    json.insert("exchange_rate", coins(method.rate_cents));
    json.insert("minimum_crypto", CryptoWallet::micros_number(method.minimum_micros));
    json.insert("test_network", true);
    // A personal address depends on the player and comes from crypto_address; the other crypto
    // flows share one wallet per method, which can be shown here.
    if (method.flow != DepositMethod::Flow::Address)
        json.insert("wallet_address", wallet_.shared_address(method.name));
    if (method.flow == DepositMethod::Flow::Intent)
        json.insert("expires_in_minutes", method.intent_minutes);
    if (!method.instructions.isEmpty())
        json.insert("instructions", method.instructions);
    return json;
}

// Shows amount_cents whatever the status, so a pending or failed deposit lists the amount asked
// for.
QJsonObject Deposits::record_json(const Row &row) const {
    QJsonObject json{
        {"id", row.id},
        {"reference_id", row.reference},
        {"method_name", row.method_name},
        {"amount", coins(row.amount_cents)},
        {"status", row.status},
        {"created_at", utc_text(row.created_ms)},
    };
    // Payment pages have no crypto amount and skip this. The currency is left out when the method
    // is no longer in the catalogue.
    if (row.micros >= 0) {
        json.insert("crypto_amount", CryptoWallet::micros_number(row.micros));
        if (const DepositMethod *method = catalogue_.find(row.method_name))
            json.insert("currency", method->currency);
    }
    return json;
}

// `sql` must begin with DEPOSIT_ROW and take one parameter. Only the first row is read, so the
// condition should single one out.
std::optional<Deposits::Row> Deposits::find_row(const char *sql, const QVariant &key) {
    QSqlQuery &query = db_.run(sql, {key});
    if (!query.next())
        return std::nullopt;
    Row row;
    row.id = query.value(0).toLongLong();
    row.user_id = query.value(1).toLongLong();
    row.method_name = query.value(2).toString();
    row.flow = query.value(3).toString();
    row.status = query.value(4).toString();
    row.amount_cents = query.value(5).toLongLong();
    // toLongLong turns NULL into 0, which would read as a crypto amount of zero; the null test
    // keeps the two apart.
    row.micros = query.value(6).isNull() ? -1 : query.value(6).toLongLong();
    row.reference = query.value(7).toString();
    row.tx_hash = query.value(8).toString();
    row.address = query.value(9).toString();
    row.country = query.value(10).toString();
    row.created_ms = query.value(11).toLongLong();
    row.expires_ms = query.value(12).isNull() ? 0 : query.value(12).toLongLong();
    row.settled_ms = query.value(13).isNull() ? 0 : query.value(13).toLongLong();
    query.finish();
    return row;
}

// Payment pages and intents that waited too long end as "failed"; done
// lazily, by whichever request looks at deposits next.
void Deposits::expire_waiting() {
    // A deposit whose deadline equals the present moment is already over. Hash submissions have no
    // expires_ms and are passed over. settled_ms takes the time of this sweep, not the deadline,
    // and payment_page later uses it to tell expired from cancelled.
    db_.run("UPDATE deposits SET status = 'failed', settled_ms = ? WHERE status = 'pending' AND "
            "expires_ms IS NOT NULL AND expires_ms <= ?",
            {clock_(), clock_()});
}

// An empty object means the player may go on. Counts open payment pages and intents, but not hash
// submissions, which have no deadline. Call expire_waiting first, or overdue rows still take up
// places.
QJsonObject Deposits::check_waiting_limit(qint64 user_id) {
    const qint64 waiting = db_.scalar("SELECT COUNT(*) FROM deposits WHERE user_id = ? AND "
                                      "status = 'pending' AND expires_ms IS NOT NULL",
                                      {user_id})
                               .toLongLong();
    if (waiting >= MAX_WAITING)
        return refusal(QStringLiteral("Too many payments are waiting. Finish or cancel one first."));
    return {};
}

QString Deposits::unique_reference(const char *prefix) {
    // 32 symbols without I, O, 0 and 1, which are easily misread. Twelve of them make 32^12, or
    // 2^60, references per prefix, so the loop rarely runs twice.
    static const char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        QString reference = QLatin1String(prefix);
        for (int i = 0; i < 12; ++i)
            reference += QLatin1Char(ALPHABET[randombytes_uniform(sizeof ALPHABET - 1)]);
        if (!db_.scalar("SELECT id FROM deposits WHERE reference = ?", {reference}).isValid())
            return reference;
    }
}

// Writes a new row and returns its id, without storing it in `row`. page_token_hash and settled_ms
// are not set here. The sentinels -1 and 0 go in as NULL, and that NULL in expires_ms is what
// exempts a row from expiry.
qint64 Deposits::insert(const Row &row) {
    QSqlQuery &query = db_.run(
        "INSERT INTO deposits (user_id, method_name, flow, status, amount_cents, crypto_micros, "
        "reference, tx_hash, address, country, created_ms, expires_ms) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {row.user_id, row.method_name, row.flow, row.status, row.amount_cents,
         null_or(row.micros, row.micros >= 0), row.reference,
         text_or_null(row.tx_hash),
         row.address, row.country, row.created_ms, null_or(row.expires_ms, row.expires_ms > 0)});
    return db_.last_insert_id(query);
}

// Moves a pending deposit to its final status and, for "completed", credits the player and sends
// the notices. Returns false, with nothing changed, when the row is no longer pending. A negative
// `micros` or an empty `tx` keeps the stored value.
bool Deposits::settle(const Row &row, const QString &status, qint64 credit_cents, qint64 micros,
                      const QString &tx) {
    // Only a completed deposit takes credit_cents as its amount. A 25-coin page that is cancelled
    // keeps 2500 in its row, and the credit argument is ignored.
    const bool credited = status == QLatin1String("completed");
    // The guard on the old status is what makes a second Pay, a replayed
    // arrival or a race between two paths a no-op.
    QSqlQuery &update = db_.run(
        "UPDATE deposits SET status = ?, amount_cents = ?, crypto_micros = COALESCE(?, crypto_micros), "
        "tx_hash = COALESCE(?, tx_hash), settled_ms = ? WHERE id = ? AND status = 'pending'",
        {status, credited ? credit_cents : row.amount_cents, null_or(micros, micros >= 0),
         text_or_null(tx), clock_(), row.id});
    // Zero rows means another call settled it first; returning before the ledger move is what
    // keeps the coins from being credited twice.
    if (update.numRowsAffected() != 1)
        return false;
    if (!credited)
        return true;
    // Throws instead of returning false so that an enclosing Transaction also undoes the status
    // change; otherwise the deposit would stand as completed with no coins moved.
    if (!ledger_.move(Pocket::external(), Pocket::played(row.user_id), credit_cents,
                      QStringLiteral("deposit"), 0, QStringLiteral("Deposit ") + row.reference))
        throw ServiceFault("deposit credit refused by the ledger");
    notices_.add(row.user_id, QStringLiteral("Deposit received"),
                 QStringLiteral("+%1 coins are on your playable balance.").arg(coins_text(credit_cents)),
                 QJsonObject{{"type", "deposit"},
                             {"reference_id", row.reference},
                             {"amount", coins(credit_cents)}});
    // Asked on each credited deposit, not just the first; the result decides. A non-zero value is
    // the referrer's id and brings a notice to both sides, zero brings none.
    if (const qint64 referrer = accounts_.grant_referral_bonus(row.user_id)) {
        notices_.add(row.user_id, QStringLiteral("Referral bonus"),
                     QStringLiteral("Your first deposit brought your %1-coin referral bonus.")
                         .arg(coins_text(Accounts::REFERRAL_BONUS_CENTS)),
                     QJsonObject{{"type", "referral_bonus"}, {"amount", coins(Accounts::REFERRAL_BONUS_CENTS)}});
        notices_.add(referrer, QStringLiteral("Referral"),
                     QStringLiteral("A friend you invited made a first deposit: the referral counts for you."),
                     QJsonObject{{"type", "referral"}, {"referral_count", accounts_.referral_count(referrer)}});
    }
    return true;
}

QJsonObject Deposits::methods(qint64 user_id, const QByteArray &query) {
    const std::optional<QString> asked = query_text(query, QStringLiteral("country"));
    // No country and an empty one both become "", which lets decide_country look at the account;
    // "ht" becomes "HT" and "hti" ends in a 400.
    const std::optional<QString> country = DepositMethods::normalise_country(asked.value_or(QString()));
    if (!country)
        throw ApiError{400, QStringLiteral("country must be a two-letter code")};
    const QString decided = decide_country(user_id, country);
    QJsonArray list;
    for (const DepositMethod &method : catalogue_.offered_in(decided))
        list.append(method_json(method));
    return QJsonObject{{"success", true}, {"country", decided}, {"methods", list}};
}

// Moves coins between two pockets of the same player; no deposit row is written.
QJsonObject Deposits::transfer(qint64 user_id, const JsonBody &body) {
    const qint64 cents = body.cents(QStringLiteral("amount"));
    if (cents <= 0)
        return refusal(QStringLiteral("Amount must be greater than 0"));
    // The ledger's refusal serves as the balance check, so there is no separate read that could be
    // out of date by the time of the move. The balance is read afterwards, for the message alone.
    if (!ledger_.move(Pocket::real(user_id), Pocket::played(user_id), cents, QStringLiteral("transfer"),
                      0, QStringLiteral("Transfer to the playable balance"))) {
        return refusal(QStringLiteral("Insufficient withdraw balance. Available: %1 coins")
                           .arg(coins_text(ledger_.balance(Pocket::real(user_id)))));
    }
    return QJsonObject{{"success", true},
                       {"message", QStringLiteral("Transfer successful")},
                       {"amount", coins(cents)},
                       {"new_real_balance", coins(ledger_.balance(Pocket::real(user_id)))},
                       {"new_played_balance", coins(ledger_.balance(Pocket::played(user_id)))}};
}

// Opens a payment page for a method that is not crypto. The method and range checks come before
// the first write. With the built-in bank card, 3 coins are 300 cents, under its minimum of 500,
// and are refused.
QJsonObject Deposits::request_external(qint64 user_id, const JsonBody &body) {
    const QString name = body.text(QStringLiteral("method_name"), 64);
    const qint64 cents = body.cents(QStringLiteral("amount"));
    const std::optional<QString> asked =
        DepositMethods::normalise_country(body.optional_text(QStringLiteral("country"), 8).value_or(QString()));
    if (!asked)
        throw ApiError{400, QStringLiteral("country must be a two-letter code")};
    const QString country = decide_country(user_id, asked);
    const DepositMethod *method = offered(name, country);
    if (!method)
        return refusal(QStringLiteral("This deposit method is not available"));
    if (method->is_crypto())
        return refusal(QStringLiteral("This method is paid in crypto currency"));
    if (cents <= 0)
        return refusal(QStringLiteral("Amount must be greater than 0"));
    if (cents < method->minimum_cents || cents > method->maximum_cents)
        return refusal(range_refusal(*method));
    // Has to precede the limit check, so that the player's own overdue payments do not block a new
    // one.
    expire_waiting();
    if (const QJsonObject limited = check_waiting_limit(user_id); !limited.isEmpty())
        return limited;

    // 24 random bytes, 32 characters in the URL. Whoever holds it can open and settle the page,
    // since payment_page asks for no sign-in.
    const QString page_token = random_text(24);
    Row row;
    row.user_id = user_id;
    row.method_name = method->name;
    row.flow = flow_name(method->flow);
    row.status = QStringLiteral("pending");
    row.amount_cents = cents;
    row.reference = unique_reference("DEP-");
    row.country = country;
    row.created_ms = clock_();
    // Counted from the stored created_ms, not from a second reading of the clock, so the two
    // always lie exactly PAGE_MINUTES apart.
    row.expires_ms = row.created_ms + PAGE_MINUTES * MS_PER_MINUTE;
    const qint64 id = insert(row);
    // Only the hash of the page's secret is kept, like a sign-in token.
    db_.run("UPDATE deposits SET page_token_hash = ? WHERE id = ?", {sha256_hex(page_token), id});
    // The link cannot be shown again later: the table holds only the hash, from which the token
    // cannot be derived.
    return QJsonObject{{"success", true},
                       {"message", QStringLiteral("Deposit request created")},
                       {"reference_id", row.reference},
                       {"payment_url", public_url_ + QStringLiteral("/pay/") + page_token},
                       {"amount", coins(cents)},
                       {"status", row.status}};
}

// Newest first, at most LIST_LIMIT deposits.
QJsonObject Deposits::list(qint64 user_id) {
    expire_waiting();
    QSqlQuery &query = db_.run(DEPOSIT_ROW "WHERE user_id = ? ORDER BY id DESC LIMIT ?", {user_id, LIST_LIMIT});
    std::vector<qint64> ids;
    while (query.next())
        ids.push_back(query.value(0).toLongLong());
    // The ids are collected and this statement is closed before find_row runs its own for each of
    // them, so the two reads do not overlap.
    query.finish();
    QJsonArray deposits;
    for (const qint64 id : ids)
        if (const std::optional<Row> row = find_row(DEPOSIT_ROW "WHERE id = ?", id))
            deposits.append(record_json(*row));
    return QJsonObject{{"success", true}, {"deposits", deposits}};
}

// Unlike a payment page or an intent, this creates no deposit: a row appears only when something
// arrives at the address.
QJsonObject Deposits::crypto_address(qint64 user_id, const QByteArray &query) {
    const std::optional<QString> name = query_text(query, QStringLiteral("method"));
    if (!name || name->isEmpty())
        throw ApiError{400, QStringLiteral("Missing query parameter \"method\"")};
    const std::optional<QString> asked =
        DepositMethods::normalise_country(query_text(query, QStringLiteral("country")).value_or(QString()));
    if (!asked)
        throw ApiError{400, QStringLiteral("country must be a two-letter code")};
    const DepositMethod *method = offered(*name, decide_country(user_id, asked));
    // Checked before the address is derived and stored, so crypto_addresses gains entries only for
    // methods with Flow::Address.
    if (!method || method->flow != DepositMethod::Flow::Address)
        return refusal(QStringLiteral("This method has no personal deposit address"));
    // Depends on the player, the method and the wallet's secret. A repeated request therefore
    // offers the same address again, and INSERT OR IGNORE lets that pass instead of failing.
    const QString address = wallet_.personal_address(user_id, method->name);
    // Kept, so that an arrival finds its player even after the secret changed.
    db_.run("INSERT OR IGNORE INTO crypto_addresses (address, user_id, method_name, created_ms) "
            "VALUES (?, ?, ?, ?)",
            {address, user_id, method->name, clock_()});
    return QJsonObject{{"success", true},
                       {"address", address},
                       {"method_name", method->name},
                       {"currency", method->currency},
                       {"network", method->network},
                       {"exchange_rate", coins(method->rate_cents)},
                       {"minimum_crypto", CryptoWallet::micros_number(method->minimum_micros)},
                       {"test_network", true}};
}

// Contacts no chain: it lists the arrivals that crypto_arrive has already recorded at the player's
// personal addresses. No expiry sweep is needed, because those rows carry no deadline.
QJsonObject Deposits::crypto_check(qint64 user_id) {
    QSqlQuery &query = db_.run("SELECT id FROM deposits WHERE user_id = ? AND flow = 'address' "
                               "ORDER BY id DESC LIMIT ?",
                               {user_id, LIST_LIMIT});
    std::vector<qint64> ids;
    while (query.next())
        ids.push_back(query.value(0).toLongLong());
    query.finish();
    QJsonArray deposits;
    for (const qint64 id : ids)
        if (const std::optional<Row> row = find_row(DEPOSIT_ROW "WHERE id = ?", id))
            deposits.append(record_json(*row));
    return QJsonObject{{"success", true}, {"deposits", deposits}};
}

// Quotes an exact crypto amount for a number of coins and reserves it while the intent is pending.
// crypto_arrive later recognises the payment by that amount alone, so it must be unique among the
// method's pending intents.
QJsonObject Deposits::crypto_intent(qint64 user_id, const JsonBody &body) {
    const QString name = body.text(QStringLiteral("method_name"), 64);
    const qint64 cents = body.cents(QStringLiteral("amount"));
    const std::optional<QString> asked =
        DepositMethods::normalise_country(body.optional_text(QStringLiteral("country"), 8).value_or(QString()));
    if (!asked)
        throw ApiError{400, QStringLiteral("country must be a two-letter code")};
    const QString country = decide_country(user_id, asked);
    const DepositMethod *method = offered(name, country);
    if (!method || method->flow != DepositMethod::Flow::Intent)
        return refusal(QStringLiteral("This method takes no payment intents"));
    if (cents <= 0)
        return refusal(QStringLiteral("Amount must be greater than 0"));
    if (cents < method->minimum_cents || cents > method->maximum_cents)
        return refusal(range_refusal(*method));
    expire_waiting();
    if (const QJsonObject limited = check_waiting_limit(user_id); !limited.isEmpty())
        return limited;

    // The price in the currency, rounded up to the cent of the currency,
    // then a few millionths that no other waiting intent of this wallet
    // uses: the exact amount received tells whose payment it is.
    const __int128 exact = static_cast<__int128>(cents) * 1'000'000;
    // Adding rate - 1 makes the division round up. At 10,000 hundredths per unit, 12,345 cents
    // (123.45 coins) give 12,345,000,000 / 10,000 = 1,234,500 millionths. The 128-bit product
    // cannot overflow, whatever limits the methods file sets.
    qint64 base = static_cast<qint64>((exact + method->rate_cents - 1) / method->rate_cents);
    // Rounds up to a multiple of 10,000 millionths, so 1,234,500 becomes 1,240,000 and the last
    // four digits are free to identify the intent.
    base = (base + INTENT_STEP_MICROS - 1) / INTENT_STEP_MICROS * INTENT_STEP_MICROS;
    qint64 pay = 0;
    for (int attempt = 0; attempt < INTENT_TRIES && pay == 0; ++attempt) {
        // Adds 1 to 9,999, here 1,240,001 to 1,249,999. The ending is never zero and never reaches
        // the next step, so intents with different base amounts cannot collide.
        const qint64 candidate = base + 1 + randombytes_uniform(INTENT_STEP_MICROS - 1);
        // Only pending intents hold their amount; settled and expired ones give it back for reuse,
        // which is why expire_waiting ran before.
        if (!db_.scalar("SELECT id FROM deposits WHERE method_name = ? AND flow = 'intent' AND "
                        "status = 'pending' AND crypto_micros = ?",
                        {method->name, candidate})
                 .isValid())
            pay = candidate;
    }
    // Zero still means that no draw was free, as a real candidate is at least 1.
    if (pay == 0)
        return refusal(QStringLiteral("Too many payments are waiting for this amount. Try another amount."));

    Row row;
    row.user_id = user_id;
    row.method_name = method->name;
    row.flow = flow_name(method->flow);
    row.status = QStringLiteral("pending");
    // The coins promised for the exact amount. crypto_arrive credits this figure instead of
    // converting back, so the rounding and the added ending do not change what the player gets.
    row.amount_cents = cents;
    row.micros = pay;
    row.reference = unique_reference("INT-");
    // Stored with the row because crypto_arrive searches by address and amount together.
    row.address = wallet_.shared_address(method->name);
    row.country = country;
    row.created_ms = clock_();
    // Fixed at creation: 30 minutes add 1,800,000 ms, and a later change of the method's setting
    // does not move it.
    row.expires_ms = row.created_ms + method->intent_minutes * MS_PER_MINUTE;
    insert(row);
    return QJsonObject{{"success", true},
                       {"message", QStringLiteral("Send exactly the amount shown")},
                       {"reference_id", row.reference},
                       {"pay_amount", CryptoWallet::micros_text(pay)},
                       {"wallet_address", row.address},
                       {"currency", method->currency},
                       {"network", method->network},
                       {"coins", coins(cents)},
                       {"expires_in_minutes", method->intent_minutes},
                       {"test_network", true}};
}

// Reports the state of a deposit and credits nothing, despite its name.
QJsonObject Deposits::verify(qint64 user_id, const JsonBody &body) {
    const QString reference = body.text(QStringLiteral("reference_id"), 64).trimmed();
    // Runs before the row is read, so an overdue payment is reported as failed and not as still
    // pending.
    expire_waiting();
    const std::optional<Row> row = find_row(DEPOSIT_ROW "WHERE reference = ?", reference);
    // Someone else's reference is as unknown as one that does not exist.
    if (!row || row->user_id != user_id)
        throw ApiError{404, QStringLiteral("Deposit not found")};
    // Until it is completed a deposit reports 0 here, while list() shows the amount asked for.
    const bool completed = row->status == QLatin1String("completed");
    return QJsonObject{{"success", true},
                       {"reference_id", row->reference},
                       {"status", row->status},
                       {"amount", completed ? coins(row->amount_cents) : 0.0}};
}

// Records the player's claim to have paid into the shared wallet. Nothing is credited yet: the row
// waits until crypto_arrive reports the same hash.
QJsonObject Deposits::submit_hash(qint64 user_id, const JsonBody &body) {
    const QString name = body.text(QStringLiteral("method_name"), 64);
    const qint64 cents = body.cents(QStringLiteral("amount"));
    const QString raw_hash = body.text(QStringLiteral("tx_hash"), 512);
    const std::optional<QString> asked =
        DepositMethods::normalise_country(body.optional_text(QStringLiteral("country"), 8).value_or(QString()));
    if (!asked)
        throw ApiError{400, QStringLiteral("country must be a two-letter code")};
    const QString country = decide_country(user_id, asked);
    const DepositMethod *method = offered(name, country);
    if (!method || method->flow != DepositMethod::Flow::Hash)
        return refusal(QStringLiteral("This method takes no transaction hashes"));
    if (cents <= 0)
        return refusal(QStringLiteral("Amount must be greater than 0"));
    if (cents < method->minimum_cents || cents > method->maximum_cents)
        return refusal(range_refusal(*method));
    // Normalised before the duplicate check and before storing, so that submission and arrival
    // compare the same form. An empty result means the text is no transaction hash.
    const QString hash = CryptoWallet::normalise_hash(raw_hash);
    if (hash.isEmpty())
        return refusal(QStringLiteral("This is not a transaction hash"));
    // Looks across all players and statuses: a hash stays taken by its first deposit, even after
    // that one is settled.
    if (db_.scalar("SELECT id FROM deposits WHERE tx_hash = ?", {hash}).isValid())
        return refusal(QStringLiteral("This transaction hash has already been submitted"));

    Row row;
    row.user_id = user_id;
    row.method_name = method->name;
    row.flow = flow_name(method->flow);
    row.status = QStringLiteral("pending");
    row.amount_cents = cents;
    // What the claimed coins would cost, with the fraction cut off: 12,345 cents at a rate of
    // 10,000 make 1,234,500 millionths. It is for display until the arrival, whose real amount
    // replaces it.
    row.micros = static_cast<qint64>(static_cast<__int128>(cents) * 1'000'000 / method->rate_cents);
    row.reference = unique_reference("TXH-");
    row.tx_hash = hash;
    row.address = wallet_.shared_address(method->name);
    row.country = country;
    // expires_ms is left at 0 and stored as NULL, so a submission neither times out nor counts
    // towards the waiting limit.
    row.created_ms = clock_();
    insert(row);
    return QJsonObject{{"success", true},
                       {"message", QStringLiteral("Crypto deposit submitted: it is credited once the "
                                                  "transaction is confirmed")},
                       {"reference_id", row.reference},
                       {"status", row.status}};
}

// Takes the status as an argument because `row` is the copy from before the change and still shows
// the old one. The credit is reported only for "completed"; other outcomes answer 0.
QJsonObject Deposits::arrival_reply(const Row &row, const QString &status, qint64 credit_cents) {
    return QJsonObject{{"success", true},
                       {"reference_id", row.reference},
                       {"status", status},
                       {"amount", coins(status == QLatin1String("completed") ? credit_cents : 0)},
                       {"message", status == QLatin1String("completed")
                                       ? QStringLiteral("Credited %1 coins").arg(coins_text(credit_cents))
                                   : status == QLatin1String("below_minimum")
                                       ? QStringLiteral("Below the minimum: recorded for review")
                                       : QStringLiteral("Recorded for review")}};
}

// Finds out whose payment an arrival is. It looks first for a deposit that already has the hash,
// then for a personal address, then for an intent by its reference or by wallet and exact amount;
// the first match decides. `to` may thus be an address or a reference. If nothing fits, the
// payment is refused and not recorded.
QJsonObject Deposits::crypto_arrive(const QString &to, const QString &amount, const QString &tx) {
    const std::optional<qint64> micros = CryptoWallet::parse_micros(amount.trimmed());
    if (!micros || *micros <= 0)
        return refusal(QStringLiteral("The amount must be a positive decimal with at most six decimals"));
    // Without a hash a random one is made up, so the arrival counts as new. A given hash is
    // brought to the stored form, because the lookup below compares exact text.
    QString hash = tx.trimmed().isEmpty() ? CryptoWallet::random_hash() : CryptoWallet::normalise_hash(tx);
    if (hash.isEmpty())
        return refusal(QStringLiteral("This is not a transaction hash"));
    // An intent past its deadline must be "failed" before the lookups below, or a late payment
    // would be credited as if it were on time.
    expire_waiting();
    const QString target = to.trimmed();

    // What the payment pays for decides what it is worth: at or above the
    // method's minimum it is credited at the method's rate, below it it
    // is kept uncredited for review.
    auto judge = [&](const DepositMethod &method, qint64 *credit) {
        *credit = CryptoWallet::credit_cents(*micros, method.rate_cents);
        // With the built-in rate and minimum, 2,500,000 millionths are worth 25,000 cents and
        // complete, while 999,999 fall below the minimum. When the minimum is 0 the first test
        // lets everything through, so the second keeps a credit of zero from counting as
        // completed.
        return *micros >= method.minimum_micros && *credit > 0 ? QStringLiteral("completed")
                                                               : QStringLiteral("below_minimum");
    };

    if (const std::optional<Row> seen = find_row(DEPOSIT_ROW "WHERE tx_hash = ?", hash)) {
        // A hash seen before counts only as the confirmation of the
        // submission that named it, paid into that submission's wallet.
        const bool confirms = seen->flow == QLatin1String("hash") && seen->status == QLatin1String("pending") &&
                              (target == seen->address || target == seen->reference);
        const DepositMethod *method = catalogue_.find(seen->method_name);
        if (!confirms || !method)
            return refusal(QStringLiteral("This transaction has already been recorded"));
        // The credit follows what arrived, not what the player claimed in submit_hash: a claim of
        // 500 coins backed by 2 units at 100 coins each brings 200.
        qint64 credit = 0;
        const QString status = judge(*method, &credit);
        // No hash is passed on, as the row was found by it and already holds it.
        if (!settle(*seen, status, credit, *micros, QString()))
            return refusal(QStringLiteral("This transaction has already been recorded"));
        return arrival_reply(*seen, status, credit);
    }

    QSqlQuery &owner = db_.run("SELECT user_id, method_name FROM crypto_addresses WHERE address = ?", {target});
    if (owner.next()) {
        const qint64 user_id = owner.value(0).toLongLong();
        const QString method_name = owner.value(1).toString();
        // Comes after both values are copied, since finish() discards the current row.
        owner.finish();
        const DepositMethod *method = catalogue_.find(method_name);
        if (!method)
            return refusal(QStringLiteral("The method of this address is no longer offered"));
        qint64 credit = 0;
        const QString status = judge(*method, &credit);
        Row row;
        row.user_id = user_id;
        row.method_name = method->name;
        row.flow = flow_name(DepositMethod::Flow::Address);
        // Even a payment that can be judged at once goes in as pending, because settle acts on
        // pending rows only. This keeps crediting, notices and the referral bonus in one place.
        row.status = QStringLiteral("pending");
        // Stays 0 when the arrival is below the minimum; settle writes the real credit otherwise.
        row.amount_cents = 0;
        row.micros = *micros;
        row.reference = unique_reference("ARR-");
        row.tx_hash = hash;
        row.address = target;
        row.created_ms = clock_();
        // settle updates by id, so the new id has to be put into the row first.
        row.id = insert(row);
        // The result needs no check: the row was inserted as pending just above.
        settle(row, status, credit, *micros, QString());
        return arrival_reply(row, status, credit);
    }
    owner.finish();

    // A reference finds its intent in any status, so a finished or expired one gets its own answer
    // below. Without a reference only a pending intent can match, so a late payment has to name
    // its reference to be recognised.
    std::optional<Row> intent = find_row(DEPOSIT_ROW "WHERE reference = ? AND flow = 'intent'", target);
    if (!intent) {
        // Paid into a shared wallet: an intent is found by its exact amount.
        QSqlQuery &match = db_.run("SELECT reference FROM deposits WHERE address = ? AND flow = 'intent' "
                                   "AND status = 'pending' AND crypto_micros = ? ORDER BY id LIMIT 1",
                                   {target, *micros});
        // Only the reference is fetched here; the full row is loaded through find_row once this
        // statement is closed.
        const QString reference = match.next() ? match.value(0).toString() : QString();
        match.finish();
        if (!reference.isEmpty())
            intent = find_row(DEPOSIT_ROW "WHERE reference = ?", reference);
    }
    if (intent) {
        const DepositMethod *method = catalogue_.find(intent->method_name);
        if (intent->status == QLatin1String("completed") || !method)
            return refusal(QStringLiteral("This payment has already been credited"));
        if (intent->status == QLatin1String("under_review"))
            return refusal(QStringLiteral("A late payment for this reference is already waiting for review"));
        if (intent->status != QLatin1String("pending")) {
            // Paid after it expired: the money is on record, a person decides.
            db_.run("UPDATE deposits SET status = 'under_review', crypto_micros = ?, tx_hash = ? "
                    "WHERE id = ? AND status = 'failed'",
                    {*micros, hash, intent->id});
            return arrival_reply(*intent, QStringLiteral("under_review"), 0);
        }
        // The exact amount earns the coins quoted at creation, even if the rate has changed since:
        // 123.45 coins quoted at 1,240,001 millionths credit 12,345 cents. A different amount,
        // possible when the reference was named, is judged at the method's present rate.
        qint64 credit = intent->amount_cents;
        QString status = QStringLiteral("completed");
        if (*micros != intent->micros)
            status = judge(*method, &credit);
        // An intent has no hash until it is paid, so it is stored here, where a repeat of the same
        // hash will find it.
        settle(*intent, status, credit, *micros, hash);
        return arrival_reply(*intent, status, credit);
    }
    return refusal(QStringLiteral("No address, wallet or reference waits for this payment"));
}

// Tells which paths belong to serve() instead of dispatch(). Ask it first: serve() treats any path
// outside /pay/ as a simulated arrival.
bool Deposits::serves(const QString &path) {
    return path.startsWith(QLatin1String("/pay/")) || path == QLatin1String("/dev/crypto-arrive");
}

HttpResponseData Deposits::serve(const HttpRequestData &request) {
    if (request.path.startsWith(QLatin1String("/pay/")))
        return payment_page(request);
    // The simulated chain mints money: only when asked for at start, and
    // the command line allows that on loopback addresses only.
    if (!settings_.simulate_crypto)
        throw ApiError{404, QStringLiteral("Not found")};
    // Tested after the simulation switch, so with simulation off a GET also gets 404, as for an
    // unknown path.
    if (request.method != "POST")
        throw ApiError{405, QStringLiteral("Method not allowed")};
    const JsonBody body = JsonBody::parse(request.body);
    const QJsonObject reply = crypto_arrive(body.text(QStringLiteral("to"), 256),
                                            body.text(QStringLiteral("amount"), 32),
                                            body.optional_text(QStringLiteral("tx"), 512).value_or(QString()));
    HttpResponseData response;
    // A refusal keeps its JSON body and message, but goes out as 409 where a recorded arrival
    // gives 200.
    response.status = reply.value("success").toBool() ? 200 : 409;
    response.body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    return response;
}

// Shows a payment page and carries out its two buttons. The token in the path is the only
// credential, and each request ends in a page drawn from the state the deposit has by then.
HttpResponseData Deposits::payment_page(const HttpRequestData &request) {
    // Cuts off the five characters of "/pay/": "/pay/abc/cancel" gives "abc" and "cancel". A
    // trailing slash yields a second, empty part, which is neither action and so answers 404.
    const QStringList parts = request.path.mid(5).split(QLatin1Char('/'));
    const QString token = parts.value(0);
    const QString action = parts.size() == 2 ? parts[1] : QString();
    if (parts.size() > 2 || (parts.size() == 2 && action != QLatin1String("pay") &&
                             action != QLatin1String("cancel")))
        return html(404, PaymentPage{});
    // Viewing takes GET or HEAD, paying and cancelling take POST, so merely following or
    // preloading a link cannot settle anything.
    if (action.isEmpty() ? request.method != "GET" && request.method != "HEAD" : request.method != "POST")
        throw ApiError{405, QStringLiteral("Method not allowed")};

    // Runs before the row is read, so a page past its deadline is already failed and Pay finds
    // nothing open.
    expire_waiting();
    std::optional<Row> row;
    // Issued tokens have 32 characters, so longer text is turned away without hashing it. The
    // lookup goes by hash because the table does not hold the token.
    if (!token.isEmpty() && token.size() <= 64)
        row = find_row(DEPOSIT_ROW "WHERE page_token_hash = ?", sha256_hex(token));
    if (!row)
        return html(404, PaymentPage{});

    PaymentPage page;
    // Always two decimals here, unlike coins_text: 25 coins show as 25.00.
    page.amount_text = QString::number(coins(row->amount_cents), 'f', 2);
    page.reference = row->reference;
    const DepositMethod *method = catalogue_.find(row->method_name);
    // A deposit outlives its method in the catalogue; the stored name then stands in for the
    // display name.
    page.method = method ? method->display_name : row->method_name;
    page.page_path = QStringLiteral("/pay/") + token;
    if (action == QLatin1String("pay")) {
        // Credits the amount fixed when the page was opened; nothing from this request changes it.
        // The -1 and the empty hash leave the crypto columns as they are.
        if (settle(*row, QStringLiteral("completed"), row->amount_cents, -1, QString())) {
            // settle changed the table but not this copy, which is what chooses the page state
            // below.
            row->status = QStringLiteral("completed");
            page.note = QStringLiteral("Payment completed: the coins are on your playable balance.");
        } else {
            page.note = QStringLiteral("Nothing was charged: this payment is no longer open.");
        }
    } else if (action == QLatin1String("cancel")) {
        // A cancelled page is stored as "failed", the same status as an expired one.
        if (settle(*row, QStringLiteral("failed"), 0, -1, QString())) {
            row->status = QStringLiteral("failed");
            page.note = QStringLiteral("Payment cancelled. Nothing was charged.");
        } else {
            page.note = QStringLiteral("This payment is no longer open.");
        }
    }
    // Expired and cancelled pages differ only in settled_ms. With a deadline of 1,800,000 ms, a
    // cancel at 600,000 lies before it and shows Cancelled, while a sweep at 2,700,000 shows
    // Expired. Right after a cancel this copy still has settled_ms at 0, which also leads to
    // Cancelled.
    if (row->status == QLatin1String("completed"))
        page.state = PaymentPage::State::Paid;
    else if (row->status == QLatin1String("pending"))
        page.state = PaymentPage::State::Open;
    else if (row->expires_ms > 0 && row->settled_ms >= row->expires_ms)
        page.state = PaymentPage::State::Expired;
    else
        page.state = PaymentPage::State::Cancelled;
    return html(200, page);
}

}  // namespace devserver
