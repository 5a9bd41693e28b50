/*
 * Drives HttpRequest over loopback connections to a scripted FakeService. A typical test puts a
 * FakeReply on a route, attaches a Runner, calls request() and waits on the event loop for
 * request_completed, then compares the result, status, headers and body. The service's log and
 * connection counts show what really went out, which is how resending and followed redirects are
 * ruled out. The Runner has to exist before the request starts, and drain_events() comes before a
 * final count so that a late second signal would be seen.
 */
#include "core/http_connection.h"
#include "core/http_request.h"
#include "support/fake_service.h"
#include "support/tls_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

// Lets a FakeReply travel in a QVariant, which the data columns and QFETCH need. The macro has to
// stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(FakeReply)

namespace {

using Method = HttpRequest::Method;

// Compresses in a single pass and returns one complete gzip member, header and trailer included.
QByteArray gzipped(const QByteArray &plain) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own zlib one.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the largest size this stream can need, so the one Z_FINISH call below
    // can complete without growing the buffer. It depends on the settings made by deflateInit2(),
    // hence the order.
    QByteArray out(int(deflateBound(&z, uLong(plain.size()))), '\0');
    // zlib declares next_in without const, but deflate only reads from it, so the caller's array
    // stays untouched.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes actually written; otherwise the padding zeros
    // would follow the gzip trailer.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Labels the bytes as gzip without compressing or checking them, so that damaged and plain data
// can be sent under the same header.
FakeReply gzip_reply(const QByteArray &compressed) {
    FakeReply r = FakeReply::text(compressed);
    r.headers.append(QPair<QByteArray, QByteArray>{"Content-Encoding", "gzip"});
    return r;
}

// The completion of one request, waited for on the event loop.
struct Outcome {
    // The value -1 marks a completion that never came. It is kept apart from status 0, which a
    // failed request really reports.
    int result = -1;
    int status = -1;
    QStringList headers;
    QByteArray body;
    int completions = 0;
};

// Collects emissions from its construction on, so it is created before request() is called.
class Runner {
public:
    explicit Runner(HttpRequest &request)
        : spy_(&request, &HttpRequest::request_completed) {}
    Outcome wait(int timeout_ms = 5000) {
        Outcome o;
        // The signal may already have been recorded, and QSignalSpy::wait() waits for a new one,
        // so the list is looked at first. On a timeout the Outcome goes back with its -1 values.
        if (spy_.isEmpty() && !spy_.wait(timeout_ms)) {
            return o;
        }
        // Reads the first emission even if more followed; completions tells how many there were by
        // then. Calling wait() again therefore returns the same first outcome.
        const QList<QVariant> args = spy_.first();
        o.result = args[0].toInt();
        o.status = args[1].toInt();
        o.headers = args[2].toStringList();
        o.body = args[3].toByteArray();
        o.completions = int(spy_.size());
        return o;
    }
    int count() const { return int(spy_.size()); }

private:
    QSignalSpy spy_;
};

// One turn of the loop through a real exchange, so that anything queued
// before it has been delivered.
void drain_events(FakeService &service) {
    // Uses a request of its own, so the one under test is not disturbed. The exchange does add a
    // connection and a log entry to the service, which later counts must allow for.
    HttpRequest flush;
    Runner run(flush);
    flush.request(service.base_url() + "/flush");
    run.wait();
}

}  // namespace

// Most cases come as a _data slot with rows and a slot that runs them. Services and requests are
// local to each test, and only the certificates are shared.
class TestHttpRequest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sends_what_was_asked_data();
    void sends_what_was_asked();
    void completes_once_and_later();
    void post_read_then_close_is_a_failure_sent_once();
    void redirect_is_not_followed();
    void timeout_bounds_the_whole_request_data();
    void timeout_bounds_the_whole_request();
    void cannot_be_sent_data();
    void cannot_be_sent();
    void busy_request_is_refused();
    void gzip_data();
    void gzip();
    void framing_data();
    void framing();
    void head_has_no_body();
    void body_size_limit();
    void cant_connect();
    void download_to_file();
    void failed_download_leaves_no_file_data();
    void failed_download_leaves_no_file();
    void download_file_cant_open();
    void destroyed_mid_flight_emits_nothing();
    void cancel_emits_nothing();
    void deleting_in_completion_is_safe();
    void tls_data();
    void tls();
    void host_header_data();
    void host_header();

private:
    // Holds the test CA and the server certificates. Made once in initTestCase() and used by the
    // TLS rows.
    TlsFixture tls_;
};

