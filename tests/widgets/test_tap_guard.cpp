// A tap that opens a screen stays off the screen it opened.
#include "widgets/tap_guard.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QtTest>

#include <memory>

namespace {

// Two screens in one window: the first one's button opens the second, the
// way a screen switch does, and the guard is told.
struct Stage {
    QWidget window;
    QStackedLayout *stack = new QStackedLayout(&window);
    QPushButton *open = new QPushButton(QStringLiteral("OPEN"));
    QPushButton *target = new QPushButton(QStringLiteral("TUBE"));  // under the same spot
    TapGuard guard;
    qint64 now = 1000;

    Stage() {
        stack->addWidget(open);
        stack->addWidget(target);
        window.resize(360, 640);
        guard.set_clock([this] { return now; });
        guard.set_interval_ms(400);
        guard.install();
        QObject::connect(open, &QPushButton::clicked, &window, [this] {
            stack->setCurrentWidget(target);
            guard.guard(target);
        });
    }
};

}  // namespace

class TestTapGuard : public QObject {
    Q_OBJECT
private slots:
    void taps_after_opening_data();
    void taps_after_opening();
};

void TestTapGuard::taps_after_opening_data() {
    QTest::addColumn<QList<int>>("taps");  // ms after the opening tap's press; a negative one is a double tap
    QTest::addColumn<int>("taken");        // by the new screen

    QTest::newRow("double tap") << QList<int>{-150} << 0;
    QTest::newRow("three quick taps") << QList<int>{150, 300} << 0;
    QTest::newRow("a tap after a pause") << QList<int>{450} << 1;
    QTest::newRow("quick, then after a pause") << QList<int>{200, 700} << 1;
}

void TestTapGuard::taps_after_opening() {
    QFETCH(QList<int>, taps);
    QFETCH(int, taken);
    Stage s;
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QSignalSpy clicked(s.target, &QPushButton::clicked);

    QTest::mouseClick(s.open, Qt::LeftButton);
    QCOMPARE(s.stack->currentWidget(), s.target);
    for (const int at : taps) {
        s.now = 1000 + std::abs(at);
        if (at < 0) {
            QTest::mouseDClick(s.target, Qt::LeftButton);
        } else {
            QTest::mouseClick(s.target, Qt::LeftButton);
        }
    }
    QCOMPARE(int(clicked.size()), taken);
    QVERIFY(!s.target->isDown());
}

QTEST_MAIN(TestTapGuard)
#include "test_tap_guard.moc"
