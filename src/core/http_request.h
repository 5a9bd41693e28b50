#pragma once

#include "core/net_module.h"  // TlsClientOptions

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class HttpConnection;

// The one-shot HTTP request of the app: one object per call, owned by its
// caller (a QObject child), so a reply that comes after the owner is gone is
// never delivered. Every request goes out on a fresh connection that is
// closed after the reply: a request is sent exactly once, redirects are
// never followed (so the Authorization header cannot leave for another
// origin) and the time-out bounds the whole exchange, not the gaps between
// bytes.
class HttpRequest : public QObject {
    Q_OBJECT
public:
    enum class Method { GET, POST, PUT, DELETE_, HEAD };

    // What `request` answers: OK, or why the request cannot be sent at all.
    enum Error { OK = 0, ERR_BUSY = 1, ERR_INVALID_PARAMETER = 2, ERR_CANT_CONNECT = 3 };

    // The transport result delivered with the completion. The numbers are
    // shown to players ("• Code: 4" after a failed registration) and read
    // back to support, so each keeps its number for good: a new kind of
    // failure takes the next free number, none is ever renumbered.
    //   0 success                      6 body could not be inflated
    //   1 could not connect            7 body over the size limit
    //   2 host name not resolved       8 download file cannot be opened
    //   3 connection broken            9 download file cannot be written
    //   4 TLS handshake failed        10 time-out
    //   5 no (complete) answer
    enum Result {
        RESULT_SUCCESS = 0,
        RESULT_CANT_CONNECT = 1,
        RESULT_CANT_RESOLVE = 2,
        RESULT_CONNECTION_ERROR = 3,
        RESULT_TLS_HANDSHAKE_ERROR = 4,
        RESULT_NO_RESPONSE = 5,
        RESULT_BODY_DECOMPRESSION_FAILED = 6,
        RESULT_BODY_SIZE_LIMIT_EXCEEDED = 7,
        RESULT_DOWNLOAD_FILE_CANT_OPEN = 8,
        RESULT_DOWNLOAD_FILE_WRITE_ERROR = 9,
        RESULT_TIMEOUT = 10,
    };
    Q_ENUM(Result)

    explicit HttpRequest(QObject *parent = nullptr);
    ~HttpRequest() override;

    void set_timeout(double seconds) { timeout_ = seconds; }
    double timeout() const { return timeout_; }
    // Kept for the callers that ask for a worker thread; requests always run
    // on the main loop and the request setup turns this off.
    void set_use_threads(bool on) { use_threads_ = on; }
    bool use_threads() const { return use_threads_; }
    void set_accept_gzip(bool on) { accept_gzip_ = on; }
    bool accept_gzip() const { return accept_gzip_; }
    void set_tls_options(std::optional<TlsClientOptions> options) { tls_ = std::move(options); }
    const std::optional<TlsClientOptions> &tls_options() const { return tls_; }
    // When set, the body goes into this file (written whole on success) and
    // the completion carries an empty body.
    void set_download_file(const QString &path) { download_file_ = path; }
    QString download_file() const { return download_file_; }
    // The most body bytes (after inflating) the request takes; -1 (the
    // default) means MAX_MEMORY_BODY_BYTES for a body kept in memory and no
    // limit for one written into a download file.
    void set_body_size_limit(qint64 bytes) { body_size_limit_ = bytes; }
    // A body held in memory is never larger: no reply of the service comes
    // near it, and a huge or hugely inflating one must not eat the memory.
    static constexpr qint64 MAX_MEMORY_BODY_BYTES = 16 * 1024 * 1024;

    // Headers are "Name: value" lines. Answers OK when the request is on
    // its way; `request_completed` then follows exactly once, on a later
    // turn of the main loop. Any other answer means nothing was sent and no
    // completion follows.
    // A URL that is not http or https, has no host, or carries user
    // credentials, and a header line that is not "Name: value" or holds a
    // line break, answer ERR_INVALID_PARAMETER. Host, Content-Length,
    // Transfer-Encoding and Connection are set here, not by the caller.
    Error request(const QString &url, const QStringList &headers = {},
                  Method method = Method::GET, const QByteArray &body = {});
    // Drops the request in flight; no completion follows.
    void cancel_request();
    bool is_busy() const;

signals:
    void request_completed(int result, int response_code, const QStringList &headers,
                           const QByteArray &body);

private:
    struct Transfer;
    using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

    bool on_head(int status, const RawHeaders &headers);
    bool on_body(const QByteArray &piece);
    bool take_plain(const QByteArray &plain);
    void on_finished(int failure, int status, const RawHeaders &headers);
    void drop_connection();
    void finish(int result, int status, const QStringList &headers, const QByteArray &body);
    qint64 body_limit() const;

    double timeout_ = 0.0;  // 0: no time-out
    bool use_threads_ = false;
    bool accept_gzip_ = true;
    std::optional<TlsClientOptions> tls_;
    QString download_file_;
    qint64 body_size_limit_ = -1;
    HttpConnection *connection_ = nullptr;
    std::unique_ptr<Transfer> transfer_;
};