void TestHttpRequest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // A failure here stops Qt Test from running the other slots, so no TLS row runs without
    // certificates.
    QVERIFY2(tls_.make(), qPrintable(tls_.error()));
}

void TestHttpRequest::sends_what_was_asked_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("method_name");
    QTest::addColumn<QByteArray>("body");
    // An empty value means that the header must be absent, not that it is sent empty.
    QTest::addColumn<QByteArray>("content_length");
    QTest::newRow("GET") << int(Method::GET) << QByteArray("GET") << QByteArray() << QByteArray();
    // The body is 19 bytes: 9 up to and including the colon, 9 for the quoted number and 1 for the
    // closing brace.
    QTest::newRow("POST json") << int(Method::POST) << QByteArray("POST")
                               << QByteArray("{\"phone\":\"5091234\"}") << QByteArray("19");
    // A POST without a body still announces a length of 0, while GET and DELETE without one send
    // no Content-Length.
    QTest::newRow("POST empty") << int(Method::POST) << QByteArray("POST") << QByteArray()
                                << QByteArray("0");
    QTest::newRow("PUT") << int(Method::PUT) << QByteArray("PUT") << QByteArray("x")
                         << QByteArray("1");
    QTest::newRow("DELETE") << int(Method::DELETE_) << QByteArray("DELETE") << QByteArray()
                            << QByteArray();
}

void TestHttpRequest::sends_what_was_asked() {
    QFETCH(int, method);
    QFETCH(QByteArray, method_name);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, content_length);
    FakeService service;
    QVERIFY(service.listen());
    FakeReply reply = FakeReply::json(QJsonObject{{"success", true}});
    reply.headers.append(QPair<QByteArray, QByteArray>{"X-Trace", "abc"});
    // The route is registered by path alone; the query string is checked separately through the
    // logged target.
    service.route(method_name, "/api/v1/login", reply);

    HttpRequest request;
    Runner run(request);
    // The query already holds an escaped space. It must arrive as %20, neither decoded nor escaped
    // a second time.
    QCOMPARE(request.request(service.base_url() + "/api/v1/login?rulo_id=2&q=a%20b",
                             {"Content-Type: application/json", "Authorization: Bearer tok"},
                             Method(method), body),
             HttpRequest::OK);
    QVERIFY(request.is_busy());
    const Outcome o = run.wait();
    QCOMPARE(o.result, int(HttpRequest::RESULT_SUCCESS));
    QCOMPARE(o.status, 200);
    QCOMPARE(o.body, QByteArray("{\"success\":true}"));
    QVERIFY(o.headers.contains("X-Trace: abc"));
    QVERIFY(!request.is_busy());

    QCOMPARE(service.log().size(), 1);
    const FakeRequest seen = service.log().first();
    QCOMPARE(seen.method, method_name);
    QCOMPARE(seen.target, QByteArray("/api/v1/login?rulo_id=2&q=a%20b"));
    QCOMPARE(seen.body, body);
    QList<QByteArray> names;
    for (const auto &h : seen.headers) {
        names.append(h.first);
    }
    // The exact list in its exact order: Host first, then the caller's headers, then those the
    // client adds, with Content-Length last when there is a body. Any further header, such as a
    // user agent, fails the comparison.
    QList<QByteArray> expected{"Host", "Content-Type", "Authorization", "Accept-Encoding", "Connection"};
    if (!content_length.isEmpty()) {
        expected.append("Content-Length");
    }
    QCOMPARE(names, expected);
    QCOMPARE(seen.header("Host"), "127.0.0.1:" + QByteArray::number(service.port()));
    QCOMPARE(seen.header("Authorization"), QByteArray("Bearer tok"));
    QCOMPARE(seen.header("Connection"), QByteArray("close"));
    QCOMPARE(seen.header("Accept-Encoding"), QByteArray("gzip"));
    QCOMPARE(seen.header("Content-Length"), content_length);
}

void TestHttpRequest::completes_once_and_later() {
    FakeService service;
    QVERIFY(service.listen());
    HttpRequest request;
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/x"), HttpRequest::OK);
    QCOMPARE(run.count(), 0);  // never from inside request()
    const Outcome o = run.wait();
    QCOMPARE(o.status, 404);  // a status is the service's answer, not a failure
    QCOMPARE(o.result, int(HttpRequest::RESULT_SUCCESS));
    // Gives a second completion the chance to arrive; without it the count of 1 could simply have
    // been taken too early.
    drain_events(service);
    QCOMPARE(run.count(), 1);
    // The object can carry another request once done.
    QCOMPARE(request.request(service.base_url() + "/y"), HttpRequest::OK);
    // The Runner still holds the first completion, so wait() would return at once. Polling the
    // count waits for the second one.
    QTRY_COMPARE(run.count(), 2);
}

