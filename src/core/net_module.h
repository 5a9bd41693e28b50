#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>

#include <memory>
#include <optional>

// The sockets of the client. The app itself links no network library: Qt
// Network, Qt WebSockets and what they bring (the Kerberos and proxy
// libraries among them) would be mapped by every start, before the first
// frame, for connections that only come after it. The one implementation
// lives in a module of its own (NetModule), loaded at the first connection;
// the HTTP exchange, its deadlines, parser and resend rules stay here.

// Whom a TLS connection trusts. Verification is always on: an empty list
// means the system's trust store, otherwise exactly these CAs (each one
// certificate, PEM or DER), and no system root besides.
struct TlsClientOptions {
    QList<QByteArray> trusted_cas;

    bool operator==(const TlsClientOptions &) const = default;
};

// Where a byte stream goes.
struct StreamTarget {
    bool tls = false;
    QString host;
    quint16 port = 0;
    TlsClientOptions trust;  // for TLS; the server's name is checked against `host`
};

// One TCP connection, TLS or plain. Its events come on the main loop.
class ByteStream {
public:
    enum class Error {
        HostNotFound,
        TlsHandshake,
        RemoteClosed,  // the other side ended the connection
        Other,         // refused, reset, unreachable, ...
    };

    // What a stream tells its owner, each on the main loop. The owner may
    // destroy the stream from inside any of them.
    class Events {
    public:
        // TCP is up (a TLS stream is still to shake hands).
        virtual void stream_connected() = 0;
        // Fit to carry bytes: connected, and encrypted for TLS.
        virtual void stream_ready() = 0;
        virtual void stream_readable() = 0;
        virtual void stream_error(ByteStream::Error error) = 0;
        virtual void stream_closed() = 0;

    protected:
        ~Events() = default;
    };

    // Aborts the connection; no event follows. Safe from inside an event.
    virtual ~ByteStream() = default;

    // Starts connecting; an event may follow before this returns.
    virtual void connect_to(const StreamTarget &target) = 0;
    // Connected, and encrypted for TLS.
    virtual bool is_ready() const = 0;
    // Queues all of `bytes` and pushes them out now; false when the stream
    // took not all of them.
    virtual bool send(const QByteArray &bytes) = 0;
    virtual QByteArray read_all() = 0;
    virtual qint64 bytes_to_write() const = 0;
    virtual qint64 bytes_available() const = 0;
    // The system's descriptor of the connection; -1 before it has one.
    virtual qintptr descriptor() const = 0;
    // The last error, for logs (a failed handshake names the certificate
    // faults).
    virtual QString error_text() const = 0;
};

// One WebSocket carrying text messages. Its events come on the main loop.
class WebSocketChannel {
public:
    class Events {
    public:
        virtual void socket_opened() = 0;
        virtual void socket_closed() = 0;
        virtual void socket_failed() = 0;
        virtual void socket_text(const QString &text) = 0;

    protected:
        ~Events() = default;
    };

    // Aborts the connection unless `close_politely` ended it; no event
    // follows. Safe from inside an event.
    virtual ~WebSocketChannel() = default;

    // Starts the handshake; a failure may be told before this returns.
    // Without `tls` a wss address trusts the system's store.
    virtual void open(const QUrl &url, const std::optional<TlsClientOptions> &tls) = 0;
    // Neither connecting nor connected.
    virtual bool is_closed() const = 0;
    virtual void send_text(const QString &text) = 0;
    // A normal close when the socket is open (the other side sees the
    // player go), an abort otherwise; no event follows.
    virtual void close_politely() = 0;
};

// What the module's root object offers.
class NetModule {
public:
    virtual ~NetModule() = default;
    virtual bool tls_available() const = 0;
    // `bytes` hold one certificate, PEM or DER.
    virtual bool is_certificate(const QByteArray &bytes) const = 0;
    virtual std::unique_ptr<ByteStream> create_stream(ByteStream::Events &events) = 0;
    // Messages and frames over `max_message_bytes` close the socket.
    virtual std::unique_ptr<WebSocketChannel> create_web_socket(WebSocketChannel::Events &events,
                                                                quint64 max_message_bytes) = 0;
};

#define NetModule_iid "rulo.tovi.NetModule/1"
Q_DECLARE_INTERFACE(NetModule, NetModule_iid)

namespace net_module {

// The module, loaded at the first call: beside the executable first, then
// where the build put it. Null when it cannot be loaded; that is said once
// on the console and final for the run, and every connection then fails
// as one that cannot connect.
NetModule *get();

// Where `get` looks, in order.
QStringList candidates();

// For tests: look in `files` instead, at the next `get`.
void look_in(const QStringList &files);

// For a tool that builds the sockets in: `get` answers `module` from now on.
void use(NetModule *module);

}  // namespace net_module
