/*
 * Hashes and checks passwords through libsodium and issues bearer tokens. The constructor sets the
 * two cost limits that hashing and the rehash test share, then makes a dummy hash at those costs.
 * run() drives the password methods for a whole job, and they only read the members.
 */
#include "credentials.h"

#include "api_error.h"

#include <QCryptographicHash>
#include <sodium.h>

namespace devserver {

Credentials::Credentials(bool fast)
    : ops_limit_(fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      mem_limit_(fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) {
    // Comes before the calls below that need libsodium; a repeated initialisation returns 1, so
    // only a negative result is a failure.
    if (sodium_init() < 0)
        throw ServiceFault("libsodium failed to initialise");
    dummy_hash_ = hash_password(QString::fromLatin1(new_token().toLatin1()));
}

QString Credentials::hash_password(const QString &password) const {
    QByteArray secret = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, secret.constData(),
                                     static_cast<unsigned long long>(secret.size()), ops_limit_,
                                     mem_limit_);
    // Wiped before the result is tested, so the throw below cannot skip it.
    sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    if (rc != 0)
        throw ServiceFault("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool Credentials::verify_password(const QString &stored_hash, const QString &password) const {
    const QByteArray hash = stored_hash.toLatin1();
    QByteArray secret = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), secret.constData(),
                                             static_cast<unsigned long long>(secret.size())) == 0;
    sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    return ok;
}

bool Credentials::needs_rehash(const QString &stored_hash) const {
    const QByteArray hash = stored_hash.toLatin1();
    // A string libsodium cannot parse gives -1, so it also counts as needing a new hash.
    return crypto_pwhash_str_needs_rehash(hash.constData(), ops_limit_, mem_limit_) != 0;
}

void Credentials::burn_verification(const QString &password) const {
    verify_password(dummy_hash_, password);
}

void Credentials::run(PasswordJob &job) const {
    if (job.check) {
        if (job.burn)
            burn_verification(job.password);
        else
            job.verified = verify_password(job.stored_hash, job.password);
    }
    // After a burn `verified` keeps its default of false, so `to_hash` is not hashed for an
    // unknown account.
    if (!job.to_hash.isEmpty() && (!job.check || job.verified)) {
        try {
            job.new_hash = hash_password(job.to_hash);
        } catch (const ServiceFault &) {
            job.new_hash.clear();
        }
    }
}

QString Credentials::new_token() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    const QByteArray raw(reinterpret_cast<const char *>(bytes), sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    // 32 bytes encode to 44 characters, the last a padding '=' that is dropped, so a token has 43.
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString Credentials::token_hash(const QString &token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace devserver
