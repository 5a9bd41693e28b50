// The selected tube as the player sees it: brighter and larger, with every
// ball still the colour it was, since matching colours is the whole game.
#include "core/global_translations.h"
#include "ballsort/ball_palette.h"
#include "widgets/tube_sprites.h"
#include "widgets/tube_view.h"

#include <QImage>
#include <QtTest>

namespace {

// The mean colour of the 5x5 pixels around `at`.
QColor mean_around(const QImage &picture, const QPointF &at) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = picture.pixelColor(at.toPoint() + QPoint(dx, dy));
            r += c.redF();
            g += c.greenF();
            b += c.blueF();
            ++n;
        }
    }
    return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
}

double hue_distance(const QColor &a, const QColor &b) {
    const double d = std::abs(a.hsvHueF() - b.hsvHueF()) * 360.0;
    return std::min(d, 360.0 - d);
}

// The tube's picture, and where each of its balls and the glass above them
// were, plain or selected.
struct TubeShot {
    QImage picture;
    QList<QPointF> balls;
    QPointF glass;
};

TubeShot shoot(TubeView &view, bool selected) {
    view.set_highlighted(selected);
    TubeShot shot;
    shot.picture = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int slot = 0; slot < view.balls().size(); ++slot) {
        shot.balls.append(view.ball_centre(slot));
    }
    shot.glass = view.ball_centre(view.capacity() - 1);
    return shot;
}

}  // namespace

class TestTubeView : public QObject {
    Q_OBJECT
private slots:
    void selected_balls_keep_their_hue_data();
    void selected_balls_keep_their_hue();
};

void TestTubeView::selected_balls_keep_their_hue_data() {
    QTest::addColumn<BallTube>("balls");
    // Every colour of the board, three to a tube under an empty top slot.
    for (int first = 0; first < ball_palette::SIZE; first += 3) {
        QTest::addRow("colours %d to %d", first, first + 2) << BallTube{first, first + 1, first + 2};
    }
}

void TestTubeView::selected_balls_keep_their_hue() {
    QFETCH(BallTube, balls);
    TubeSprites sprites;
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    TubeView view(0, sprites, texts);
    view.set_tube(balls, 4);
    const TubeShot plain = shoot(view, false);
    const TubeShot selected = shoot(view, true);
    QVERIFY(selected.picture.size() == plain.picture.size());

    for (int slot = 0; slot < balls.size(); ++slot) {
        const QColor before = mean_around(plain.picture, plain.balls.at(slot));
        const QColor after = mean_around(selected.picture, selected.balls.at(slot));
        const QString ball = QStringLiteral("colour %1: %2 became %3").arg(balls.at(slot)).arg(before.name(), after.name());
        // What is painted is the palette's colour, before any highlight.
        QVERIFY2(hue_distance(before, ball_palette::colour_of(balls.at(slot))) < 2.0, qPrintable(ball));
        QVERIFY2(hue_distance(before, after) < 3.0, qPrintable(ball));
        QVERIFY2(after.lightnessF() > before.lightnessF(), qPrintable(ball));
    }
    // The glass is lit too, so the selection shows on an emptier tube.
    QVERIFY(mean_around(selected.picture, selected.glass).lightnessF() >
            mean_around(plain.picture, plain.glass).lightnessF() + 0.05);
}

QTEST_MAIN(TestTubeView)
#include "test_tube_view.moc"
