/*
 * Checks that a row of texts is found by its key, that the text for a language code is picked from
 * it with English as the fallback, and that {name} placeholders are filled from a hash. Qt Test
 * runs a slot once for each row that the matching _data slot adds, so a new case is one more row.
 */
#include "core/local_text.h"

#include <QtTest>

namespace {

// The columns are key, English, French, Creole and Spanish. The second row leaves French and
// Spanish empty to exercise the fallback.
constexpr LocalText TABLE[] = {
    {u"greeting", u"Hello", u"Bonjour", u"Bonjou", u"Hola"},
    {u"half", u"Only English", u"", u"Sèlman kreyòl", u""},
};

}  // namespace

class TestLocalText : public QObject {
    Q_OBJECT
private slots:
    void text_in_a_language_data();
    void text_in_a_language();
    void unknown_key_is_not_found();
    void placeholders_data();
    void placeholders();
};

void TestLocalText::text_in_a_language_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "greeting" << "en" << "Hello";
    QTest::newRow("French") << "greeting" << "fr" << "Bonjour";
    QTest::newRow("Creole") << "greeting" << "ht" << "Bonjou";
    QTest::newRow("Spanish") << "greeting" << "es" << "Hola";
    QTest::newRow("another language is English") << "greeting" << "de" << "Hello";
    QTest::newRow("no language is English") << "greeting" << "" << "Hello";
    QTest::newRow("codes are exact") << "greeting" << "FR" << "Hello";
    QTest::newRow("a text left empty is English") << "half" << "fr" << "Only English";
    QTest::newRow("a text given stands") << "half" << "ht" << "Sèlman kreyòl";
}

void TestLocalText::text_in_a_language() {
    QFETCH(QString, key);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    const LocalText *row = LocalText::find(TABLE, key);
    // find() gives null for an unknown key, so the test stops here before row is used.
    QVERIFY(row);
    QCOMPARE(row->in(language).toString(), expected);
}

void TestLocalText::unknown_key_is_not_found() {
    QCOMPARE(LocalText::find(TABLE, u"farewell"), nullptr);
    QCOMPARE(LocalText::find(TABLE, u""), nullptr);
    // An empty table holds no match, even for a key that TABLE has.
    QCOMPARE(LocalText::find({}, u"greeting"), nullptr);
}

void TestLocalText::placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("each name once") << "{app} {v} is ready" << "Tovi 1.2 is ready";
    QTest::newRow("repeated name") << "{v}/{v}" << "1.2/1.2";
    QTest::newRow("unknown name stays") << "{app} {who}" << "Tovi {who}";
    QTest::newRow("lone braces stay") << "a { b } c {" << "a { b } c {";
    // A value that looks like a placeholder is not filled in its turn.
    QTest::newRow("one pass") << "{trap}" << "{app}";
    QTest::newRow("no placeholders") << "plain" << "plain";
}

void TestLocalText::placeholders() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The value of trap is itself a placeholder: a second pass over the result would turn {trap}
    // into Tovi instead of leaving {app}.
    const QHash<QString, QString> values{{QStringLiteral("app"), QStringLiteral("Tovi")},
                                         {QStringLiteral("v"), QStringLiteral("1.2")},
                                         {QStringLiteral("trap"), QStringLiteral("{app}")}};
    QCOMPARE(LocalText::fill(text, values), expected);
}

QTEST_MAIN(TestLocalText)
#include "test_local_text.moc"
