/*
 * Checks the text that describes a tube of balls, and the names given to tubes and colours. The
 * contents test runs once for each data row, passing the balls from the bottom up and comparing
 * the whole sentence. Both tests build their own translations with an empty data directory, so the
 * expected words are the en_US ones.
 */
#include "core/global_translations.h"
#include "ballsort/ball_palette.h"
#include "ballsort/tube_description.h"

#include <QSet>
#include <QtTest>

class TestTubeDescription : public QObject {
    Q_OBJECT

private slots:
    void contents_data() {
        QTest::addColumn<BallTube>("balls");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << BallTube{} << 4 << "Empty.";
        QTest::newRow("hidden under a run") << BallTube{-1, 0, 0} << 4 << "From the bottom: hidden, red, red. 3 of 4 places.";
        // Ball 13 wraps to 13 - 12 = 1, so it reads blue just like the ball 1 above it.
        QTest::newRow("full, colours wrap at twelve") << BallTube{13, 1, 11, 10, 6} << 5
                                                      << "From the bottom: blue, blue, violet, light pink, cyan. 5 of 5 places.";
    }

    void contents() {
        QFETCH(BallTube, balls);
        QFETCH(int, capacity);
        QFETCH(QString, text);
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        QCOMPARE(tube_description::contents(balls, capacity, texts), text);
    }

    void names() {
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        QCOMPARE(tube_description::name(0, texts), QStringLiteral("Tube 1"));
        QSet<QString> colours;
        for (int ball = 0; ball < ball_palette::SIZE; ++ball) {
            colours.insert(ball_palette::colour_name(ball, texts));
        }
        colours.insert(ball_palette::colour_name(-1, texts));
        // A set drops duplicates, so the count reaches SIZE + 1 only if the palette names and the
        // name for the hidden ball -1 all differ.
        QCOMPARE(colours.size(), ball_palette::SIZE + 1);
    }
};

QTEST_GUILESS_MAIN(TestTubeDescription)
#include "test_tube_description.moc"
