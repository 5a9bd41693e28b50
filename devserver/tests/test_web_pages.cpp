/*
 * Requests the server's two HTML pages, `/download/tovikasu` and `/join`, over real HTTP and
 * checks status, content type and text. The tests are driven by tables: a row gives the settings
 * or the raw address, then what the page must show and must not show. Several rows put markup,
 * quotes or control characters into a setting or the query, to see them escaped or refused. The
 * last test tries other methods and a path below the download page, and checks that the number of
 * users stays the same.
 */
#include "service_fixture.h"

#include "database.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

namespace {

// Copies what the tests look at, since the network reply is gone once `fetch` returns. Without an
// HTTP answer `status` is 0, which matches no expected status, so the caller's comparison fails.
struct Page {
    int status = 0;
    QByteArray content_type;
    QString text;
};

// `target` is sent as written (path and raw query), so the test decides
// every byte of the address.
Page fetch(ServiceFixture &f, const QByteArray &method, const QByteArray &target) {
    // The manager is the parent of the reply, so it has to live until the body has been read.
    QNetworkAccessManager network;
    // The address is taken as already encoded, so `%20` is not encoded again to `%2520`.
    // StrictMode makes a malformed address invalid instead of quietly repairing it.
    const QUrl url = QUrl::fromEncoded(f.service().base_url().toUtf8() + target, QUrl::StrictMode);
    // A HEAD sent as a custom verb would have the manager wait for a body.
    QNetworkReply *reply = method == "HEAD" ? network.head(QNetworkRequest(url))
                                            : network.sendCustomRequest(QNetworkRequest(url), method);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // isFinished() comes first because the spy cannot see a signal sent before it was attached,
    // and the wait would then run its full ten seconds. A timeout only warns here; the caller's
    // status check is what fails.
    if (!reply->isFinished() && !finished.wait(10'000))
        qWarning("no answer to %s", target.constData());
    Page page;
    page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    page.content_type = reply->rawHeader("Content-Type");
    // The body can be read after an error status too, which the 404 and 405 rows depend on.
    page.text = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return page;
}

}  // namespace

// Each table row is a separate call of its test slot with a new fixture, so the settings of one
// row cannot show up in the next.
class TestWebPages : public QObject {
    Q_OBJECT
private slots:
    void download_page_names_the_latest_build_data();
    void download_page_names_the_latest_build();
    void join_page_data();
    void join_page();
    void pages_are_read_only_data();
    void pages_are_read_only();
};

void TestWebPages::download_page_names_the_latest_build_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("download_url");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("published") << "2.3.0" << "https://downloads.tovi.test/app.apk"
                               << QStringList{"2.3.0 (build 9)", "href=\"https://downloads.tovi.test/app.apk\""}
                               << QStringList{"No download is published"};
    // The absent text is `href="http` and not just `href=`, which leaves the page free to hold
    // relative links.
    QTest::newRow("nothing published") << "2.3.0" << ""
                                       << QStringList{"2.3.0 (build 9)", "No download is published"}
                                       << QStringList{"href=\"http"};
    // Only web addresses become links; anything else is not offered.
    QTest::newRow("not a web address") << "2.3.0" << "javascript:alert(1)"
                                       << QStringList{"No download is published"}
                                       << QStringList{"javascript:"};
    // Covers both places where a setting lands: the version in the text and the address in an
    // attribute. The escaped `a=1&amp;b=2` does not contain `a=1&b`, so the absent check finds
    // only the raw form.
    QTest::newRow("markup in the settings") << "<b>\"2\"</b>" << "https://d.tovi.test/get?a=1&b=2"
                                            << QStringList{"&lt;b&gt;&quot;2&quot;&lt;/b&gt; (build 9)",
                                                           "href=\"https://d.tovi.test/get?a=1&amp;b=2\""}
                                            << QStringList{"<b>", "a=1&b"};
}

void TestWebPages::download_page_names_the_latest_build() {
    QFETCH(QString, version);
    QFETCH(QString, download_url);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    ServiceSettings settings;
    settings.latest_version = version;
    // Fixed for all rows, which is why they expect `(build 9)`. The settings must be complete
    // before the fixture is built from them.
    settings.latest_build = 9;
    settings.download_url = download_url;
    ServiceFixture f(settings);
    const Page page = fetch(f, "GET", "/download/tovikasu");
    QCOMPARE(page.status, 200);
    QCOMPARE(page.content_type, QByteArray("text/html; charset=utf-8"));
    QVERIFY(page.text.startsWith(QStringLiteral("<!DOCTYPE html>")));
    for (const QString &text : present)
        QVERIFY2(page.text.contains(text), qPrintable(text + QStringLiteral(" missing from:\n") + page.text));
    for (const QString &text : absent)
        QVERIFY2(!page.text.contains(text), qPrintable(text));
}

void TestWebPages::join_page_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("shown");  // the code's element, or the notice
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("a code") << QByteArray("/join?ref=ABCD2345") << "<p class=\"code\">ABCD2345</p>"
                            << QStringList{};
    // The blanks are decoded and then trimmed, so the element holds the bare code.
    QTest::newRow("percent-encoded blanks around it") << QByteArray("/join?ref=%20ABCD2345%20")
                                                      << "<p class=\"code\">ABCD2345</p>" << QStringList{};
    QTest::newRow("markup") << QByteArray("/join?ref=%3Cscript%3Ealert(1)%3C%2Fscript%3E")
                            << "<p class=\"code\">&lt;script&gt;alert(1)&lt;/script&gt;</p>"
                            << QStringList{"<script>"};
    // The query has to be split before it is decoded: `%26` stands for an ampersand inside the
    // code, and decoding first would end the code at `c`.
    QTest::newRow("quotes and ampersand") << QByteArray("/join?ref=a%22b%27c%26d")
                                          << "<p class=\"code\">a&quot;b&#39;c&amp;d</p>"
                                          << QStringList{"a\"b"};
    // No query, an empty `ref` and a query without `ref` all get the same notice, and the value of
    // a parameter with another name is not shown.
    QTest::newRow("no query") << QByteArray("/join") << "carries no code" << QStringList{"class=\"code\""};
    QTest::newRow("empty code") << QByteArray("/join?ref=") << "carries no code" << QStringList{"class=\"code\""};
    QTest::newRow("another parameter only") << QByteArray("/join?code=ABCD2345") << "carries no code"
                                            << QStringList{"ABCD2345"};
    // A refused code is not repeated on the page: the 65 letters must be absent, and the next row,
    // with a line feed and an escape character inside, must have no code element.
    QTest::newRow("far too long") << QByteArray("/join?ref=") + QByteArray(65, 'A') << "does not carry a valid code"
                                  << QStringList{QString(65, QLatin1Char('A'))};
    QTest::newRow("control characters") << QByteArray("/join?ref=AB%0ACD%1B") << "does not carry a valid code"
                                        << QStringList{"class=\"code\""};
}

