#pragma once

#include "core/net_module.h"

#include <QObject>

class QWebSocket;

// A WebSocketChannel on a QWebSocket.
class QtWebSocketChannel final : public WebSocketChannel {
public:
    QtWebSocketChannel(Events &events, quint64 max_message_bytes);
    ~QtWebSocketChannel() override;

    void open(const QUrl &url, const std::optional<TlsClientOptions> &tls) override;
    bool is_closed() const override;
    void send_text(const QString &text) override;
    void close_politely() override;

private:
    void release_socket(bool politely);

    Events &events_;
    // The receiver of the socket's signals: gone with this channel, so no
    // signal reaches a channel that is gone.
    QObject context_;
    QWebSocket *socket_ = nullptr;
};
