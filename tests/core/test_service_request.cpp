/*
 * Drives ServiceRequest against a fake service on loopback and checks what the caller's handler is
 * told, and when. A Rig holds the service, the config, the session and an owner object; each test
 * starts it, sets a route, then builds a request on top. Some routes answer at once. Others hold
 * the call until the test releases it, which lets a test look at a call while it is still in
 * flight. The tests cover the reading of replies, the headers, the three calling policies, a
 * failed start, the owner's deletion and the time-out.
 */
#include "core/config.h"
#include "core/global_session.h"
#include "core/service_request.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

// Makes the type known to Qt's meta-type system, through which the test table stores it in a
// column.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// A service on loopback, a Config pointed at it and a session, as a screen
// has them.
struct Rig {
    // Tests declare the Rig before a request on the stack, so the request is destroyed first. This
    // order matters: a request goes with its owner, and an owner that died first would delete an
    // object that lives on the stack.
    QTemporaryDir data;
    FakeService service;
    std::unique_ptr<Config> config;
    std::unique_ptr<GlobalSession> session;
    QObject owner;

    // Must succeed before config or session is used, as both pointers are null until then. The
    // service has to listen first, because the config is built from its port.
    bool start() {
        if (!data.isValid() || !service.listen()) {
            return false;
        }
        // The lookup answers each name with an empty string, so settings from the machine's
        // environment cannot redirect the test.
        config = std::make_unique<Config>(AppFixture::local_settings(service.port()),
                                          [](const char *) { return QString(); });
        session = std::make_unique<GlobalSession>(data.path(), QStringLiteral("pass"));
        return true;
    }
    // The reply of one call, waited for on the loop.
    std::optional<ServiceReply> one_call(ServiceRequest &request, const QString &path) {
        std::optional<ServiceReply> got;
        // A refused call may still have filled the result, since a failed start runs the handler
        // before get() returns. That is why the value is returned here and not nullopt.
        if (!request.get(path, [&got](const ServiceReply &reply) { got = reply; })) {
            return got;
        }
        // The handler runs from the event loop, so the loop has to turn while waiting. Running out
        // of time yields nullopt, which callers see as a failed check.
        if (!QTest::qWaitFor([&got] { return got.has_value(); })) {
            return std::nullopt;
        }
        return got;
    }
};

}  // namespace

class TestServiceRequest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void reply_shapes_data();
    void reply_shapes();
    void headers_data();
    void headers();
    void one_at_a_time_refuses_a_second_call();
    void newer_call_replaces_older();
    void fire_and_forget_sends_and_waits_for_nothing();
    void call_that_cannot_start();
    void owner_gone_before_the_reply();
    void own_time_out_ends_a_call_the_service_holds();
};

// The columns keep apart three things that are easily confused: whether the body is JSON, whether
// the call went well (ok), and whether the service says so (success). An HTML page with status 200
// is ok without being JSON, while a proper JSON object with status 400 is not ok.
void TestServiceRequest::reply_shapes_data() {
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<int>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");

    const auto object = [](const QByteArray &body, int status = 200) { return FakeReply::text(body, status); };
    QTest::newRow("success object") << object(R"({"success":true,"message":"Done"})") << int(ServiceReply::Json::Object)
                                    << true << true << "Done";
    QTest::newRow("refusal with message, 400")
        << object(R"({"success":false,"message":"Busy"})", 400) << int(ServiceReply::Json::Object) << false << false
        << "Busy";
    // The field must be the JSON value true; the text "true" does not count.
    QTest::newRow("success as text is no success")
        << object(R"({"success":"true"})") << int(ServiceReply::Json::Object) << true << false << "";
    QTest::newRow("numeric message as text") << object(R"({"message":42})") << int(ServiceReply::Json::Object)
                                             << true << false << "42";
    QTest::newRow("array") << object(R"([1,2])") << int(ServiceReply::Json::Array) << true << false << "";
    QTest::newRow("not JSON") << object("<html>oops</html>") << int(ServiceReply::Json::None) << true << false << "";
    QTest::newRow("empty body") << object("") << int(ServiceReply::Json::None) << true << false << "";
    // The service closes the connection without an answer. The handler still gets a reply, with no
    // JSON and not ok.
    FakeReply dropped;
    dropped.close_without_reply = true;
    QTest::newRow("connection dropped") << dropped << int(ServiceReply::Json::None) << false << false << "";
}