void TestHttpRequest::post_read_then_close_is_a_failure_sent_once() {
    FakeService service;
    QVERIFY(service.listen());
    FakeReply reply;
    // The service reads the whole POST and then closes without a byte of reply, so the client
    // cannot know whether the game was started.
    reply.close_without_reply = true;
    service.route("POST", "/api/v1/ball-sort/start", reply);
    HttpRequest request;
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/api/v1/ball-sort/start", {}, Method::POST,
                             "{\"play_price_id\":3}"),
             HttpRequest::OK);
    const Outcome o = run.wait();
    // A close before any reply has its own result, distinct from the connection error given for a
    // reply that breaks off.
    QCOMPARE(o.result, int(HttpRequest::RESULT_NO_RESPONSE));
    QCOMPARE(o.status, 0);
    QVERIFY(o.body.isEmpty());
    drain_events(service);
    // Sending the POST again could start a second paid game, so exactly one may arrive. A retry
    // would also show as a third connection below.
    QCOMPARE(service.count("POST", "/api/v1/ball-sort/start"), 1);
    QCOMPARE(service.connections_accepted(), 2);  // ours and the drain's
}

void TestHttpRequest::redirect_is_not_followed() {
    FakeService origin;
    FakeService elsewhere;
    QVERIFY(origin.listen());
    QVERIFY(elsewhere.listen());
    FakeReply moved = FakeReply::text("moved", 302);
    // The target is a second live service, so a followed redirect would succeed and be visible
    // there as a connection.
    moved.headers.append(QPair<QByteArray, QByteArray>{"Location", (elsewhere.base_url() + "/steal").toUtf8()});
    origin.route("GET", "/api/v1/users/profile", moved);

    HttpRequest request;
    Runner run(request);
    QCOMPARE(request.request(origin.base_url() + "/api/v1/users/profile",
                             {"Authorization: Bearer secret-token"}),
             HttpRequest::OK);
    const Outcome o = run.wait();
    QCOMPARE(o.result, int(HttpRequest::RESULT_SUCCESS));
    // The 302 is handed to the caller as an ordinary successful answer, with its own body. The
    // Authorization header therefore goes to no other host.
    QCOMPARE(o.status, 302);
    QCOMPARE(o.body, QByteArray("moved"));
    drain_events(origin);
    QCOMPARE(origin.count("GET", "/api/v1/users/profile"), 1);
    QCOMPARE(elsewhere.connections_accepted(), 0);
    QVERIFY(elsewhere.log().isEmpty());
}

void TestHttpRequest::timeout_bounds_the_whole_request_data() {
    QTest::addColumn<FakeReply>("reply");
    FakeReply trickle = FakeReply::text(QByteArray(200, 'x'));
    trickle.trickle_ms = 20;  // a byte every 20 ms: ~5 s in all, never silent for long
    QTest::newRow("trickled bytes") << trickle;
    FakeReply late = FakeReply::text("late");
    // Three seconds of silence before the headers, ten times the 0.3 s limit set in the test.
    late.header_delay_ms = 3000;
    QTest::newRow("headers after the deadline") << late;
    QTest::newRow("no answer at all") << FakeReply::held();
}

void TestHttpRequest::timeout_bounds_the_whole_request() {
    QFETCH(FakeReply, reply);
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/slow", reply);
    HttpRequest request;
    // The limit is in seconds. It covers connecting, headers and body together and does not start
    // afresh when a byte arrives, as the trickled row shows.
    request.set_timeout(0.3);
    Runner run(request);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(request.request(service.base_url() + "/slow"), HttpRequest::OK);
    const Outcome o = run.wait();
    const qint64 took = clock.elapsed();
    QCOMPARE(o.result, int(HttpRequest::RESULT_TIMEOUT));
    QCOMPARE(o.status, 0);
    QVERIFY(o.body.isEmpty());
    // The lower bound leaves 10 ms for timers that fire slightly early. The upper one is below the
    // 3 s header delay and the length of the trickle, so only the deadline can have ended the
    // request.
    QVERIFY2(took >= 290 && took < 2000, qPrintable(QString::number(took)));
    QCOMPARE(service.count("GET", "/slow"), 1);
}

