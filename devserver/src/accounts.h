#pragma once

#include "credentials.h"
#include "service_settings.h"

#include "attempt_limiter.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace devserver {

class Database;
class JsonBody;
class Ledger;

struct AuthenticatedUser {
    qint64 id = 0;
    QString token_hash;
};

// The first step of a request that needs password work: either its answer
// already, or the job to run (off the event loop) and finish.
struct PasswordStep {
    std::optional<QJsonObject> reply;
    int status = 200;
    PasswordJob job;
};

// Player accounts: registration, sign-in, bearer tokens, profile, password
// change and reset. Every method runs inside the caller's transaction.
class Accounts {
public:
    static constexpr qint64 REFERRAL_BONUS_CENTS = 5000;
    static constexpr int MIN_PASSWORD = 6;
    static constexpr int MAX_PASSWORD = 128;
    static constexpr int RESET_MINUTES = 30;
    static constexpr int RESETS_PER_HOUR = 5;
    // Failed sign-ins allowed per account (or unknown contact) before it is
    // locked for a while; per client address, over all accounts; and wrong
    // current passwords per account on a password change.
    static constexpr int SIGN_IN_ATTEMPTS = 5;
    static constexpr int ADDRESS_SIGN_IN_FAILURES = 30;
    static constexpr int PASSWORD_CHANGE_ATTEMPTS = 5;
    static constexpr int SIGN_IN_LOCK_MINUTES = 15;

    Accounts(Database &db, Ledger &ledger, const ServiceSettings &settings, Clock clock);

    // Registration, sign-in and password change come in two steps around
    // their Argon2id work, which the caller runs off the event loop
    // (Credentials::run): `begin_*` checks all that needs no hash and either
    // answers or hands out the job; the job's `finish` runs afterwards, on
    // the event loop, in a transaction of its own.
    PasswordStep begin_registration(const JsonBody &body);
    PasswordStep begin_login(const JsonBody &body, const QHostAddress &peer);
    PasswordStep begin_password_change(const AuthenticatedUser &user, const JsonBody &body);
    // Both steps at once, on the calling thread.
    QJsonObject register_player(const JsonBody &body, int *status);
    QJsonObject login(const JsonBody &body, const QHostAddress &peer = {});
    // Password work for jobs run elsewhere.
    const Credentials &credentials() const { return credentials_; }
    // The player a bearer header belongs to, or ApiError 401.
    AuthenticatedUser authenticate(const QByteArray &authorization);
    QJsonObject verify(const AuthenticatedUser &user);
    QJsonObject profile(qint64 user_id);
    QJsonObject change_password(const AuthenticatedUser &user, const JsonBody &body);
    QJsonObject request_password_reset(const JsonBody &body);
    QJsonObject confirm_password_reset(const JsonBody &body);
    // Makes the outbox folder when it is missing and keeps it to its owner:
    // the mails in it carry reset links. False, with `error` set, when that
    // cannot be done.
    static bool prepare_outbox(const QString &dir, QString *error);
    // Where players reach the service: reset mails link to its reset page.
    void set_public_url(const QString &url) { public_url_ = url; }

    // Pays the referral bonus of a referred player on their first completed
    // deposit (called in the deposit's transaction); answers the referrer's
    // id when it was paid now, 0 otherwise.
    qint64 grant_referral_bonus(qint64 user_id);
    // Referred players whose bonus has been paid.
    qint64 referral_count(qint64 user_id);

    // The user record as the client reads it (never the password hash).
    QJsonObject user_json(qint64 user_id);
    QString username(qint64 user_id);

    // Development fixture: the two demo accounts, created once.
    void seed_demo_accounts();
    // The house-run practice opponent, created on first use.
    qint64 practice_user_id();
    // Creates an account directly (fixtures and tests); returns its id.
    qint64 create_account(const QString &email, const QString &phone, const QString &password,
                          const QString &country_code, const QString &country);

    static QString phone_key(const QString &phone);
    static QString now_text(qint64 ms);

private:
    QString issue_token(qint64 user_id);
    QJsonObject complete_now(PasswordStep step, int *status);
    qint64 insert_account(const QString &email, const QString &phone, const QString &password_hash,
                          const QString &country_code, const QString &country);
    std::optional<QJsonObject> contact_taken(const QString &email, const QString &phone);
    void revoke_reset_links(qint64 user_id, qint64 now);
    QString unique_referral_code();
    void write_mail(const QString &to, const QString &subject, const QString &text);

    void forget_cached_tokens(qint64 user_id);

    // Tokens seen valid, so that a stream of moves does not look each one
    // up again. Only ever a copy of the tokens table: entries are dropped
    // whenever tokens of their player are revoked.
    struct CachedToken {
        qint64 user_id;
        qint64 expires_ms;
    };
    QHash<QString, CachedToken> token_cache_;

    // Recent failures, so that a password cannot be guessed at the speed
    // of the service. Memory only: a restart forgets.
    static constexpr qint64 LOCK_MS = qint64(SIGN_IN_LOCK_MINUTES) * 60 * 1000;
    AttemptLimiter sign_in_failures_{SIGN_IN_ATTEMPTS, LOCK_MS};
    AttemptLimiter address_failures_{ADDRESS_SIGN_IN_FAILURES, LOCK_MS};
    AttemptLimiter password_change_failures_{PASSWORD_CHANGE_ATTEMPTS, LOCK_MS};

    QString public_url_;
    Database &db_;
    Ledger &ledger_;
    const ServiceSettings &settings_;
    Clock clock_;
    Credentials credentials_;
};

}  // namespace devserver
