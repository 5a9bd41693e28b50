// The account screens' rules (registration form, profile formatting,
// password change) against a started reference service: what the service
// answers is what the screens read, and the links they hand out lead to
// its pages.
#include "service_fixture.h"

#include "core/config.h"
#include "core/global_translations.h"
#include "core/http_request.h"
#include "screen/password_change.h"
#include "screen/profile_format.h"
#include "screen/register_form.h"
#include "support/app_fixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using devserver::testing::ServiceFixture;

namespace {

constexpr int WAIT_MS = 20'000;

struct Answer {
    int result = -1;
    int status = 0;
    QByteArray body;
};

// One request set up the way the screens set up theirs.
Answer call(Config &config, HttpRequest::Method method, const QString &url, const QString &token = {},
            const QJsonObject &body = {}) {
    HttpRequest request;
    config.configure_http_request(request);
    QStringList headers{QStringLiteral("Content-Type: application/json")};
    if (!token.isEmpty()) {
        headers << QStringLiteral("Authorization: Bearer ") + token;
    }
    QSignalSpy done(&request, &HttpRequest::request_completed);
    const QByteArray bytes =
        method == HttpRequest::Method::POST ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray();
    if (request.request(url, headers, method, bytes) != HttpRequest::OK || !done.wait(WAIT_MS)) {
        return {};
    }
    const QList<QVariant> args = done.takeFirst();
    return {args.at(0).toInt(), args.at(1).toInt(), args.at(3).toByteArray()};
}

register_form::Outcome register_player(Config &config, const register_form::Input &input) {
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    if (!register_form::first_problem(input, texts).isEmpty()) {
        return {register_form::Outcome::Kind::Error, register_form::first_problem(input, texts), {}, {}};
    }
    const Answer answer = call(config, HttpRequest::Method::POST, config.get_api_url(QStringLiteral("/register")),
                               {}, register_form::request_body(input));
    return register_form::read_reply(answer.result, answer.status, answer.body, QStringLiteral("127.0.0.1"), texts);
}

}  // namespace

class TestAccountFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void register_read_the_profile_and_follow_its_links();
};

void TestAccountFlow::register_read_the_profile_and_follow_its_links() {
    devserver::ServiceSettings settings;
    settings.latest_version = QStringLiteral("1.4.0");
    settings.latest_build = 14;
    ServiceFixture service(settings);
    Config config(AppFixture::local_settings(service.service().port()), [](const char *) { return QString(); });

    // Registration as the form sends it: a phone with separators, blanks
    // around the password, no referral code.
    const register_form::Input ana{QStringLiteral("Haiti (+509)"), QStringLiteral(" +509 (37) 12-3456 "),
                                   QStringLiteral("ana@tovi.test"), QStringLiteral("  secret-pass "), QString()};
    const register_form::Outcome registered = register_player(config, ana);
    QCOMPARE(int(registered.kind), int(register_form::Outcome::Kind::SignedIn));
    QVERIFY(!registered.token.isEmpty());
    QCOMPARE(registered.user.value("email").toString(), QStringLiteral("ana@tovi.test"));

    // The same account again: the service's refusal is what the line shows.
    const register_form::Outcome again = register_player(config, ana);
    QCOMPARE(int(again.kind), int(register_form::Outcome::Kind::Error));
    QCOMPARE(again.message, QStringLiteral("An account with this email already exists"));

    // The profile, as the profile screen shows it.
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    const Answer profile_answer =
        call(config, HttpRequest::Method::GET, config.get_api_url(QStringLiteral("/users/profile")), registered.token);
    QCOMPARE(profile_answer.status, 200);
    const QJsonObject profile = QJsonDocument::fromJson(profile_answer.body).object();
    QCOMPARE(profile_format::display_name(profile, texts), QStringLiteral("+50937123456"));
    QCOMPARE(profile_format::country(profile), QStringLiteral("+509 - Haiti"));
    const QRegularExpression shown_date(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}  \\d{1,2}h[ap]m$"));
    QVERIFY2(shown_date.match(profile_format::date(profile.value("created_at"))).hasMatch(),
             qPrintable(profile.value("created_at").toString()));
    QVERIFY2(shown_date.match(profile_format::date(profile.value("last_login"))).hasMatch(),
             qPrintable(profile.value("last_login").toString()));
    QCOMPARE(profile_format::total_games(profile), QStringLiteral("0"));
    QCOMPARE(profile_format::coins(profile.value("played_balance"), texts), QStringLiteral("0.00 coins"));
    const QString code = profile_format::referral_code(profile);
    QVERIFY(!code.isEmpty());

    // The referral link leads to the service's invitation page, which shows
    // the code; a friend registering with it is told about the bonus that
    // comes with their first deposit.
    const QString link = profile_format::referral_link(config.get_base_url(), code);
    const Answer page = call(config, HttpRequest::Method::GET, link);
    QCOMPARE(page.status, 200);
    QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("<p class=\"code\">") + code + QStringLiteral("</p>")));
    QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("first deposit")));
    const register_form::Outcome friend_reply =
        register_player(config, {QStringLiteral("Chile (+56)"), QStringLiteral("+56 9 1234 5678"),
                                 QStringLiteral("friend@tovi.test"), QStringLiteral("friend-pass"), QLatin1Char(' ') + code});
    QCOMPARE(int(friend_reply.kind), int(register_form::Outcome::Kind::SignedIn));

    // The settings screen's download page names the latest build.
    const Answer download = call(config, HttpRequest::Method::GET, config.get_base_url() + "/download/tovikasu");
    QCOMPARE(download.status, 200);
    QVERIFY(QString::fromUtf8(download.body).contains(QStringLiteral("1.4.0 (build 14)")));

    // Password change: refused with the service's message, then done.
    const auto change = [&](const QString &current, const QString &fresh) {
        if (!password_change::first_problem(current, fresh, fresh, texts).isEmpty()) {
            return password_change::Outcome{false, password_change::first_problem(current, fresh, fresh, texts)};
        }
        const Answer answer = call(config, HttpRequest::Method::POST,
                                   config.get_api_url(QStringLiteral("/users/change-password")), registered.token,
                                   {{"current_password", current.trimmed()},
                                    {"new_password", fresh.trimmed()},
                                    {"confirm_password", fresh.trimmed()}});
        return password_change::read_reply(answer.result, answer.status, answer.body, texts);
    };
    QCOMPARE(change(QStringLiteral("wrong-pass"), QStringLiteral("brand-new")).toast,
             QStringLiteral("❌ Current password is incorrect"));
    const password_change::Outcome changed = change(QStringLiteral("secret-pass"), QStringLiteral("brand-new"));
    QVERIFY2(changed.changed, qPrintable(changed.toast));
    QCOMPARE(changed.toast, QStringLiteral("✅ Password changed successfully!"));
}

QTEST_MAIN(TestAccountFlow)
#include "test_account_flow.moc"