void TestHttpRequest::cannot_be_sent_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("headers");
    // A well-formed address for the header rows, so the header alone is the reason for refusal.
    const QString ok = QStringLiteral("http://127.0.0.1:%1/x").arg(closed_port());
    QTest::newRow("empty url") << QString() << QStringList();
    QTest::newRow("no scheme") << QString("127.0.0.1/x") << QStringList();
    QTest::newRow("ftp") << QString("ftp://127.0.0.1/x") << QStringList();
    QTest::newRow("no host") << QString("http:///x") << QStringList();
    QTest::newRow("spaces") << QString("http://127.0.0.1/a b") << QStringList();
    QTest::newRow("credentials") << QString("http://user:pw@127.0.0.1/x") << QStringList();
    QTest::newRow("header without colon") << ok << QStringList{"NoColon"};
    QTest::newRow("header without name") << ok << QStringList{": value"};
    QTest::newRow("header with space in name") << ok << QStringList{"Bad Name: v"};
    // A line break inside a value would end that header and begin another one on the wire, so the
    // request is refused whole. The next row shows that a bare LF counts as well.
    QTest::newRow("header injection") << ok << QStringList{"X-A: 1\r\nX-Injected: 2"};
    QTest::newRow("header with LF") << ok << QStringList{"X-A: 1\nGET / HTTP/1.1"};
}

void TestHttpRequest::cannot_be_sent() {
    QFETCH(QString, url);
    QFETCH(QStringList, headers);
    HttpRequest request;
    Runner run(request);
    // These errors come back from request() itself and no signal follows, so a caller that only
    // listens for request_completed would wait for nothing.
    QCOMPARE(request.request(url, headers), HttpRequest::ERR_INVALID_PARAMETER);
    QVERIFY(!request.is_busy());
    // This service only gives drain_events() something to talk to; the refused request has no
    // connection with it.
    FakeService service;
    QVERIFY(service.listen());
    drain_events(service);
    QCOMPARE(run.count(), 0);
}

void TestHttpRequest::busy_request_is_refused() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/a", FakeReply::held());
    HttpRequest request;
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/a"), HttpRequest::OK);
    QCOMPARE(request.request(service.base_url() + "/b"), HttpRequest::ERR_BUSY);
    // The first request must have reached the service before it can be released, because
    // release(0) answers the first one held.
    QVERIFY(service.wait_for_requests(1));
    service.release(0, FakeReply::text("a"));
    const Outcome o = run.wait();
    QCOMPARE(o.body, QByteArray("a"));
    // The refused second call must leave the first alone: it still gets its own answer, once, and
    // /b is never sent.
    QCOMPARE(o.completions, 1);
    QCOMPARE(service.count("GET", "/b"), 0);
}

void TestHttpRequest::gzip_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("body");
    // The 27-byte text repeated 50 times makes 1350 bytes of very regular data, so the packed form
    // is much shorter and cannot be mistaken for the plain one.
    const QByteArray plain = QByteArray("{\"tubes\":[[1,2,3],[4,5,6]]}").repeated(50);
    const QByteArray packed = gzipped(plain);
    QTest::newRow("inflated") << true << gzip_reply(packed) << int(HttpRequest::RESULT_SUCCESS) << plain;
    FakeReply chunked = gzip_reply(packed);
    chunked.framing = FakeReply::Framing::Chunked;
    QTest::newRow("inflated across chunks") << true << chunked << int(HttpRequest::RESULT_SUCCESS) << plain;
    // Gzip members may follow one another in a single body. Inflating must go on after the end of
    // the first, or only "ab" would come out.
    QTest::newRow("two members") << true << gzip_reply(gzipped("ab") + gzipped("cd"))
                                 << int(HttpRequest::RESULT_SUCCESS) << QByteArray("abcd");
    QByteArray broken = packed;
    broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x55);
    QTest::newRow("corrupt") << true << gzip_reply(broken)
                             << int(HttpRequest::RESULT_BODY_DECOMPRESSION_FAILED) << QByteArray();
    // The gzip trailer is 8 bytes, a checksum and a length. Cutting 6 leaves all the compressed
    // data but an incomplete trailer, and that must fail too.
    QTest::newRow("cut short") << true << gzip_reply(packed.left(packed.size() - 6))
                               << int(HttpRequest::RESULT_BODY_DECOMPRESSION_FAILED) << QByteArray();
    QTest::newRow("not gzip at all") << true << gzip_reply("plain text")
                                     << int(HttpRequest::RESULT_BODY_DECOMPRESSION_FAILED) << QByteArray();
    QTest::newRow("plain reply") << true << FakeReply::text(plain) << int(HttpRequest::RESULT_SUCCESS)
                                 << plain;
    // With gzip switched off the client neither asks for it nor unpacks it. The caller gets the
    // packed bytes although the reply is labelled gzip.
    QTest::newRow("not accepted: left as sent") << false << gzip_reply(packed)
                                                << int(HttpRequest::RESULT_SUCCESS) << packed;
}

