#include "widgets/floating_signs.h"

#include "support/paint_counter.h"

#include <QImage>
#include <QRandomGenerator>
#include <QScreen>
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

    // A frame repaints only what the signs left and entered, yet what the
    // window shows after any number of frames is the layer drawn whole at
    // that moment: no trace where a sign was, none cut off where it is.
    void frames_add_up_to_the_whole_picture_data() {
        QTest::addColumn<bool>("stars");
        QTest::addColumn<QSize>("size");
        QTest::newRow("upright money signs, small phone") << false << QSize(360, 640);
        QTest::newRow("rocking stars and balls, tall phone") << true << QSize(412, 915);
    }

    void frames_add_up_to_the_whole_picture() {
        QFETCH(bool, stars);
        QFETCH(QSize, size);
        QWidget screen;
        screen.resize(size);
        auto *signs = new FloatingSigns(&screen);
        signs->set_backdrop(FloatingSigns::Backdrop::Diagonal, QColor(40, 20, 90), QColor(10, 60, 40));
        QRandomGenerator random(20261230);
        signs->set_sprites(stars ? FloatingSigns::star_field(30, 15, 40.0, random)
                                 : FloatingSigns::money_signs(14, random));
        PaintCounter counter;
        signs->installEventFilter(&counter);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The test moves the signs itself, frame by frame.
        signs->frame_timer()->stop();
        // The first paint, then the one with the signs' pictures made.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 2, 10000);

        const auto shown = [&screen] {
            return screen.screen()->grabWindow(screen.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const auto frame = [&](double seconds) {
            const int before = counter.paints;
            signs->advance_to(seconds);
            QTRY_VERIFY_WITH_TIMEOUT(counter.paints > before, 10000);
        };
        const auto whole = [signs] { return signs->grab().toImage().convertToFormat(QImage::Format_RGB32); };

        frame(3.0);
        const QImage first = shown();
        QCOMPARE(first, whole());
        // Frames at the timer's pace, then a jump, as after a stall.
        for (int i = 1; i <= 6; ++i) {
            frame(3.0 + i * FloatingSigns::FRAME_MS / 1000.0);
        }
        frame(4.5);
        const QImage later = shown();
        QVERIFY(later != first);
        QCOMPARE(later, whole());
    }

    // Signs that keep clear sway only in the rows the controls leave free,
    // wherever the controls stand and as they move; with no row tall enough
    // for a still sign, that sign is not shown.
    void signs_keep_clear_of_the_controls() {
        QWidget screen;
        screen.resize(360, 640);
        auto *signs = new FloatingSigns(&screen);
        signs->set_backdrop(FloatingSigns::Backdrop::Vertical, QColor(40, 20, 90), QColor(10, 10, 20));
        QRandomGenerator random(20261230);
        signs->set_sprites(FloatingSigns::star_field(6, 15, 40.0, random));
        QList<QWidget *> bars;
        for (int i = 0; i < 3; ++i) {
            auto *bar = new QWidget(&screen);
            bar->setObjectName(QStringLiteral("bar %1").arg(i));
            bar->setGeometry(10, 120 + 200 * i, 340, 70);
            bars.append(bar);
        }
        // One narrow control: a sign beside it keeps its place.
        auto *badge = new QWidget(&screen);
        badge->setGeometry(150, 20, 60, 40);
        signs->keep_clear_of({bars.at(0), bars.at(1), bars.at(2), badge});
        PaintCounter counter;
        signs->installEventFilter(&counter);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The first paint, then the one with the signs' pictures made.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 2, 10000);

        const auto crossings = [&] {
            QStringList found;
            for (int i = 0; i < signs->sprite_count(); ++i) {
                const FloatingSigns::Sprite &s = signs->sprites().at(i);
                if (!s.keeps_clear || !signs->shows(i)) {
                    continue;
                }
                for (int step = 0; step < 1200; ++step) {
                    const QPointF centre = signs->pose_at(i, step * 0.05).centre;
                    const QRectF disc(centre - QPointF(s.size, s.size) / 2.0, QSizeF(s.size, s.size));
                    const auto behind = std::find_if(bars.begin(), bars.end(), [&](const QWidget *bar) {
                        return bar->isVisible() && disc.intersects(QRectF(bar->geometry()));
                    });
                    if (behind != bars.end() || disc.intersects(QRectF(badge->geometry()))) {
                        found.append(QStringLiteral("sign %1 at %2 s").arg(i).arg(step * 0.05));
                        break;
                    }
                }
            }
            return found;
        };
        const auto shown = [signs] {
            int count = 0;
            for (int i = 0; i < signs->sprite_count(); ++i) {
                count += signs->sprites().at(i).keeps_clear && signs->shows(i) ? 1 : 0;
            }
            return count;
        };
        QStringList found;
        QTRY_VERIFY2_WITH_TIMEOUT((found = crossings()).isEmpty(), qPrintable(found.join(QLatin1Char('\n'))), 10000);
        QCOMPARE(shown(), 15);

        // The bars move, then one is hidden: the signs follow.
        for (int i = 0; i < 3; ++i) {
            bars.at(i)->move(10, 60 + 220 * i);
        }
        QTRY_VERIFY2_WITH_TIMEOUT((found = crossings()).isEmpty(), qPrintable(found.join(QLatin1Char('\n'))), 10000);
        bars.at(1)->hide();
        QTRY_VERIFY2_WITH_TIMEOUT((found = crossings()).isEmpty(), qPrintable(found.join(QLatin1Char('\n'))), 10000);
        QCOMPARE(shown(), 15);

        // Bars everywhere, with gaps too low for a ball: no ball is shown.
        bars.at(1)->show();
        for (int i = 0; i < 3; ++i) {
            bars.at(i)->setGeometry(0, 30 + 220 * i, 360, 200);
        }
        QTRY_COMPARE_WITH_TIMEOUT(shown(), 0, 10000);
        QVERIFY(crossings().isEmpty());
    }
};

QTEST_MAIN(TestFloatingSigns)
#include "test_floating_signs.moc"
