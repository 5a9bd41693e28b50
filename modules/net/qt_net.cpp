/*
 * Creates the client's byte streams and WebSocket channels, and holds the certificate parsing and
 * TLS settings that they draw on.
 */
#include "qt_net.h"

#include "qt_byte_stream.h"
#include "qt_web_socket_channel.h"

#include <QSslSocket>

bool QtNet::tls_available() const { return QSslSocket::supportsSsl(); }

bool QtNet::is_certificate(const QByteArray &bytes) const { return !certificate(bytes).isNull(); }

std::unique_ptr<ByteStream> QtNet::create_stream(ByteStream::Events &events) {
    return std::make_unique<QtByteStream>(events);
}

std::unique_ptr<WebSocketChannel> QtNet::create_web_socket(WebSocketChannel::Events &events,
                                                           quint64 max_message_bytes) {
    return std::make_unique<QtWebSocketChannel>(events, max_message_bytes);
}

QSslCertificate QtNet::certificate(const QByteArray &bytes) {
    // Bytes in the wrong format give a null certificate, so PEM is tried first and DER only if
    // that fails.
    for (const auto format : {QSsl::Pem, QSsl::Der}) {
        QSslCertificate c(bytes, format);
        if (!c.isNull()) {
            return c;
        }
    }
    return QSslCertificate();
}

QSslConfiguration QtNet::client_tls(const TlsClientOptions &trust) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // If entries are given but none parses, the empty list is still set: no server then verifies,
    // rather than the system's store stepping in.
    if (!trust.trusted_cas.isEmpty()) {
        QList<QSslCertificate> cas;
        for (const QByteArray &bytes : trust.trusted_cas) {
            if (const QSslCertificate c = certificate(bytes); !c.isNull()) {
                cas.append(c);
            }
        }
        // Exactly these: this also stops Qt from fetching system roots on
        // demand.
        tls.setCaCertificates(cas);
    }
    // Set outright, so that a changed default configuration cannot loosen it.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}
