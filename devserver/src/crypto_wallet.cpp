/*
 * Derives deposit addresses with a keyed hash and converts crypto amounts between text, integer
 * millionths and credited coins. Addresses follow from the secret and a purpose text alone, so
 * they can be made again without being stored, but a changed secret changes them.
 */
#include "crypto_wallet.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <sodium.h>

namespace devserver {

namespace {

// No real chain uses this prefix: it tells people and programs alike that
// the address belongs to the test network of this service.
const QString ADDRESS_PREFIX = QStringLiteral("tovitest1");

}  // namespace

QString CryptoWallet::derive(const QByteArray &purpose) const {
    const QByteArray mac =
        QMessageAuthenticationCode::hash(purpose, secret_, QCryptographicHash::Sha256);
    // Keeps 20 of the 32 MAC bytes: 40 hex digits after the prefix.
    return ADDRESS_PREFIX + QString::fromLatin1(mac.left(20).toHex());
}

QString CryptoWallet::personal_address(qint64 user_id, const QString &method) const {
    // The newline ends the id, so user 1 with method "2x" and user 12 with "x" stay apart.
    return derive("personal\n" + QByteArray::number(user_id) + '\n' + method.toUtf8());
}

QString CryptoWallet::shared_address(const QString &method) const {
    return derive("shared\n" + method.toUtf8());
}

std::optional<qint64> CryptoWallet::parse_micros(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,12})(?:\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 whole = match.captured(1).toLongLong();
    // "2.5" captures "5", padded to "500000", giving 2500000; at most 12 whole digits keep the
    // result below 10^18, within qint64.
    const QString decimals = match.captured(2).leftJustified(6, QLatin1Char('0'));
    return whole * 1'000'000 + decimals.toLongLong();
}

QString CryptoWallet::micros_text(qint64 micros) {
    return QStringLiteral("%1.%2").arg(micros / 1'000'000).arg(micros % 1'000'000, 6, 10, QLatin1Char('0'));
}

qint64 CryptoWallet::credit_cents(qint64 micros, qint64 rate_cents) {
    // 128-bit product: a large arrival at a large rate must not wrap.
    const __int128 product = static_cast<__int128>(micros) * rate_cents;
    // 2500137 micros at a rate of 110 give a product of 275015070, so 275 cents.
    return static_cast<qint64>(product / 1'000'000);
}

QString CryptoWallet::normalise_hash(const QString &text) {
    QString hash = text.trimmed();
    static const QRegularExpression hex(QStringLiteral("^(0[xX])?([0-9a-fA-F]+)$"));
    const QRegularExpressionMatch match = hex.match(hash);
    if (match.hasMatch())
        hash = match.captured(2).toLower();
    // Measured after "0x" is removed: "0x" and 62 digits make 64 characters but are refused.
    if (hash.size() < HASH_MIN || hash.size() > HASH_MAX)
        return QString();
    for (const QChar c : hash)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QString();
    return hash;
}

QString CryptoWallet::random_hash() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 64 lower-case digits, a form normalise_hash leaves unchanged.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
}

}  // namespace devserver