void TestServiceRequest::reply_shapes() {
    QFETCH(FakeReply, answer);
    QFETCH(int, json);
    QFETCH(bool, ok);
    QFETCH(bool, success);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY(rig.start());
    // The route carries the /api/v1 prefix while the call below asks for /thing, so the prefix
    // comes from the config.
    rig.service.route("GET", "/api/v1/thing", answer);
    ServiceRequest request(*rig.config, rig.session.get(), &rig.owner);
    const std::optional<ServiceReply> reply = rig.one_call(request, QStringLiteral("/thing"));
    QVERIFY(reply);
    // Even the dropped connection counts as sent: this flag tells whether the call went out, not
    // whether it was answered.
    QVERIFY(reply->sent);
    QCOMPARE(int(reply->json), json);
    QCOMPARE(reply->ok(), ok);
    QCOMPARE(reply->says_success(), success);
    QCOMPARE(reply->message, message);
    QVERIFY(!request.busy());
}

// The token goes out when the user is signed in and the request sends tokens. With no token the
// header is absent, unless an empty bearer is allowed, and then it is the bare word "Bearer".
// Allowing the empty form changes nothing for a signed-in user.
void TestServiceRequest::headers_data() {
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<bool>("sends_token");
    QTest::addColumn<bool>("empty_bearer");
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("signed in") << true << true << false << QByteArray("Bearer tok-9");
    QTest::newRow("signed out") << false << true << false << QByteArray();
    QTest::newRow("anonymous call") << true << false << false << QByteArray();
    QTest::newRow("signed out, empty bearer") << false << true << true << QByteArray("Bearer");
    QTest::newRow("signed in, empty bearer allowed") << true << true << true << QByteArray("Bearer tok-9");
}

void TestServiceRequest::headers() {
    QFETCH(bool, signed_in);
    QFETCH(bool, sends_token);
    QFETCH(bool, empty_bearer);
    QFETCH(QByteArray, authorization);
    Rig rig;
    QVERIFY(rig.start());
    rig.service.route("POST", "/api/v1/thing", FakeReply::text("{}"));
    if (signed_in) {
        rig.session->save_session(QJsonObject{{QStringLiteral("id"), 1}}, QStringLiteral("tok-9"));
    }
    ServiceRequest request(*rig.config, rig.session.get(), &rig.owner);
    request.set_sends_token(sends_token);
    request.set_sends_empty_bearer(empty_bearer);
    bool done = false;
    QVERIFY(request.post(QStringLiteral("/thing"), QJsonObject{{QStringLiteral("a"), 1}},
                         [&done](const ServiceReply &) { done = true; }));
    QTRY_VERIFY(done);
    const FakeRequest sent = rig.service.log().value(0);
    // Trimmed, so that "Bearer" with a space after it matches as well. An absent header compares
    // equal to the empty value in the table.
    QCOMPARE(sent.header("Authorization").trimmed(), authorization);
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.json(), (QJsonObject{{QStringLiteral("a"), 1}}));
}

void TestServiceRequest::one_at_a_time_refuses_a_second_call() {
    Rig rig;
    QVERIFY(rig.start());
    // The held reply keeps the first call in flight, so the second one is sure to meet a busy
    // request.
    rig.service.route("GET", "/api/v1/thing", FakeReply::held());
    ServiceRequest request(*rig.config, rig.session.get(), &rig.owner, ServiceRequest::Policy::OneAtATime);
    int first = 0;
    int second = 0;
    QVERIFY(request.get(QStringLiteral("/thing"), [&first](const ServiceReply &) { ++first; }));
    // Refused with false and without running its handler, unlike a call that cannot start, which
    // does run it.
    QVERIFY(!request.get(QStringLiteral("/thing"), [&second](const ServiceReply &) { ++second; }));
    QVERIFY(request.busy());
    QVERIFY(rig.service.wait_for_requests(1));
    // Held calls are numbered from 0 in the order they arrived.
    rig.service.release(0, FakeReply::text("{}"));
    QTRY_COMPARE(first, 1);
    QVERIFY(!request.busy());
    QCOMPARE(second, 0);
    QCOMPARE(rig.service.log().size(), 1);
    // Once answered, the next call goes out.
    QVERIFY(request.get(QStringLiteral("/thing"), [](const ServiceReply &) {}));
    QVERIFY(rig.service.wait_for_requests(2));
}

void TestServiceRequest::newer_call_replaces_older() {
    Rig rig;
    QVERIFY(rig.start());
    rig.service.route("GET", "/api/v1/thing", FakeReply::held());
    ServiceRequest request(*rig.config, rig.session.get(), &rig.owner, ServiceRequest::Policy::NewerReplacesOlder);
    QStringList answers;
    QVERIFY(request.get(QStringLiteral("/thing"), [&answers](const ServiceReply &) { answers << "old"; }));
    // Waits until the older call has reached the service, so that the newer one replaces a call
    // truly in flight and not one still unsent.
    QVERIFY(rig.service.wait_for_requests(1));
    QVERIFY(request.get(QStringLiteral("/thing"), [&answers](const ServiceReply &r) { answers << r.message; }));
    QVERIFY(rig.service.wait_for_requests(2));
    // The older call is answered first on purpose: if it were still listened to, "old" would enter
    // the list and the comparison below could never succeed.
    rig.service.release(0, FakeReply::text(R"({"message":"first"})"));
    rig.service.release(1, FakeReply::text(R"({"message":"second"})"));
    QTRY_COMPARE(answers, QStringList{QStringLiteral("second")});
    QVERIFY(!request.busy());
}

