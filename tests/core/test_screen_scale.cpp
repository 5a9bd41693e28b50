/*
 * Checks how a window size becomes a scale factor, and how that factor turns drawn sizes into
 * pixels. Each _data slot fills a table whose rows feed the slot of the same name. One pair covers
 * the factor, the other the rounding and the lower limits of the three size methods.
 */
#include "core/screen_scale.h"

#include <QtTest>

class TestScreenScale : public QObject {
    Q_OBJECT
private slots:
    void follows_the_window_data();
    void follows_the_window();
    void sizes_data();
    void sizes();
};

void TestScreenScale::follows_the_window_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("factor");

    // The factor is the smaller of width / 720 and height / 1280. For 412 x 915 that is 0.572
    // against 0.715, so the width decides.
    QTest::newRow("small phone") << QSize(360, 640) << 0.5;
    QTest::newRow("common phone, taller") << QSize(412, 915) << 412.0 / 720.0;
    QTest::newRow("opening size") << QSize(450, 800) << 0.625;
    QTest::newRow("as drawn") << QSize(720, 1280) << 1.0;
    QTest::newRow("tall large phone") << QSize(1080, 2400) << 1.5;
    QTest::newRow("short and wide: the height limits") << QSize(1280, 720) << 0.5625;
    QTest::newRow("far below a phone") << QSize(120, 200) << ScreenScale::MIN_FACTOR;
    QTest::newRow("a wall") << QSize(4000, 8000) << ScreenScale::MAX_FACTOR;
    // A size with no area gives the neutral factor 1, not the lower limit.
    QTest::newRow("not laid out yet") << QSize(0, 0) << 1.0;
    QTest::newRow("invalid") << QSize(-1, -1) << 1.0;
}

void TestScreenScale::follows_the_window() {
    QFETCH(QSize, window);
    QFETCH(double, factor);
    QCOMPARE(ScreenScale::for_window(window).factor(), factor);
}

void TestScreenScale::sizes_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("dp");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("font_px");
    QTest::addColumn<int>("touch_px");

    QTest::newRow("as drawn") << 1.0 << 84.0 << 84 << 84 << 84;
    // 30 x 0.572 = 17.16, which rounds to 17; a touch size is raised to at least 44.
    QTest::newRow("rounded") << 0.572 << 30.0 << 17 << 17 << 44;
    QTest::newRow("large") << 1.5 << 28.0 << 42 << 42 << 44;
    // 22 x 0.5 = 11, but a font stops shrinking at 14.
    QTest::newRow("small text stays legible") << 0.5 << 22.0 << 11 << 14 << 44;
    QTest::newRow("a hairline never vanishes") << 0.4 << 1.0 << 1 << 14 << 44;
    QTest::newRow("nothing is nothing") << 2.0 << 0.0 << 0 << 14 << 44;
    QTest::newRow("negative is nothing") << 2.0 << -3.0 << 0 << 14 << 44;
    QTest::newRow("not a number falls back to 1") << qQNaN() << 10.0 << 10 << 14 << 44;
}

void TestScreenScale::sizes() {
    QFETCH(double, factor);
    QFETCH(double, dp);
    QFETCH(int, px);
    QFETCH(int, font_px);
    QFETCH(int, touch_px);
    const ScreenScale scale(factor);
    QCOMPARE(scale.px(dp), px);
    QCOMPARE(scale.font_px(dp), font_px);
    QCOMPARE(scale.touch_px(dp), touch_px);
}

QTEST_MAIN(TestScreenScale)
#include "test_screen_scale.moc"
