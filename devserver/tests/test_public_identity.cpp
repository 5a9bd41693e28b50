/*
 * Checks that a player's address is masked for others and shown whole to its owner. One table
 * feeds a single test, which sends a name through the service's mask, then through public_name
 * with two different ids, and last through the client's mask. A second test covers the ids that
 * decide who counts as the owner.
 */
#include "public_identity.h"

#include "core/game_format.h"

#include <QTest>

using namespace devserver;

class TestPublicIdentity : public QObject {
    Q_OBJECT
private slots:
    void masked_address_data();
    void masked_address();
    void owner_sees_their_own_name();
};

void TestPublicIdentity::masked_address_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("masked");
    QTest::newRow("long local part") << "alice@example.com" << "al**e@example.com";
    QTest::newRow("four characters") << "abcd@tovi.test" << "ab**d@tovi.test";
    QTest::newRow("three characters") << "bob@tovi.test" << "b**@tovi.test";
    QTest::newRow("one character") << "b@tovi.test" << "b**@tovi.test";
    QTest::newRow("empty local part") << "@tovi.test" << "***@tovi.test";
    // The last at sign divides the address, so the local part is a@b: three characters, of which
    // one is kept.
    QTest::newRow("two at signs") << "a@b@tovi.test" << "a**@tovi.test";
    QTest::newRow("at signs kept out of the mask") << "xy@@@@wz@tovi.test" << "xy**z@tovi.test";
    // Lengths count whole code points: these five keep the first two and the last, and no
    // surrogate pair is cut.
    QTest::newRow("letter outside the basic plane")
        << QString::fromUtf8("\xF0\x9F\x98\x80" "abc" "\xF0\x9F\x98\x80" "@t.test")
        << QString::fromUtf8("\xF0\x9F\x98\x80" "a**" "\xF0\x9F\x98\x80" "@t.test");
    QTest::newRow("plain name") << "Practice opponent (bot)" << "Practice opponent (bot)";
}

void TestPublicIdentity::masked_address() {
    QFETCH(QString, name);
    QFETCH(QString, masked);
    QCOMPARE(masked_email(name), masked);
    QCOMPARE(public_name(1, 2, name), masked);
    // A client that masks what it is sent must show the service's mask.
    QCOMPARE(game_format::mask_email(masked), masked);
}

void TestPublicIdentity::owner_sees_their_own_name() {
    QCOMPARE(public_name(7, 7, QStringLiteral("alice@example.com")), QStringLiteral("alice@example.com"));
    // No viewer (a signed-out reader) is nobody's owner.
    QCOMPARE(public_name(0, 0, QStringLiteral("alice@example.com")), QStringLiteral("al**e@example.com"));
}

QTEST_GUILESS_MAIN(TestPublicIdentity)
#include "test_public_identity.moc"
