#pragma once

#include "core/net_module.h"

#include <QObject>
#include <QString>

class QSslSocket;
class QTcpSocket;

// A ByteStream on a QTcpSocket, or a QSslSocket for TLS.
class QtByteStream final : public ByteStream {
public:
    explicit QtByteStream(Events &events);
    ~QtByteStream() override;

    void connect_to(const StreamTarget &target) override;
    bool is_ready() const override;
    bool send(const QByteArray &bytes) override;
    QByteArray read_all() override;
    qint64 bytes_to_write() const override;
    qint64 bytes_available() const override;
    qintptr descriptor() const override;
    QString error_text() const override;

private:
    void release_socket();

    Events &events_;
    // The receiver of the socket's signals: gone with this stream, so no
    // signal reaches a stream that is gone.
    QObject context_;
    QTcpSocket *socket_ = nullptr;
    QSslSocket *ssl_ = nullptr;  // socket_ when it is TLS
    QString tls_errors_;
};
