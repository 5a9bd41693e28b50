// The encrypted file's sealing on libsodium, the seal module's root object
// (src/core/seal_module.h).
#include "core/seal_module.h"

#include <QObject>

#include <sodium.h>

#include <cstring>

// Layout: magic (6) | salt (16) | nonce (24) | ciphertext with its tag.
// The magic and salt are bound to the ciphertext as associated data, so any
// change to them fails authentication too.
namespace {

constexpr char MAGIC[] = "TOVIS1";
constexpr qsizetype MAGIC_SIZE = 6;
constexpr qsizetype SALT_SIZE = 16;
constexpr qsizetype NONCE_SIZE = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype KEY_SIZE = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr qsizetype TAG_SIZE = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr qsizetype HEADER_SIZE = MAGIC_SIZE + SALT_SIZE + NONCE_SIZE;

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The pass phrase is already a 256-bit digest, so a keyed hash with a fresh
// salt per file is enough to give every file its own key; a slow password
// hash would only add start-up time.
QByteArray derive_key(const QString &pass_phrase, const unsigned char *salt) {
    const QByteArray phrase = pass_phrase.toUtf8();
    QByteArray key(KEY_SIZE, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(key.data()), KEY_SIZE,
                       reinterpret_cast<const unsigned char *>(phrase.constData()),
                       static_cast<unsigned long long>(phrase.size()), salt, SALT_SIZE);
    return key;
}

QByteArray seal(const QString &pass_phrase, const QByteArray &plain) {
    if (!sodium_ready()) {
        return {};
    }
    QByteArray out(HEADER_SIZE + plain.size() + TAG_SIZE, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    std::memcpy(bytes, MAGIC, MAGIC_SIZE);
    randombytes_buf(bytes + MAGIC_SIZE, SALT_SIZE + NONCE_SIZE);
    QByteArray key = derive_key(pass_phrase, bytes + MAGIC_SIZE);
    unsigned long long sealed_size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        bytes + HEADER_SIZE, &sealed_size, reinterpret_cast<const unsigned char *>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), bytes, MAGIC_SIZE + SALT_SIZE, nullptr,
        bytes + MAGIC_SIZE + SALT_SIZE, reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    out.resize(HEADER_SIZE + static_cast<qsizetype>(sealed_size));
    return out;
}

std::optional<QByteArray> open(const QString &pass_phrase, const QByteArray &sealed) {
    if (!sodium_ready() || sealed.size() < HEADER_SIZE + TAG_SIZE ||
        !sealed.startsWith(QByteArray::fromRawData(MAGIC, MAGIC_SIZE))) {
        return std::nullopt;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray key = derive_key(pass_phrase, bytes + MAGIC_SIZE);
    QByteArray plain(sealed.size() - HEADER_SIZE - TAG_SIZE, Qt::Uninitialized);
    unsigned long long plain_size = 0;
    const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char *>(plain.data()), &plain_size, nullptr, bytes + HEADER_SIZE,
        static_cast<unsigned long long>(sealed.size() - HEADER_SIZE), bytes, MAGIC_SIZE + SALT_SIZE,
        bytes + MAGIC_SIZE + SALT_SIZE, reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    if (rc != 0) {
        return std::nullopt;
    }
    plain.resize(static_cast<qsizetype>(plain_size));
    return plain;
}

}  // namespace

class SodiumSeal : public QObject, public SealModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SealModule_iid)
    Q_INTERFACES(SealModule)
public:
    QByteArray seal(const QString &pass_phrase, const QByteArray &plain) override {
        return ::seal(pass_phrase, plain);
    }
    std::optional<QByteArray> open(const QString &pass_phrase, const QByteArray &sealed) override {
        return ::open(pass_phrase, sealed);
    }
};

#include "sodium_seal.moc"
