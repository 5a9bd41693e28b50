// Feeds arbitrary bytes, cut into arbitrary pieces, to the reply reader and
// the gzip inflater the client reads service replies with, and checks what
// the connection relies on: it never takes more than it was given, stops
// taking at the end of a reply, never reports a body longer than it read,
// and a finished reply is complete or failed, never half of each.
#include "core/gzip_inflater.h"
#include "core/http_response_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte chooses how the stream is cut, the second whether the
    // request was HEAD and whether the peer closes at the end.
    const size_t step = size_t(data[0] % 64) + 1;
    const bool head = data[1] & 1;
    const bool close_at_end = data[1] & 2;
    const char *bytes = reinterpret_cast<const char *>(data + 2);
    const size_t length = size - 2;

    HttpResponseParser parser(head);
    GzipInflater inflater(1 << 20);
    QByteArray inflated;
    qint64 body_bytes = 0;
    size_t at = 0;
    while (at < length && parser.state() == HttpResponseParser::State::Incomplete) {
        const size_t piece = std::min(step, length - at);
        const qsizetype taken = parser.feed(QByteArrayView(bytes + at, qsizetype(piece)));
        check(taken >= 0 && size_t(taken) <= piece);
        if (parser.state() == HttpResponseParser::State::Incomplete) {
            check(size_t(taken) == piece);
        }
        const QByteArray body = parser.take_body();
        body_bytes += body.size();
        if (!body.isEmpty()) {
            inflater.feed(body, inflated);
            check(inflated.size() <= (1 << 20) + 64 * 1024);
        }
        at += size_t(taken);
        if (taken == 0) {
            break;
        }
    }
    check(body_bytes <= qint64(length));
    if (close_at_end) {
        parser.finish();
        body_bytes += parser.take_body().size();
        check(parser.state() != HttpResponseParser::State::Incomplete);
    }
    if (parser.complete()) {
        check(parser.headers_complete());
        check(parser.status() >= 200 || parser.status() < 100);
        if (head) {
            check(body_bytes == 0);
        }
    }
    // A finished reader takes nothing more.
    if (parser.state() != HttpResponseParser::State::Incomplete) {
        check(parser.feed(QByteArrayView("HTTP/1.1 200 OK\r\n\r\n")) == 0);
    }
    return 0;
}
