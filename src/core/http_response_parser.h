#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <http_parser.h>

// Reads one HTTP/1.1 reply from the bytes of a connection, whatever its
// framing (Content-Length, chunked, or ended by the close of the
// connection). Interim 1xx replies are skipped. The body is handed out in
// pieces as it arrives (`take_body`), so a large download never has to be
// held whole. A reply is complete only when its framing says so: a body cut
// short is a failure, never a short success.
class HttpResponseParser {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    enum class State { Incomplete, Complete, Failed };

    explicit HttpResponseParser(bool head_request = false);
    HttpResponseParser(const HttpResponseParser &) = delete;
    HttpResponseParser &operator=(const HttpResponseParser &) = delete;

    // Without headers kept, `headers()` stays empty; the framing is read
    // all the same.
    void set_keep_headers(bool keep) { keep_headers_ = keep; }

    // Starts over for the reply to a new request. The reply to HEAD has no
    // body whatever its headers say.
    void reset(bool head_request);

    // Takes bytes up to the end of the reply and answers how many it took;
    // bytes past the end belong to nobody (they are never a second reply,
    // since requests are not pipelined).
    qsizetype feed(QByteArrayView data);
    // The connection closed in an orderly way: a body that runs to the close
    // is complete now, anything else unfinished fails.
    void finish();

    State state() const { return state_; }
    bool complete() const { return state_ == State::Complete; }
    bool failed() const { return state_ == State::Failed; }
    // Some byte of a reply (interim replies included) has arrived.
    bool started() const { return started_; }
    bool headers_complete() const { return headers_complete_; }
    int status() const { return status_; }
    const Headers &headers() const { return headers_; }
    // The Content-Length of a body that follows, or -1 (also for a reply
    // that has no body whatever it announces: HEAD, 204, 304).
    qint64 content_length() const { return content_length_; }
    // Body bytes that arrived since the last call.
    QByteArray take_body();
    // The connection may carry another request after this reply.
    bool keep_alive() const { return keep_alive_; }
    const char *error() const { return error_; }

private:
    static HttpResponseParser *of(http_parser *p) { return static_cast<HttpResponseParser *>(p->data); }
    static int on_message_begin(http_parser *p);
    static int on_status(http_parser *p, const char *at, size_t length);
    static int on_header_field(http_parser *p, const char *at, size_t length);
    static int on_header_value(http_parser *p, const char *at, size_t length);
    static int on_headers_complete(http_parser *p);
    static int on_body(http_parser *p, const char *at, size_t length);
    static int on_message_complete(http_parser *p);
    void fail(const char *why);

    http_parser_settings settings_{};
    http_parser parser_{};
    bool head_request_ = false;
    bool keep_headers_ = true;
    State state_ = State::Incomplete;
    bool started_ = false;
    bool headers_complete_ = false;
    bool interim_ = false;
    bool in_value_ = false;
    bool new_field_ = true;
    int status_ = 0;
    Headers headers_;
    qint64 content_length_ = -1;
    QByteArray body_;
    bool keep_alive_ = false;
    const char *error_ = "";
};
