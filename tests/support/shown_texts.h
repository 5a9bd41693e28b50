#pragma once

#include "support/app_fixture.h"
#include "support/other_languages.h"
#include "widgets/card_row.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <QtTest>

// What a player reads on `root`: the text of every label and button under
// it that is not hidden, and of every line a card paints (CardRow), as
// "name: text" lines in the order the widgets were made, a message box's
// own text included. Widgets named in `except`
// are left out (the texts a screen takes from the shared, translated table).
inline QStringList shown_texts(QWidget *root, const QStringList &except = {}) {
    QStringList texts;
    if (!root) {
        return texts;
    }
    if (auto *box = qobject_cast<QMessageBox *>(root)) {
        texts.append(QStringLiteral("title: ") + box->windowTitle());
        texts.append(QStringLiteral("text: ") + box->text());
    }
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (widget->isHidden() || except.contains(widget->objectName())) {
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            texts.append(label->objectName() + QStringLiteral(": ") + label->text());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            texts.append(button->objectName() + QStringLiteral(": ") + button->text());
        } else if (auto *card = qobject_cast<CardRow *>(widget)) {
            for (const CardRow::Text &line : card->texts()) {
                texts.append(line.name + QStringLiteral(": ") + line.text);
            }
        }
    }
    return texts;
}

// The text of the label or painted line named `name` in `in` (`in` itself
// when it is a card that paints its lines), the first made; empty when
// there is none.
inline QString text_named(QWidget *in, const QString &name) {
    if (!in) {
        return {};
    }
    if (auto *card = qobject_cast<CardRow *>(in)) {
        if (const std::optional<CardRow::Text> line = card->text_named(name)) {
            return line->text;
        }
    }
    if (const QLabel *label = in->findChild<QLabel *>(name)) {
        return label->text();
    }
    for (const CardRow *card : in->findChildren<CardRow *>()) {
        if (const std::optional<CardRow::Text> line = card->text_named(name)) {
            return line->text;
        }
    }
    return {};
}

// What `look` reads (QStringList look(AppFixture &)) in an app on an
// English device and in one on a device in `locale`: the same, something
// (more than `at_least` lines), and no key that no table holds.
template <typename Look>
void check_reads_alike(const QString &locale, Look look, qsizetype at_least = 1) {
    QStringList in_english;
    {
        AppFixture english;
        QVERIFY(english.ok());
        in_english = look(english);
        QCOMPARE(english.translations->unknown_keys(), QStringList());
    }
    QVERIFY2(in_english.size() > at_least, qPrintable(in_english.join(QLatin1Char('\n'))));
    AppFixture other(locale);
    QVERIFY(other.ok());
    QVERIFY(other.translations->current_language() != QLatin1String("en"));
    QCOMPARE(look(other), in_english);
    QCOMPARE(other.translations->unknown_keys(), QStringList());
}
