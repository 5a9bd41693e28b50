#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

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

    static QString new_token();
    static QString token_hash(const QString &token);

private:
    unsigned long long ops_limit_;
    size_t mem_limit_;
    QString dummy_hash_;
};

}  // namespace devserver