void TestHttpRequest::gzip() {
    QFETCH(bool, accept);
    QFETCH(FakeReply, reply);
    QFETCH(int, result);
    QFETCH(QByteArray, body);
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/z", reply);
    HttpRequest request;
    request.set_accept_gzip(accept);
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/z"), HttpRequest::OK);
    const Outcome o = run.wait();
    QCOMPARE(o.result, result);
    QCOMPARE(o.body, body);
    QCOMPARE(service.log().first().header("Accept-Encoding"), accept ? QByteArray("gzip") : QByteArray());
}

void TestHttpRequest::framing_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("body");
    // 1000 bytes, so the cuts at 500 and 400 below fall well inside the body.
    const QByteArray body = QByteArray("0123456789").repeated(100);
    using F = FakeReply::Framing;
    FakeReply r = FakeReply::text(body);
    QTest::newRow("content-length") << r << int(HttpRequest::RESULT_SUCCESS) << body;
    r.framing = F::Chunked;
    QTest::newRow("chunked") << r << int(HttpRequest::RESULT_SUCCESS) << body;
    r.framing = F::CloseDelimited;
    QTest::newRow("close-delimited") << r << int(HttpRequest::RESULT_SUCCESS) << body;
    r = FakeReply::text(body);
    // Announces 1000 bytes and sends 500. The partial body is dropped: the expected body is empty.
    r.truncate_body_to = 500;
    QTest::newRow("shorter than Content-Length") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
    r = FakeReply::text(body);
    r.reset_mid_body = true;
    QTest::newRow("reset mid body") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
    // Only an orderly close ends a body that runs to the close.
    r = FakeReply::text(body);
    r.framing = F::CloseDelimited;
    r.reset_mid_body = true;
    QTest::newRow("reset mid body ended by the close") << r << int(HttpRequest::RESULT_CONNECTION_ERROR)
                                                       << QByteArray();
    r = FakeReply::text(body);
    r.framing = F::Chunked;
    r.truncate_body_to = 400;
    QTest::newRow("chunked cut short") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
    r = FakeReply();
    // The raw replies that follow reuse this r, so they keep close_after until r is assigned
    // afresh.
    r.close_after = true;
    // A chunk size is written in hexadecimal, and "zz" is no such number.
    r.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n";
    QTest::newRow("bad chunk size") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
    // The chunk of 3 bytes is complete, but the zero-sized chunk that ends the body never comes.
    // The close must not be taken for the end.
    r.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n";
    QTest::newRow("missing last chunk") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
    // The two lengths disagree, 3 against 4, so there is no telling where the body ends and the
    // reply is refused.
    r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd";
    QTest::newRow("two lengths") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
    // A 100 reply is only interim. The parser has to discard it and read the next status line as
    // the real answer.
    r.raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    QTest::newRow("interim reply skipped") << r << int(HttpRequest::RESULT_SUCCESS) << QByteArray("ok");
    r = FakeReply::text("byte by byte");
    r.framing = F::Chunked;
    r.headers.append(QPair<QByteArray, QByteArray>{"X-Long-Header", QByteArray(40, 'h')});
    // One byte at a time makes every token, the chunk sizes and line ends included, arrive split
    // across reads.
    r.trickle_ms = 1;
    QTest::newRow("trickled one byte at a time") << r << int(HttpRequest::RESULT_SUCCESS)
                                                 << QByteArray("byte by byte");
    // No body follows a 204 or a 304, whatever their headers announce.
    r = FakeReply();
    // The fresh FakeReply asks for no close, so the request has to complete on the headers.
    // Waiting for the 5 announced bytes would end in a failure.
    r.raw = "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n";
    QTest::newRow("204 announcing a length") << r << int(HttpRequest::RESULT_SUCCESS) << QByteArray();
    r.raw = "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n";
    QTest::newRow("304 announcing chunks") << r << int(HttpRequest::RESULT_SUCCESS) << QByteArray();
    r = FakeReply();
    r.close_after = true;
    r.raw = "HTTP/1.1 2\r\nContent-Length: 2\r\n\r\nok";
    QTest::newRow("status of one digit") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
    // The parser would frame the body by it while a caller looking the
    // header up finds none: one reply read two ways.
    r.raw = "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok";
    QTest::newRow("blank before a colon") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
    r.raw = "garbage\r\n\r\n";
    QTest::newRow("not http") << r << int(HttpRequest::RESULT_CONNECTION_ERROR) << QByteArray();
}