void TestServiceRequest::fire_and_forget_sends_and_waits_for_nothing() {
    Rig rig;
    QVERIFY(rig.start());
    rig.service.route("POST", "/api/v1/notifications/3/read", FakeReply::text("{}"));
    ServiceRequest request(*rig.config, rig.session.get(), &rig.owner, ServiceRequest::Policy::FireAndForget);
    bool handled = false;
    // A handler may be passed under this policy but is not run. The second post follows at once
    // and is accepted, so calls do not block each other here.
    QVERIFY(request.post(QStringLiteral("/notifications/3/read"), QJsonObject(),
                         [&handled](const ServiceReply &) { handled = true; }));
    QVERIFY(request.post(QStringLiteral("/notifications/3/read"), QJsonObject()));
    QVERIFY(rig.service.wait_for_requests(2));
    // Waiting for both calls to end first gives a wrongly kept handler its chance to run before
    // the flag is checked.
    QTRY_VERIFY(!request.busy());
    QVERIFY(!handled);
}

void TestServiceRequest::call_that_cannot_start() {
    Rig rig;
    QVERIFY(rig.start());
    // Overrides the service's base address with an ftp one, which the request rejects as an
    // invalid parameter before anything is sent.
    Config unusable(AppFixture::local_settings(rig.service.port()), [](const char *name) {
        return QByteArray(name) == "TOVI_API_BASE" ? QStringLiteral("ftp://127.0.0.1") : QString();
    });
    ServiceRequest request(unusable, rig.session.get(), &rig.owner, ServiceRequest::Policy::OneAtATime);
    std::optional<ServiceReply> got;
    // The handler has already run when get() returns false, so the checks below need no event
    // loop.
    QVERIFY(!request.get(QStringLiteral("/thing"), [&got](const ServiceReply &reply) { got = reply; }));
    // Told at once, so the caller frees what it locked; nothing is in flight.
    QVERIFY(got);
    QVERIFY(!got->sent);
    QCOMPARE(got->start_error, HttpRequest::ERR_INVALID_PARAMETER);
    QVERIFY(!got->ok());
    QVERIFY(!request.busy());
    QCOMPARE(rig.service.log().size(), 0);
}

void TestServiceRequest::owner_gone_before_the_reply() {
    Rig rig;
    QVERIFY(rig.start());
    rig.service.route("GET", "/api/v1/thing", FakeReply::held());
    // On the heap, because the test deletes the owner itself and the request is deleted along with
    // it.
    auto *owner = new QObject;
    auto *request = new ServiceRequest(*rig.config, rig.session.get(), owner);
    bool handled = false;
    QVERIFY(request->get(QStringLiteral("/thing"), [&handled](const ServiceReply &) { handled = true; }));
    QVERIFY(rig.service.wait_for_requests(1));
    // A QPointer turns null when its object is destroyed, so it can be asked safely after the
    // deletion.
    QPointer<ServiceRequest> alive(request);
    delete owner;
    QVERIFY(!alive);
    // The request went with its owner, and its connection with it.
    QTRY_COMPARE(rig.service.open_connections(), 0);
    QVERIFY(!handled);
}

// A caller's own time-out replaces the standard one: a held call ends with
// a time-out (and its handler runs once) instead of waiting the standard
// seconds.
void TestServiceRequest::own_time_out_ends_a_call_the_service_holds() {
    Rig rig;
    QVERIFY(rig.start());
    rig.service.route("GET", "/api/v1/slow", FakeReply::held());
    ServiceRequest request(*rig.config, rig.session.get(), &rig.owner);
    // In seconds. It lies well below the five seconds that one_call waits by default, so the
    // request's own limit is what ends the call.
    request.set_timeout(0.2);
    const std::optional<ServiceReply> reply = rig.one_call(request, QStringLiteral("/slow"));
    QVERIFY(reply);
    QCOMPARE(reply->result, int(HttpRequest::RESULT_TIMEOUT));
    QVERIFY(!reply->is_object());
}

// Supplies main() with an application object and runs the slots in the order they are declared.
QTEST_MAIN(TestServiceRequest)
#include "test_service_request.moc"
