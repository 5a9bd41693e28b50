/*
 * Keeps the accounts in the database: sign-up, sign-in, session tokens, password change and reset,
 * profiles and referral bonuses. Password work comes in two halves: a begin_ method checks the
 * request and returns a PasswordStep with either a ready reply or a job, and the job's finish
 * callback writes the result once the hashing is done. Other requests may be handled in between,
 * so finish looks at the database again before it writes. Sessions are stored under a hash of the
 * token, with a cache in memory in front of the table; code that deletes a user's tokens must also
 * call forget_cached_tokens.
 */
#include "accounts.h"

#include "api_error.h"
#include "database.h"
#include "json_body.h"
#include "ledger.h"
#include "reset_page.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <sodium.h>

namespace devserver {

namespace {

// 86,400,000 ms. The 64-bit type matters once it is multiplied by a number of days: 30 days are
// 2,592,000,000 ms, more than a 32-bit int can hold.
constexpr qint64 MS_PER_DAY = 24LL * 3600 * 1000;
const QString PRACTICE_NAME = QStringLiteral("Practice opponent (bot)");

QJsonObject refusal(const QString &message) {
    return QJsonObject{{"success", false}, {"message", message}};
}

// An answer that needs no password work.
PasswordStep answer(QJsonObject reply) {
    PasswordStep step;
    step.reply = std::move(reply);
    return step;
}

bool valid_email(const QString &email) {
    static const QRegularExpression pattern(
        QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

// The phone as the player typed it, without the usual separators.
QString clean_phone(const QString &phone) {
    QString cleaned = phone.trimmed();
    // "+509 (3700)-0000" becomes "+50937000000". Letters and the plus sign stay in, so that
    // valid_phone can refuse the first and accept the second.
    cleaned.remove(QRegularExpression(QStringLiteral("[\\s\\-().]")));
    return cleaned;
}

bool valid_phone(const QString &cleaned) {
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9]+$"));
    return pattern.match(cleaned).hasMatch() && cleaned.size() >= 7 && cleaned.size() <= 15;
}

}  // namespace

// Times in this class come from the clock passed in, as milliseconds since the epoch, so token
// expiry, reset links and the limits on failed attempts all move with the same clock.
Accounts::Accounts(Database &db, Ledger &ledger, const ServiceSettings &settings, Clock clock)
    : db_(db), ledger_(ledger), settings_(settings), clock_(std::move(clock)),
      credentials_(settings.fast_hash) {}

// UTC in whole seconds: 0 gives "1970-01-01T00:00:00Z".
QString Accounts::now_text(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// Two spellings of one number ("+509 3700-0000", "50937000000") are the
// same account: uniqueness and sign-in compare the digits alone.
QString Accounts::phone_key(const QString &phone) {
    // QChar::isDigit also accepts the digits of other scripts; the bound of 128 keeps 0 to 9
    // alone. Text without such a digit gives an empty key, which request_password_reset tests for
    // before it searches.
    QString digits;
    for (const QChar c : phone)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    return digits;
}

// Hashes within the call and makes none of the checks of begin_registration, so the caller has to
// rule out a duplicate first, as seed_demo_accounts does by e-mail.
qint64 Accounts::create_account(const QString &email, const QString &phone, const QString &password,
                                const QString &country_code, const QString &country) {
    return insert_account(email, phone, credentials_.hash_password(password), country_code, country);
}

qint64 Accounts::insert_account(const QString &email, const QString &phone,
                                const QString &password_hash, const QString &country_code,
                                const QString &country) {
    const QString now = now_text(clock_());
    // The e-mail is also the username. The phone is kept twice: as passed in, for display, and as
    // bare digits, for lookups. unique_referral_code runs queries of its own, but as an argument
    // it has finished before this insert starts.
    QSqlQuery &insert = db_.run(
        "INSERT INTO users (username, email, phone, phone_key, password_hash, country_code, "
        "country, created_at, last_login, referral_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {email, email, phone, phone_key(phone), password_hash, country_code, country, now, now,
         unique_referral_code()});
    return db_.last_insert_id(insert);
}

// Runs both halves of a password step in one call, for callers that can wait for the hash. A
// finish callback may leave *status as it is (only a successful registration sets it, to 201), so
// the caller must give it a starting value.
QJsonObject Accounts::complete_now(PasswordStep step, int *status) {
    if (step.reply) {
        *status = step.status;
        return *step.reply;
    }
    credentials_.run(step.job);
    return step.job.finish(step.job, status);
}

QJsonObject Accounts::register_player(const JsonBody &body, int *status) {
    return complete_now(begin_registration(body), status);
}

// The HTTP status is dropped here: the callback of begin_login ignores its status argument, and a
// refused sign-in shows in the "success" field of the reply.
QJsonObject Accounts::login(const JsonBody &body, const QHostAddress &peer) {
    int status = 200;
    return complete_now(begin_login(body, peer), &status);
}

QJsonObject Accounts::change_password(const AuthenticatedUser &user, const JsonBody &body) {
    int status = 200;
    return complete_now(begin_password_change(user, body), &status);
}

// The first check that fails is the whole answer, and the checks on the form's own fields come
// before the database is asked. Nothing is written until finish runs.
PasswordStep Accounts::begin_registration(const JsonBody &body) {
    const QString phone = clean_phone(body.text("phone", 64));
    const QString email = body.text("email", 320).trimmed().toLower();
    const QString password = body.text("password", 1024);
    const QString country_code = body.text("country_code", 16).trimmed();
    const QString country = body.text("country", 80).trimmed();
    const std::optional<QString> referral = body.optional_text("referral_code", 64);

    if (phone.isEmpty())
        return answer(refusal(QStringLiteral("Please enter your phone number")));
    if (!valid_phone(phone))
        return answer(refusal(QStringLiteral("Please enter a valid phone number (7 to 15 digits)")));
    if (!valid_email(email))
        return answer(refusal(QStringLiteral("Please enter a valid email address")));
    if (password.size() < MIN_PASSWORD)
        return answer(refusal(QStringLiteral("Password must be at least 6 characters")));
    if (password.size() > MAX_PASSWORD)
        return answer(refusal(QStringLiteral("Password is too long (max 128 characters)")));
    if (country.isEmpty())
        return answer(refusal(QStringLiteral("Please select a country")));

    // Asked before the job is made, so that no hash is spent on a contact already known to be
    // taken.
    if (std::optional<QJsonObject> taken = contact_taken(email, phone))
        return answer(*taken);

    // 0 means that no code was given. A code that finds no player also comes back as 0, but only
    // inside the branch below, where it is refused. The upper case matches the alphabet of
    // unique_referral_code, so a code typed in small letters works.
    qint64 referrer = 0;
    const QString code = referral.value_or(QString()).trimmed().toUpper();
    if (!code.isEmpty()) {
        referrer = db_.scalar("SELECT id FROM users WHERE referral_code = ? AND kind = 'player'",
                              {code})
                       .toLongLong();
        if (referrer == 0)
            return answer(refusal(QStringLiteral("Referral code not found")));
    }

    // The hash is worked out off the event loop; by the time it is done
    // another registration may have taken the address or the number.
    PasswordStep step;
    step.job.to_hash = password;
    // The callback runs after this method has returned, so it holds copies of the checked fields
    // and no reference to body. It also holds this, so the Accounts object must outlive the job.
    step.job.finish = [this, email, phone, country_code, country, referrer](const PasswordJob &job,
                                                                            int *status) -> QJsonObject {
        if (std::optional<QJsonObject> taken = contact_taken(email, phone))
            return *taken;
        // Thrown before the first write, so a failed hash leaves no account behind.
        if (job.new_hash.isEmpty())
            throw ServiceFault("password hashing failed");
        const qint64 user_id = insert_account(email, phone, job.new_hash, country_code, country);
        // The bonus waits for the first completed deposit (grant_referral_bonus):
        // a bonus paid at sign-up let throwaway accounts play it into
        // withdrawable money without a coin of their own.
        if (referrer != 0)
            db_.run("UPDATE users SET referred_by = ? WHERE id = ?", {referrer, user_id});
        // Both pockets are filled from the external one, and only for a positive setting: with
        // both settings at 0 this adds no ledger entry.
        if (settings_.starting_balance_cents > 0)
            ledger_.move(Pocket::external(), Pocket::played(user_id), settings_.starting_balance_cents,
                         QStringLiteral("deposit"), 0, QStringLiteral("Starting balance"));
        if (settings_.starting_withdrawable_cents > 0)
            ledger_.move(Pocket::external(), Pocket::real(user_id), settings_.starting_withdrawable_cents,
                         QStringLiteral("deposit"), 0, QStringLiteral("Starting balance"));

        *status = 201;
        // Built last: the user record is read after the starting balances have been booked.
        return QJsonObject{{"success", true},
                           {"message", referrer != 0 ? QStringLiteral("Account created. Your 50-coin "
                                                                      "referral bonus comes with your "
                                                                      "first deposit.")
                                                     : QStringLiteral("Account created")},
                           {"token", issue_token(user_id)},
                           {"user", user_json(user_id)}};
    };
    return step;
}

// Expects the e-mail already in lower case, as begin_registration makes it. The accounts are
// searched whatever their kind. If both contacts are taken, the reply names the e-mail only.
std::optional<QJsonObject> Accounts::contact_taken(const QString &email, const QString &phone) {
    if (db_.scalar("SELECT id FROM users WHERE email = ?", {email}).isValid())
        return refusal(QStringLiteral("An account with this email already exists"));
    if (db_.scalar("SELECT id FROM users WHERE phone_key = ?", {phone_key(phone)}).isValid())
        return refusal(QStringLiteral("An account with this phone number already exists"));
    return std::nullopt;
}

// Checks the limits, looks the account up and prepares the password check; finish decides. The
// address limit comes first, before any query, and the account limit after the lookup, because its
// key depends on the account found.
PasswordStep Accounts::begin_login(const JsonBody &body, const QHostAddress &peer) {
    const QString identifier = body.text("identifier", 320).trimmed();
    const QString password = body.text("password", 1024);
    const bool by_email = identifier.contains(QLatin1Char('@'));
    // An '@' decides how the identifier is read. Without one only its digits count, so "+509
    // 3700-0000" is looked up as "50937000000".
    const QString contact = by_email ? identifier.toLower() : phone_key(identifier);
    const qint64 now = clock_();
    const QString too_many = QStringLiteral("Too many failed attempts. Please try again later.");
    // Random identifiers get around a lock per account; a lock per address
    // stops one client from guessing through them all.
    const QString address = QStringLiteral("address:") + peer.toString();
    if (!peer.isNull() && !address_failures_.allows(address, now))
        return answer(refusal(too_many));

    QSqlQuery &query =
        by_email ? db_.run("SELECT id, password_hash FROM users WHERE email = ? AND kind = 'player'",
                           {contact})
                 : db_.run("SELECT id, password_hash FROM users WHERE phone_key = ? AND kind = 'player'",
                           {contact});
    qint64 user_id = 0;
    QString stored;
    if (query.next()) {
        user_id = query.value(0).toLongLong();
        stored = query.value(1).toString();
    }
    // Both values have been copied out by now; finish releases the result before other statements
    // run.
    query.finish();
    // An account without a stored hash is handled like an unknown one: there is nothing to check a
    // password against.
    const bool known = user_id != 0 && !stored.isEmpty();
    // One account is one count, whether it is named by its e-mail or its
    // phone; a contact without an account has a count of its own.
    const QString key = known ? QStringLiteral("account:%1").arg(user_id) : QStringLiteral("contact:") + contact;
    if (!sign_in_failures_.allows(key, now))
        return answer(refusal(too_many));

    // Several checks can be under way at once, so an attempt is announced before its outcome is
    // known. Each begin is matched by one settle in finish, under the same key; the test for a
    // null peer has to be the same in both places.
    sign_in_failures_.begin(key);
    if (!peer.isNull())
        address_failures_.begin(address);
    PasswordStep step;
    step.job.check = true;
    step.job.password = password;
    // An unknown account costs the time of a real check, so that the two
    // cannot be told apart by the time the answer takes.
    step.job.burn = !known;
    step.job.stored_hash = stored;
    // The plain password is at hand only during a sign-in, so this is the moment to replace a hash
    // that needs it. finish stores the new hash only if the check succeeds.
    if (known && credentials_.needs_rehash(stored))
        step.job.to_hash = password;
    step.job.finish = [this, user_id, stored, key, address, peer](const PasswordJob &job,
                                                                 int *) -> QJsonObject {
        const qint64 now = clock_();
        // A password changed while this one was being checked was checked
        // against the old hash: not a sign-in.
        const bool current = user_id != 0 &&
                             db_.scalar("SELECT password_hash FROM users WHERE id = ?", {user_id})
                                     .toString() == stored;
        // For an unknown contact user_id is 0 and current is false, so the sign-in fails whatever
        // the job reports.
        const bool ok = job.verified && current;
        sign_in_failures_.settle(key, !ok, now);
        if (!peer.isNull())
            address_failures_.settle(address, !ok, now);
        if (!ok)
            return refusal(QStringLiteral("Invalid credentials"));
        // Only the account's count is cleared. Clearing the address as well would let a client
        // reset its limit by signing in to an account of its own between guesses at others.
        sign_in_failures_.clear(key);
        // Empty unless a rehash was asked for. The test of current above also matters here:
        // without it, a rehash of the old password could overwrite one that was changed in the
        // meantime.
        if (!job.new_hash.isEmpty())
            db_.run("UPDATE users SET password_hash = ? WHERE id = ?", {job.new_hash, user_id});
        db_.run("UPDATE users SET last_login = ? WHERE id = ?", {now_text(now), user_id});
        return QJsonObject{{"success", true}, {"token", issue_token(user_id)}, {"user", user_json(user_id)}};
    };
    return step;
}

// The plain token exists only in the reply; the table gets its hash, and authenticate hashes what
// the client sends to find the row. The expiry is fixed here and is not extended by use.
QString Accounts::issue_token(qint64 user_id) {
    const QString token = Credentials::new_token();
    const qint64 now = clock_();
    db_.run("INSERT INTO tokens (token_hash, user_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)",
            {Credentials::token_hash(token), user_id, now, now + settings_.token_days * MS_PER_DAY});
    return token;
}

// Turns an Authorization header into a user, or throws a 401. The scheme may be in any case: from
// "Bearer abc" the token is "abc". The trimmed header must be longer than the 7 bytes of the
// scheme and at most 256 bytes, which bounds the text to be hashed.
AuthenticatedUser Accounts::authenticate(const QByteArray &authorization) {
    static const QByteArray scheme = "bearer ";
    const QByteArray header = authorization.trimmed();
    if (header.size() <= scheme.size() || header.size() > 256 ||
        header.left(scheme.size()).toLower() != scheme)
        throw ApiError{401, QStringLiteral("Sign-in required")};
    const QString token = QString::fromLatin1(header.mid(scheme.size()).trimmed());
    const QString hash = Credentials::token_hash(token);
    const qint64 now = clock_();
    const auto cached = token_cache_.constFind(hash);
    // A cached entry is accepted without asking the table, so its expiry is tested again here. A
    // token whose row was deleted would still pass until that expiry if its entry were not dropped
    // by forget_cached_tokens.
    if (cached != token_cache_.cend() && cached->expires_ms > now)
        return AuthenticatedUser{cached->user_id, hash};
    QSqlQuery &query = db_.run("SELECT user_id, expires_ms FROM tokens WHERE token_hash = ? AND "
                               "expires_ms > ?",
                               {hash, now});
    if (!query.next())
        throw ApiError{401, QStringLiteral("Invalid or expired token")};
    const CachedToken entry{query.value(0).toLongLong(), query.value(1).toLongLong()};
    query.finish();
    // Bounds the memory, since expired entries are not removed one by one. Emptying the cache
    // signs nobody out: the next request with each token reads its row again.
    if (token_cache_.size() > 100'000)
        token_cache_.clear();
    token_cache_.insert(hash, entry);
    return AuthenticatedUser{entry.user_id, hash};
}

// The cache is keyed by token hash, so finding a user's entries means going through all of it.
void Accounts::forget_cached_tokens(qint64 user_id) {
    token_cache_.removeIf([user_id](const auto &item) { return item.value().user_id == user_id; });
}

QJsonObject Accounts::verify(const AuthenticatedUser &user) {
    return QJsonObject{{"success", true}, {"user", user_json(user.id)}};
}

// The user record as clients see it, shared by sign-up, sign-in, verify and profile. Callers pass
// the id of an account they have just created or signed in, so a missing row is a fault of the
// service and not a refusal.
QJsonObject Accounts::user_json(qint64 user_id) {
    QSqlQuery &query = db_.run(
        "SELECT id, username, email, phone, country_code, country, created_at, last_login, wins, "
        "losses, draws, real_cents, played_cents, pt_competition FROM users WHERE id = ?",
        {user_id});
    if (!query.next())
        throw ServiceFault("user record vanished");
    // The positions 0 to 13 follow the column order of the SELECT; a column added in the middle
    // shifts all those after it.
    QJsonObject user{
        {"id", query.value(0).toLongLong()},
        {"username", query.value(1).toString()},
        {"email", query.value(2).toString()},
        {"phone", query.value(3).toString()},
        {"country_code", query.value(4).toString()},
        {"country", query.value(5).toString()},
        {"created_at", query.value(6).toString()},
        {"last_login", query.value(7).toString()},
        {"wins", query.value(8).toLongLong()},
        {"losses", query.value(9).toLongLong()},
        {"draws", query.value(10).toLongLong()},
        {"real_balance", coins(query.value(11).toLongLong())},
        {"played_balance", coins(query.value(12).toLongLong())},
        {"pt_competition", query.value(13).toLongLong()},
    };
    query.finish();
    return user;
}

QString Accounts::username(qint64 user_id) {
    return db_.scalar("SELECT username FROM users WHERE id = ?", {user_id}).toString();
}

QJsonObject Accounts::profile(qint64 user_id) {
    QJsonObject reply = user_json(user_id);
    // Draws count as games: 3 wins, 1 loss and 2 draws make 6 games and a win rate of 50.0. With
    // no games the rate is 0, which avoids a division by zero.
    const qint64 wins = reply.value("wins").toInteger();
    const qint64 total = wins + reply.value("losses").toInteger() + reply.value("draws").toInteger();
    reply.insert("success", true);
    reply.insert("total_games", total);
    reply.insert("win_rate", total == 0 ? 0.0 : static_cast<double>(wins) * 100.0 / total);
    reply.insert("referral_code",
                 db_.scalar("SELECT referral_code FROM users WHERE id = ?", {user_id}).toString());
    reply.insert("referral_count", referral_count(user_id));
    // Sums 'referral_reward' entries in both pockets, not the 'referral_bonus' that
    // grant_referral_bonus books to the invited player. COALESCE turns the NULL sum of no rows
    // into 0.
    reply.insert("referral_earnings",
                 coins(db_.scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM ledger WHERE "
                                  "account IN ('played', 'real') AND owner_id = ? AND "
                                  "kind = 'referral_reward'",
                                  {user_id})
                           .toLongLong()));
    return reply;
}

PasswordStep Accounts::begin_password_change(const AuthenticatedUser &user, const JsonBody &body) {
    const QString current = body.text("current_password", 1024);
    const QString fresh = body.text("new_password", 1024);
    const QString confirm = body.text("confirm_password", 1024);
    const qint64 now = clock_();
    // A stolen session must not be a way to guess the password at the
    // service's speed.
    const QString key = QStringLiteral("account:%1").arg(user.id);
    if (!password_change_failures_.allows(key, now))
        return answer(refusal(QStringLiteral("Too many failed attempts. Please try again later.")));
    const QString stored =
        db_.scalar("SELECT password_hash FROM users WHERE id = ?", {user.id}).toString();
    // A broken rule is kept and not answered at once. The current password is checked first, so a
    // wrong one is counted and reported even when the new one is also unacceptable. With a broken
    // rule to_hash stays empty, as no new hash will be stored.
    std::optional<QString> rule;
    if (fresh.size() < MIN_PASSWORD)
        rule = QStringLiteral("New password must be at least 6 characters");
    else if (fresh.size() > MAX_PASSWORD)
        rule = QStringLiteral("New password is too long (max 128 characters)");
    else if (fresh != confirm)
        rule = QStringLiteral("New passwords do not match");

    password_change_failures_.begin(key);
    PasswordStep step;
    step.job.check = true;
    step.job.password = current;
    step.job.stored_hash = stored;
    if (!rule)
        step.job.to_hash = fresh;
    step.job.finish = [this, user, stored, key, rule](const PasswordJob &job, int *) -> QJsonObject {
        const qint64 now = clock_();
        // Of two changes started against the same stored hash, the first to finish wins; the
        // second finds another hash in the table and is refused, though its password was right
        // when it was checked.
        const bool unchanged =
            db_.scalar("SELECT password_hash FROM users WHERE id = ?", {user.id}).toString() == stored;
        const bool ok = job.verified && unchanged;
        password_change_failures_.settle(key, !ok, now);
        if (!ok)
            return refusal(QStringLiteral("Current password is incorrect"));
        if (rule)
            return refusal(*rule);
        if (job.new_hash.isEmpty())
            throw ServiceFault("password hashing failed");
        password_change_failures_.clear(key);
        db_.run("UPDATE users SET password_hash = ? WHERE id = ?", {job.new_hash, user.id});
        // Whoever knew the old password may hold a session: only the device
        // that made the change stays signed in, and no reset link asked for
        // before the change still works.
        db_.run("DELETE FROM tokens WHERE user_id = ? AND token_hash <> ?", {user.id, user.token_hash});
        revoke_reset_links(user.id, now);
        // Comes after the DELETE, so that no removed session lives on in the cache. The entry of
        // the session that is kept goes too, and authenticate loads it again from its row.
        forget_cached_tokens(user.id);
        return QJsonObject{{"success", true}, {"message", QStringLiteral("Password changed")}};
    };
    return step;
}

// Marks links as used instead of deleting them: request_password_reset counts these rows for its
// hourly limit. Links already used keep their original time.
void Accounts::revoke_reset_links(qint64 user_id, qint64 now) {
    db_.run("UPDATE password_resets SET used_ms = ? WHERE user_id = ? AND used_ms IS NULL",
            {now, user_id});
}

QJsonObject Accounts::request_password_reset(const JsonBody &body) {
    const QString contact = body.text("email", 320).trimmed();
    if (contact.isEmpty())
        return refusal(QStringLiteral("Please enter your email or phone"));
    // The limit is per contact, not per spelling of it: a phone counts by
    // its digits, the way sign-in finds the account.
    const bool is_phone = !contact.contains(QLatin1Char('@')) && !phone_key(contact).isEmpty();
    const QString contact_key = is_phone ? phone_key(contact) : contact.toLower();
    const qint64 now = clock_();
    const qint64 user_id =
        contact.contains(QLatin1Char('@'))
            ? db_.scalar("SELECT id FROM users WHERE email = ? AND kind = 'player'",
                         {contact.toLower()})
                  .toLongLong()
            : (phone_key(contact).isEmpty()
                   ? 0
                   : db_.scalar("SELECT id FROM users WHERE phone_key = ? AND kind = 'player'",
                                {phone_key(contact)})
                         .toLongLong());
    // A known account is counted as one, whether asked for by its e-mail or
    // its phone; an unknown contact by itself.
    const qint64 recent =
        user_id > 0
            ? db_.scalar("SELECT COUNT(*) FROM password_resets WHERE user_id = ? AND created_ms > ?",
                         {user_id, now - 3600 * 1000})
                  .toLongLong()
            : db_.scalar("SELECT COUNT(*) FROM password_resets WHERE contact = ? AND created_ms > ?",
                         {contact_key, now - 3600 * 1000})
                  .toLongLong();
    // The window is the last 3,600,000 ms, not a clock hour. A refused request adds no row, so
    // asking again does not prolong the wait.
    if (recent >= RESETS_PER_HOUR)
        return refusal(QStringLiteral("Too many reset requests. Please try again later."));

    const QString token = Credentials::new_token();
    // An unknown contact gets a row too, with a NULL user_id, so the limit above applies to it in
    // the same way. confirm_password_reset skips such rows, and no mail is sent for them.
    db_.run("INSERT INTO password_resets (user_id, contact, token_hash, created_ms, expires_ms) "
            "VALUES (?, ?, ?, ?, ?)",
            {user_id > 0 ? QVariant(user_id) : QVariant(QMetaType(QMetaType::LongLong)),
             contact_key, Credentials::token_hash(token), now,
             now + RESET_MINUTES * 60 * 1000});
    if (user_id > 0) {
        const QString email = db_.scalar("SELECT email FROM users WHERE id = ?", {user_id}).toString();
        write_mail(email, QStringLiteral("Reset your Tovi password"),
                   QStringLiteral("Someone asked to reset the password of your account.\n"
                                  "To choose a new one within %1 minutes, open\n"
                                  "  %2%3?token=%4\n"
                                  "(or send POST /api/v1/reset_password/confirm with\n"
                                  "  {\"token\": \"%4\", \"new_password\": \"...\"})\n"
                                  "If it was not you, ignore this message.\n")
                       .arg(RESET_MINUTES)
                       .arg(public_url_, QLatin1String(ResetPage::PATH), token));
        // The log names the account by number, without the contact or the token.
        qInfo("password reset requested for account #%lld", static_cast<long long>(user_id));
    } else {
        qInfo("password reset requested for an unknown contact");
    }
    // The same answer whether or not the contact has an account, so the
    // form cannot be used to find out who plays here.
    return QJsonObject{{"success", true},
                       {"message", QStringLiteral("If an account matches, a reset link has been "
                                                  "sent. Check your inbox.")}};
}

// The token is the only proof asked for, and it must be unused, unexpired and tied to an account.
// Lookup and writes happen within this one call, with no job in between, so there is no second
// look at the stored hash as in begin_password_change.
QJsonObject Accounts::confirm_password_reset(const JsonBody &body) {
    const QString token = body.text("token", 128);
    const QString fresh = body.text("new_password", 1024);
    const qint64 now = clock_();
    QSqlQuery &query = db_.run("SELECT id, user_id FROM password_resets WHERE token_hash = ? AND "
                               "used_ms IS NULL AND expires_ms > ? AND user_id IS NOT NULL",
                               {Credentials::token_hash(token), now});
    qint64 reset_id = 0;
    qint64 user_id = 0;
    if (query.next()) {
        reset_id = query.value(0).toLongLong();
        user_id = query.value(1).toLongLong();
    }
    query.finish();
    if (reset_id == 0)
        return refusal(QStringLiteral("This reset link is invalid or has expired"));
    // Tested before the link is marked as used, so a password of the wrong length does not cost
    // the player the link.
    if (fresh.size() < MIN_PASSWORD || fresh.size() > MAX_PASSWORD)
        return refusal(QStringLiteral("New password must be 6 to 128 characters"));
    // This link and every other one still outstanding: a link sent before
    // the reset must not undo it.
    db_.run("UPDATE password_resets SET used_ms = ? WHERE id = ?", {now, reset_id});
    revoke_reset_links(user_id, now);
    db_.run("UPDATE users SET password_hash = ? WHERE id = ?",
            {credentials_.hash_password(fresh), user_id});
    // Ends every session of the account. The request comes with no session of its own, so there is
    // none to keep, unlike after a password change.
    db_.run("DELETE FROM tokens WHERE user_id = ?", {user_id});
    forget_cached_tokens(user_id);
    return QJsonObject{{"success", true}, {"message", QStringLiteral("Password changed")}};
}

// Returns the referrer's id only when this call has paid the bonus, and 0 when there is no
// referrer or it was paid before. A second call for the same player therefore books nothing and
// returns 0.
qint64 Accounts::grant_referral_bonus(qint64 user_id) {
    const qint64 referrer =
        db_.scalar("SELECT referred_by FROM users WHERE id = ?", {user_id}).toLongLong();
    if (referrer == 0)
        return 0;
    // The ledger itself says whether the bonus was paid: accounts from
    // before this rule, paid at sign-up, are never paid again.
    if (db_.scalar("SELECT 1 FROM ledger WHERE kind = 'referral_bonus' AND account = 'played' AND "
                   "owner_id = ? LIMIT 1",
                   {user_id})
            .isValid())
        return 0;
    ledger_.move(Pocket::external(), Pocket::played(user_id), REFERRAL_BONUS_CENTS,
                 QStringLiteral("referral_bonus"), 0, QStringLiteral("Referral bonus"));
    return referrer;
}

// Uses the same ledger test as grant_referral_bonus; if the kind or pocket of the bonus changes
// there, it has to change here as well.
qint64 Accounts::referral_count(qint64 user_id) {
    // A referral counts once the friend's first deposit has brought the bonus.
    return db_.scalar("SELECT COUNT(*) FROM users u WHERE referred_by = ? AND EXISTS (SELECT 1 "
                      "FROM ledger WHERE kind = 'referral_bonus' AND account = 'played' AND "
                      "owner_id = u.id)",
                      {user_id})
        .toLongLong();
}

bool Accounts::prepare_outbox(const QString &dir, QString *error) {
    // On a folder the execute bit is what lets its owner open the files inside. The mails hold
    // working reset links, so group and others get no access.
    constexpr QFileDevice::Permissions OWNER_ONLY =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // mkpath also succeeds for a folder that already exists, so the permissions are set on that
    // one too.
    if (!QDir().mkpath(dir) || !QFile::setPermissions(dir, OWNER_ONLY)) {
        *error = QStringLiteral("cannot make the outbox folder %1 private to its owner").arg(dir);
        return false;
    }
    return true;
}

// Leaves the mail as a text file in the outbox folder. Failures are only logged and not returned,
// so the reply to a reset request does not depend on them.
void Accounts::write_mail(const QString &to, const QString &subject, const QString &text) {
    if (settings_.outbox_dir.isEmpty()) {
        qInfo("no outbox configured: a mail to an account was not kept");
        return;
    }
    // Milliseconds first, so names sort by time, then a random number as 8 hex digits to keep
    // mails of the same millisecond apart: 48879 gives "0000beef".
    const QString name = QStringLiteral("%1-%2.txt").arg(clock_()).arg(randombytes_random(), 8, 16,
                                                                       QLatin1Char('0'));
    // QSaveFile writes to a temporary file and renames it on commit, so a reader of the folder
    // never finds half a mail.
    QSaveFile file(QDir(settings_.outbox_dir).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("outbox not writable: %s", qPrintable(settings_.outbox_dir));
        return;
    }
    // Set before the text is written, so the reset link is not readable by others even for a
    // moment.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(&file);
    out << "To: " << to << "\nSubject: " << subject << "\n\n" << text;
    // The stream has a buffer of its own; text still in it at the commit would be missing from the
    // file.
    out.flush();
    if (!file.commit())
        qWarning("outbox mail could not be written");
}

QString Accounts::unique_referral_code() {
    // No 0/O or 1/I: codes are read aloud and typed by hand.
    static const char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sizeof counts the closing zero byte, so the index runs over the 32 characters alone. That
    // allows 32^8 codes, about 1.1 trillion, so a second round is rare; the loop ends at the first
    // code that no user has.
    for (;;) {
        QString code;
        for (int i = 0; i < 8; ++i)
            code += QLatin1Char(ALPHABET[randombytes_uniform(sizeof ALPHABET - 1)]);
        if (!db_.scalar("SELECT id FROM users WHERE referral_code = ?", {code}).isValid())
            return code;
    }
}

void Accounts::seed_demo_accounts() {
    struct Demo {
        const char *email;
        const char *phone;
    };
    static const Demo DEMOS[] = {{"demo@tovi.test", "+50937000000"},
                                 {"demo2@tovi.test", "+50937000001"}};
    for (const Demo &demo : DEMOS) {
        const QString email = QString::fromLatin1(demo.email);
        // An account that exists is left as it is, so a repeated call neither adds to its balance
        // nor resets its password.
        if (db_.scalar("SELECT id FROM users WHERE email = ?", {email}).isValid())
            continue;
        const qint64 id = create_account(email, QString::fromLatin1(demo.phone),
                                         QStringLiteral("tovi-demo"), QStringLiteral("+509"),
                                         QStringLiteral("Haiti"));
        // Amounts are in cents: 10,000 to the played pocket and 2,500 to the real one.
        ledger_.move(Pocket::external(), Pocket::played(id), 100 * 100, QStringLiteral("deposit"), 0,
                     QStringLiteral("Demo balance"));
        ledger_.move(Pocket::external(), Pocket::real(id), 25 * 100, QStringLiteral("deposit"), 0,
                     QStringLiteral("Demo balance"));
    }
}

// Returns the one practice account and creates it on the first call. It has no e-mail, phone or
// password, and its kind keeps it out of sign-in, password reset and referral lookups, which ask
// for 'player'.
qint64 Accounts::practice_user_id() {
    const qint64 existing =
        db_.scalar("SELECT id FROM users WHERE kind = 'practice' ORDER BY id LIMIT 1").toLongLong();
    if (existing != 0)
        return existing;
    const QString now = now_text(clock_());
    QSqlQuery &insert = db_.run("INSERT INTO users (kind, username, created_at, last_login) "
                                "VALUES ('practice', ?, ?, ?)",
                                {PRACTICE_NAME, now, now});
    return db_.last_insert_id(insert);
}

}  // namespace devserver
