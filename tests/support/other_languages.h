#pragma once

#include <QString>
#include <QtTest>

// The three languages besides English, as the rows of a "locale" column.
inline void add_other_language_rows() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("Creole") << QStringLiteral("ht_HT");
    QTest::newRow("French") << QStringLiteral("fr_FR");
    QTest::newRow("Spanish") << QStringLiteral("es_ES");
}