void TestHttpRequest::framing() {
    QFETCH(FakeReply, reply);
    QFETCH(int, result);
    QFETCH(QByteArray, body);
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/f", reply);
    HttpRequest request;
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/f"), HttpRequest::OK);
    const Outcome o = run.wait();
    QCOMPARE(o.result, result);
    QCOMPARE(o.body, body);
    if (result != HttpRequest::RESULT_SUCCESS) {
        // A broken reply reports status 0 even where a 200 line had been read, so a caller cannot
        // take it for an answer.
        QCOMPARE(o.status, 0);
    }
    QCOMPARE(service.count("GET", "/f"), 1);
}

void TestHttpRequest::head_has_no_body() {
    FakeService service;
    QVERIFY(service.listen());
    // The reply to HEAD announces a length but carries nothing after it.
    FakeReply r;
    r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n";
    service.route("HEAD", "/h", r);
    HttpRequest request;
    // Shorter than the Runner's 5 s wait, so a client that waited for the 1234 bytes would report
    // a timeout instead of no completion at all.
    request.set_timeout(2.0);
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/h", {}, Method::HEAD), HttpRequest::OK);
    const Outcome o = run.wait();
    QCOMPARE(o.result, int(HttpRequest::RESULT_SUCCESS));
    QVERIFY(o.headers.contains("Content-Length: 1234"));
}

void TestHttpRequest::body_size_limit() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/big", FakeReply::text(QByteArray(5000, 'b')));
    // A mebibyte of zeros packs to far less than the 4096-byte limit, so this fails only if the
    // limit is applied to the inflated bytes.
    service.route("GET", "/bomb", gzip_reply(gzipped(QByteArray(1 << 20, '\0'))));
    service.route("GET", "/fits", FakeReply::text(QByteArray(100, 'b')));
    for (const char *path : {"/big", "/bomb"}) {
        HttpRequest request;
        request.set_body_size_limit(4096);
        Runner run(request);
        QCOMPARE(request.request(service.base_url() + path), HttpRequest::OK);
        QCOMPARE(run.wait().result, int(HttpRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED));
    }
    HttpRequest request;
    request.set_body_size_limit(4096);
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/fits"), HttpRequest::OK);
    QCOMPARE(run.wait().result, int(HttpRequest::RESULT_SUCCESS));

    // A length announced past the limit fails on the headers, long before
    // the deadline, though no byte of the body ever comes.
    FakeReply announced;
    announced.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    service.route("GET", "/announced", announced);
    HttpRequest early;
    early.set_body_size_limit(4096);
    // The deadline lies far beyond the Runner's 5 s wait, so the result can only come from the
    // announced length.
    early.set_timeout(60.0);
    Runner early_run(early);
    QCOMPARE(early.request(service.base_url() + "/announced"), HttpRequest::OK);
    QCOMPARE(early_run.wait().result, int(HttpRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED));

    // Without a limit of its own a body kept in memory stops at the cap,
    // even when it arrives packed small; a download file takes it whole.
    const qint64 past_cap = HttpRequest::MAX_MEMORY_BODY_BYTES + 1;
    service.route("GET", "/huge", gzip_reply(gzipped(QByteArray(past_cap, '\0'))));
    QTemporaryDir dir;
    for (const bool to_file : {false, true}) {
        HttpRequest unlimited;
        if (to_file) {
            unlimited.set_download_file(dir.filePath(QStringLiteral("huge.bin")));
        }
        Runner huge(unlimited);
        QCOMPARE(unlimited.request(service.base_url() + "/huge"), HttpRequest::OK);
        QCOMPARE(huge.wait().result, int(to_file ? HttpRequest::RESULT_SUCCESS
                                                 : HttpRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED));
    }
    // The file holds the inflated size in full, which shows that the memory cap does not apply to
    // downloads.
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("huge.bin"))).size(), past_cap);
}

void TestHttpRequest::cant_connect() {
    HttpRequest request;
    Runner run(request);
    // A refused connection is no error of the call: request() returns OK and the failure arrives
    // with the signal.
    QCOMPARE(request.request(QStringLiteral("http://127.0.0.1:%1/x").arg(closed_port())), HttpRequest::OK);
    const Outcome o = run.wait();
    QCOMPARE(o.result, int(HttpRequest::RESULT_CANT_CONNECT));
    QCOMPARE(o.status, 0);
}

