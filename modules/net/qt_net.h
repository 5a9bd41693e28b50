#pragma once

#include "core/net_module.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The client's sockets on Qt Network and Qt WebSockets. The module's root
// object is this; a tool that builds the sockets in hands one to
// net_module::use.
class QtNet : public NetModule {
public:
    bool tls_available() const override;
    bool is_certificate(const QByteArray &bytes) const override;
    std::unique_ptr<ByteStream> create_stream(ByteStream::Events &events) override;
    std::unique_ptr<WebSocketChannel> create_web_socket(WebSocketChannel::Events &events,
                                                        quint64 max_message_bytes) override;

    // The client side of every TLS connection: the server verified, against
    // exactly `trust`'s CAs when it names any (one that is no certificate
    // vouches for nothing), else the system's store.
    static QSslConfiguration client_tls(const TlsClientOptions &trust);
    // One certificate, PEM or DER; null when the bytes are neither.
    static QSslCertificate certificate(const QByteArray &bytes);
};
