#include "widgets/floating_signs.h"

#include <QImage>
#include <QWidget>
#include <QtTest>

namespace {

// Close enough: the gradient's first and last rows are its end colours,
// give or take rounding.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

}  // namespace

class TestFloatingSigns : public QObject {
    Q_OBJECT
private slots:
    // The backdrop is drawn when painted, so whatever happened to the layer
    // since (new sizes, new colours), a picture of it shows the gradient as
    // it is now, top to bottom of its current size.
    void backdrop_follows_size_and_colours_data() {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("second");
        QTest::newRow("small phone, then a tall one") << QSize(360, 640) << QSize(412, 915);
        QTest::newRow("tall, then wide and short") << QSize(412, 915) << QSize(640, 200);
    }

    void backdrop_follows_size_and_colours() {
        QFETCH(QSize, first);
        QFETCH(QSize, second);
        const QColor top(40, 20, 90), bottom(10, 10, 20), new_top(200, 40, 40), new_bottom(20, 120, 30);
        QWidget screen;
        screen.resize(first);
        auto *signs = new FloatingSigns(&screen);
        signs->set_backdrop(FloatingSigns::Backdrop::Vertical, top, bottom);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        const auto check = [signs](QSize size, QColor from, QColor to) {
            QCOMPARE(signs->size(), size);
            const QImage picture = signs->grab().toImage();
            QCOMPARE(picture.size(), size * signs->devicePixelRatioF());
            QVERIFY(near(picture.pixelColor(size.width() / 2, 0), from));
            QVERIFY(near(picture.pixelColor(size.width() / 2, picture.height() - 1), to));
        };
        check(first, top, bottom);

        // Resized twice before the next paint: only the last size counts.
        screen.resize(first / 2);
        screen.resize(second);
        QTRY_COMPARE_WITH_TIMEOUT(signs->size(), second, 10000);
        check(second, top, bottom);

        signs->set_backdrop(FloatingSigns::Backdrop::Vertical, new_top, new_bottom);
        check(second, new_top, new_bottom);
    }
};

QTEST_MAIN(TestFloatingSigns)
#include "test_floating_signs.moc"
