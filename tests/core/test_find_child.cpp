#include "support/find_child.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// child<T>() is how every screen test reaches a control; a control that is
// missing must fail the test by name, not end the whole run with a null
// pointer.
class TestFindChild : public QObject {
    Q_OBJECT
private slots:
    void finds_a_child_by_name_and_type();
    void a_missing_child_fails_and_stands_in_data();
    void a_missing_child_fails_and_stands_in();
    void the_next_test_still_runs();

private:
    bool stand_in_used_ = false;
};

void TestFindChild::finds_a_child_by_name_and_type() {
    QWidget screen;
    auto *button = new QPushButton(&screen);
    button->setObjectName(QStringLiteral("ok_button"));
    QCOMPARE(child<QPushButton>(&screen, "ok_button"), button);
}

void TestFindChild::a_missing_child_fails_and_stands_in_data() {
    QTest::addColumn<bool>("with_screen");
    QTest::addColumn<bool>("wrong_type");
    QTest::newRow("no such name") << true << false;
    QTest::newRow("the name on another type") << true << true;
    QTest::newRow("no screen at all") << false << false;
}

void TestFindChild::a_missing_child_fails_and_stands_in() {
    QFETCH(bool, with_screen);
    QFETCH(bool, wrong_type);
    QWidget screen;
    auto *label = new QLabel(&screen);
    label->setObjectName(wrong_type ? QStringLiteral("ok_button") : QStringLiteral("title"));

    QEXPECT_FAIL("", "the child is missing, so child<T>() fails the test", Continue);
    QPushButton *button = child<QPushButton>(with_screen ? &screen : nullptr, "ok_button");
    QVERIFY(button);
    // The stand-in can be used as the real one would be, and is nothing a
    // later lookup or the screen's picture would take for a control.
    button->click();
    QVERIFY(button->objectName().isEmpty());
    QVERIFY(button->isHidden());
    QVERIFY(!screen.findChild<QPushButton *>(QStringLiteral("ok_button")));
    stand_in_used_ = true;
}

void TestFindChild::the_next_test_still_runs() {
    QVERIFY(stand_in_used_);
}

QTEST_MAIN(TestFindChild)
#include "test_find_child.moc"