void TestWebPages::join_page() {
    QFETCH(QByteArray, target);
    QFETCH(QString, shown);
    QFETCH(QStringList, absent);
    ServiceFixture f;
    const Page page = fetch(f, "GET", target);
    // A missing or refused code is no HTTP error: the page still comes with 200 and shows a notice
    // in place of the code.
    QCOMPARE(page.status, 200);
    QCOMPARE(page.content_type, QByteArray("text/html; charset=utf-8"));
    QVERIFY2(page.text.contains(shown), qPrintable(page.text));
    for (const QString &text : absent)
        QVERIFY2(!page.text.contains(text), qPrintable(text));
    // Every page tells how to get the app and where the code goes.
    QVERIFY(page.text.contains(QStringLiteral("href=\"/download/tovikasu\"")));
    QVERIFY(page.text.contains(QStringLiteral("No account yet? Register")));
}

void TestWebPages::pages_are_read_only_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("has_body");
    // HEAD gets the status of a GET but no body, while the refusals with 405 and 404 do carry one.
    QTest::newRow("HEAD download") << QByteArray("HEAD") << QByteArray("/download/tovikasu") << 200 << false;
    QTest::newRow("HEAD join") << QByteArray("HEAD") << QByteArray("/join?ref=ABCD2345") << 200 << false;
    QTest::newRow("POST download") << QByteArray("POST") << QByteArray("/download/tovikasu") << 405 << true;
    QTest::newRow("DELETE join") << QByteArray("DELETE") << QByteArray("/join?ref=ABCD2345") << 405 << true;
    // A further segment after the known path is not served as the download page.
    QTest::newRow("below the download page") << QByteArray("GET") << QByteArray("/download/tovikasu/x") << 404
                                             << true;
}

void TestWebPages::pages_are_read_only() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(bool, has_body);
    ServiceFixture f;
    // One user exists before the request, so the final count of 1 shows that none was added and
    // none removed.
    f.player(QStringLiteral("a@tovi.test"), 0);
    const Page page = fetch(f, method, target);
    QCOMPARE(page.status, status);
    QCOMPARE(!page.text.isEmpty(), has_body);
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM users").toInt(), 1);
}

QTEST_MAIN(TestWebPages)
#include "test_web_pages.moc"
