#include "ballsort/ball_palette.h"
#include "widgets/ball_marks.h"
#include "widgets/tube_sprites.h"

#include <QImage>
#include <QSet>
#include <QtTest>

namespace {

constexpr int DIAMETER = 40;

QImage ball_image(TubeSprites &sprites, int ball, bool highlighted = false) {
    return sprites.ball(ball, DIAMETER, 1.0, highlighted, 1.0).toImage();
}

// Where the picture is near white: the mark's fill, the part that carries
// the shape.
QByteArray white_mask(const QImage &image) {
    QByteArray mask;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            mask.append(c.alpha() > 200 && c.red() > 225 && c.green() > 225 && c.blue() > 225 ? '1' : '0');
        }
    }
    return mask;
}

}  // namespace

class TestTubeSprites : public QObject {
    Q_OBJECT

private slots:
    // Every colour gets its own shape: the white parts of the twelve marked
    // balls are twelve different masks, each of a fair size.
    void each_colour_has_its_own_mark() {
        TubeSprites sprites;
        sprites.set_marks(true);
        QSet<QByteArray> masks;
        const int disc_pixels = DIAMETER * DIAMETER;
        for (int colour = 0; colour < ball_palette::SIZE; ++colour) {
            const QByteArray mask = white_mask(ball_image(sprites, colour));
            const qsizetype lit = mask.count('1');
            QVERIFY2(lit > disc_pixels / 40, qPrintable(ball_marks::name(colour)));
            masks.insert(mask);
        }
        QCOMPARE(masks.size(), ball_palette::SIZE);
        // The mark follows the colour index, not the ball value.
        QCOMPARE(white_mask(ball_image(sprites, 13)), white_mask(ball_image(sprites, 1)));
    }

    void names_are_distinct() {
        QSet<QString> names;
        for (int colour = 0; colour < ball_marks::COUNT; ++colour) {
            names.insert(ball_marks::name(colour));
        }
        QCOMPARE(names.size(), ball_marks::COUNT);
    }

    void marks_leave_plain_and_hidden_balls_alone_data() {
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("plain") << false;
        QTest::newRow("selected tube") << true;
    }

    // Plain sprites are not touched by the marks (today's pictures stay as
    // they are), marked ones differ from them, and a hidden ball keeps its
    // "?" whatever the setting.
    void marks_leave_plain_and_hidden_balls_alone() {
        QFETCH(bool, highlighted);
        TubeSprites never_marked;
        TubeSprites toggled;
        for (int colour = 0; colour < ball_palette::SIZE; ++colour) {
            toggled.set_marks(true);
            const QImage marked = ball_image(toggled, colour, highlighted);
            toggled.set_marks(false);
            const QImage plain = ball_image(toggled, colour, highlighted);
            QCOMPARE(plain, ball_image(never_marked, colour, highlighted));
            QVERIFY(marked != plain);
            if (!highlighted) {
                QCOMPARE(white_mask(plain).count('1'), 0);
            }
        }
        toggled.set_marks(true);
        QCOMPARE(ball_image(toggled, -1, highlighted), ball_image(never_marked, -1, highlighted));
    }
};

QTEST_MAIN(TestTubeSprites)
#include "test_tube_sprites.moc"