void TestHttpRequest::download_to_file() {
    FakeService service;
    QVERIFY(service.listen());
    // 60000 bytes sent in chunks. The file must contain the decoded body without any of the chunk
    // framing.
    const QByteArray content = QByteArray("PCK").repeated(20000);
    FakeReply reply = FakeReply::text(content);
    reply.framing = FakeReply::Framing::Chunked;
    service.route("GET", "/patch.pck", reply);
    QTemporaryDir dir;
    const QString path = dir.filePath("patch.pck");
    HttpRequest request;
    request.set_download_file(path);
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/patch.pck"), HttpRequest::OK);
    const Outcome o = run.wait();
    QCOMPARE(o.result, int(HttpRequest::RESULT_SUCCESS));
    QCOMPARE(o.status, 200);
    // The content went to the file, so the signal carries an empty body. Callers have to read the
    // path they set.
    QVERIFY(o.body.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void TestHttpRequest::failed_download_leaves_no_file_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("result");
    FakeReply r = FakeReply::text(QByteArray(100000, 'p'));
    // The service stops after 60000 of the announced 100000 bytes, when part of the download may
    // already have been written.
    r.truncate_body_to = 60000;
    QTest::newRow("cut short") << r << int(HttpRequest::RESULT_CONNECTION_ERROR);
    r = FakeReply::text(QByteArray(100000, 'p'));
    r.reset_mid_body = true;
    QTest::newRow("reset") << r << int(HttpRequest::RESULT_CONNECTION_ERROR);
    r = gzip_reply("not gzip");
    QTest::newRow("broken gzip") << r << int(HttpRequest::RESULT_BODY_DECOMPRESSION_FAILED);
}

void TestHttpRequest::failed_download_leaves_no_file() {
    QFETCH(FakeReply, reply);
    QFETCH(int, result);
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/patch.pck", reply);
    QTemporaryDir dir;
    const QString path = dir.filePath("patch.pck");
    HttpRequest request;
    request.set_download_file(path);
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/patch.pck"), HttpRequest::OK);
    QCOMPARE(run.wait().result, result);
    QVERIFY(!QFile::exists(path));
    // Hidden files are listed too, so a partial download left under another name would also be
    // found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

void TestHttpRequest::download_file_cant_open() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/patch.pck", FakeReply::text("data"));
    QTemporaryDir dir;
    HttpRequest request;
    // The parent directories do not exist and are not created. As with a refused connection,
    // request() returns OK and the signal reports the failure.
    request.set_download_file(dir.filePath("missing/dir/patch.pck"));
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/patch.pck"), HttpRequest::OK);
    QCOMPARE(run.wait().result, int(HttpRequest::RESULT_DOWNLOAD_FILE_CANT_OPEN));
}

void TestHttpRequest::destroyed_mid_flight_emits_nothing() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/held", FakeReply::held());
    int completions = 0;
    auto *request = new HttpRequest;
    // Counted by a plain lambda, because the sender is deleted during the test. Its connection
    // goes with it, before the local counter does.
    connect(request, &HttpRequest::request_completed, this, [&] { ++completions; });
    QCOMPARE(request->request(service.base_url() + "/held"), HttpRequest::OK);
    // Waits until the service has the request, so the deletion really happens with an exchange
    // under way.
    QVERIFY(service.wait_for_requests(1));
    delete request;
    QTRY_COMPARE(service.open_connections(), 0);  // the socket went with it
    service.release(0, FakeReply::text("too late"));
    drain_events(service);
    QCOMPARE(completions, 0);
}

void TestHttpRequest::cancel_emits_nothing() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/held", FakeReply::held());
    HttpRequest request;
    Runner run(request);
    QCOMPARE(request.request(service.base_url() + "/held"), HttpRequest::OK);
    QVERIFY(service.wait_for_requests(1));
    request.cancel_request();
    // The object is free again as soon as cancel_request() returns, without waiting for the socket
    // to close.
    QVERIFY(!request.is_busy());
    QTRY_COMPARE(service.open_connections(), 0);
    drain_events(service);
    QCOMPARE(run.count(), 0);
}

void TestHttpRequest::deleting_in_completion_is_safe() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/x", FakeReply::text("x"));
    // A QPointer turns null when its object is destroyed, which is how the test later sees that
    // the deletion took place.
    QPointer<HttpRequest> request = new HttpRequest;
    bool done = false;
    connect(request, &HttpRequest::request_completed, this, [&] {
        // Deletes the sender from inside its own signal. After emitting, HttpRequest must not
        // touch its members again, or this would use freed memory.
        delete request.data();
        done = true;
    });
    QCOMPARE(request->request(service.base_url() + "/x"), HttpRequest::OK);
    QTRY_VERIFY(done);
    QVERIFY(request.isNull());
    // Runs the loop once more, so that events still queued for the deleted object would show up
    // here.
    drain_events(service);
}

