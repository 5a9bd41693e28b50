#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>

namespace devserver {

// Password work a request needs, kept apart from its database work so that
// it can run on another thread: check `password` against `stored_hash` (or,
// with `burn`, spend the time of a check for an unknown account), and hash
// `to_hash` when the check passed or there was none.
struct PasswordJob {
    bool check = false;
    bool burn = false;
    QString password;
    QString stored_hash;
    QString to_hash;
    // Results.
    bool verified = false;
    QString new_hash;
    // Run afterwards on the event loop, in a transaction: the answer.
    std::function<QJsonObject(const PasswordJob &job, int *status)> finish;
};

// Password hashing (Argon2id) and bearer tokens. Tokens are 256 random
// bits handed to the player once; the service keeps only their SHA-256.
class Credentials {
public:
    // `fast` lowers Argon2id to its minimum cost: for test suites only.
    explicit Credentials(bool fast);

    QString hash_password(const QString &password) const;
    bool verify_password(const QString &stored_hash, const QString &password) const;
    // True when a stored hash was made with other costs than the current.
    bool needs_rehash(const QString &stored_hash) const;
    // Spends the same effort as a real check, so that an unknown account
    // cannot be told from a wrong password by the time a sign-in takes.
    void burn_verification(const QString &password) const;

    // Does the work of `job`; safe on any thread. A hash that cannot be
    // made leaves `new_hash` empty.
    void run(PasswordJob &job) const;

    static QString new_token();
    static QString token_hash(const QString &token);

private:
    unsigned long long ops_limit_;
    size_t mem_limit_;
    QString dummy_hash_;
};

}  // namespace devserver
