#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace devserver {

// The service's side of the simulated chain: deposit addresses derived
// from a secret, and the crypto amounts and hashes it reads and writes.
// The addresses are of a form no real wallet accepts, so nothing real can
// ever be sent to them.
class CryptoWallet {
public:
    static constexpr int HASH_MIN = 64;
    static constexpr int HASH_MAX = 128;

    explicit CryptoWallet(QByteArray secret = {}) : secret_(std::move(secret)) {}

    // The same player, method and secret always give the same address.
    QString personal_address(qint64 user_id, const QString &method) const;
    // The one wallet of a method that every player pays into.
    QString shared_address(const QString &method) const;

    // "2.5" or "2.500137" as millionths of a unit; nullopt for anything
    // else (signs, exponents, more than six decimals, blanks).
    static std::optional<qint64> parse_micros(const QString &text);
    // Millionths as a decimal text with all six decimals ("2.500137").
    static QString micros_text(qint64 micros);
    static double micros_number(qint64 micros) { return static_cast<double>(micros) / 1e6; }
    // Coins credited for an amount at a rate of `rate_cents` per unit,
    // rounded down to the hundredth: never more than what arrived.
    static qint64 credit_cents(qint64 micros, qint64 rate_cents);

    // One spelling per transaction: a hexadecimal hash in lower case
    // without its "0x", anything else as given (trimmed). Empty when it
    // is not a plausible hash (length, blanks or control characters).
    static QString normalise_hash(const QString &text);
    // A fresh hash for a simulated arrival that named none.
    static QString random_hash();

private:
    QString derive(const QByteArray &purpose) const;

    QByteArray secret_;
};

}  // namespace devserver