void TestHttpRequest::tls_data() {
    QTest::addColumn<bool>("served_by_our_ca");
    QTest::addColumn<bool>("trust_our_ca");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("result");
    QTest::newRow("pinned CA") << true << true << "127.0.0.1" << int(HttpRequest::RESULT_SUCCESS);
    // The same certificate has to be valid for the name localhost as well as for the address
    // 127.0.0.1.
    QTest::newRow("by name") << true << true << "localhost" << int(HttpRequest::RESULT_SUCCESS);
    QTest::newRow("another CA's certificate") << false << true << "127.0.0.1"
                                              << int(HttpRequest::RESULT_TLS_HANDSHAKE_ERROR);
    // The server is the same as in the first row; only the client's options differ. Without the CA
    // passed in, the handshake must fail.
    QTest::newRow("default store does not know the test CA")
        << true << false << "127.0.0.1" << int(HttpRequest::RESULT_TLS_HANDSHAKE_ERROR);
}

void TestHttpRequest::tls() {
    QFETCH(bool, served_by_our_ca);
    QFETCH(bool, trust_our_ca);
    QFETCH(QString, host);
    QFETCH(int, result);
    FakeService service;
    const TestCa::Leaf &leaf = tls_.leaf(served_by_our_ca);
    service.enable_tls(leaf.certificate, leaf.key);
    QVERIFY(service.listen());
    service.route("GET", "/api/v1/auth/verify", FakeReply::json(QJsonObject{{"success", true}}));
    HttpRequest request;
    // Either the test CA's PEM text is given as the trusted authority, or default options leave
    // the choice to the client.
    request.set_tls_options(trust_our_ca ? TlsClientOptions{{tls_.ca().certificate().toPem()}} : TlsClientOptions{});
    Runner run(request);
    QCOMPARE(request.request(QStringLiteral("https://%1:%2/api/v1/auth/verify").arg(host).arg(service.port()),
                             {"Authorization: Bearer secret"}),
             HttpRequest::OK);
    const Outcome o = run.wait(10000);
    QCOMPARE(o.result, result);
    if (result == HttpRequest::RESULT_SUCCESS) {
        QCOMPARE(o.body, QByteArray("{\"success\":true}"));
        QCOMPARE(service.count("GET", "/api/v1/auth/verify"), 1);
    } else {
        // A failed handshake reports status 0, and the empty log shows that the request was held
        // back until the certificate had been accepted.
        QCOMPARE(o.status, 0);
        QVERIFY(service.log().isEmpty());  // nothing, token included, went out
    }
}

void TestHttpRequest::host_header_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("expected");
    // The port is left out only when it is the default of the scheme in use: 443 with TLS, 80
    // without. The two crossed rows below keep it.
    QTest::newRow("https default") << true << "game.example.test" << 443 << QByteArray("game.example.test");
    QTest::newRow("http default") << false << "game.example.test" << 80 << QByteArray("game.example.test");
    QTest::newRow("https on 80") << true << "h.test" << 80 << QByteArray("h.test:80");
    QTest::newRow("http on 443") << false << "h.test" << 443 << QByteArray("h.test:443");
    QTest::newRow("explicit port") << false << "127.0.0.1" << 3000 << QByteArray("127.0.0.1:3000");
    // The address itself contains colons, so it is put in brackets to keep the port apart.
    QTest::newRow("ipv6") << false << "::1" << 8080 << QByteArray("[::1]:8080");
    // A name with non-ASCII letters goes out in its ASCII (Punycode) form.
    QTest::newRow("idn") << true << QString::fromUtf8("bücher.example") << 443
                         << QByteArray("xn--bcher-kva.example");
}

void TestHttpRequest::host_header() {
    QFETCH(bool, tls);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, expected);
    // Needs no service: the header is worked out from the endpoint alone. The rows carry the port
    // as int, and all of them fit 16 bits.
    HttpEndpoint endpoint{tls, host, quint16(port)};
    QCOMPARE(endpoint.host_header(), expected);
}

// QTEST_MAIN supplies the application object, whose event loop the sockets, timers and spies above
// depend on.
QTEST_MAIN(TestHttpRequest)
#include "test_http_request.moc"
