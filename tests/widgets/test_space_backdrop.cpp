// The game screen's sky: its motion repaints the sky around the screen's
// widgets, never the widgets themselves, adds up frame by frame to the
// picture drawn whole, and stops while nobody sees it.
#include "widgets/space_backdrop.h"

#include <QPainter>
#include <QtTest>

namespace {

// A widget over the sky that counts its paints, as a tube would.
class Counter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        ++paints;
        QPainter(this).fillRect(rect().adjusted(4, 4, -4, -4), QColor(255, 255, 255, 60));
    }
};

struct Screen {
    QWidget page;
    SpaceBackdrop *sky = new SpaceBackdrop(true, &page);
    QList<Counter *> tubes;

    Screen() {
        page.resize(412, 915);
        sky->setGeometry(page.rect());
        sky->lower();
        // Tubes over much of the screen, as on a board of twelve.
        for (int i = 0; i < 12; ++i) {
            auto *tube = new Counter(&page);
            tube->setGeometry(20 + (i % 6) * 64, 200 + (i / 6) * 240, 56, 220);
            tubes.append(tube);
        }
    }
    int tube_paints() const {
        int n = 0;
        for (const Counter *t : tubes) {
            n += t->paints;
        }
        return n;
    }
};

}  // namespace

class TestSpaceBackdrop : public QObject {
    Q_OBJECT
private slots:
    void frames_leave_the_widgets_alone() {
        Screen s;
        s.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.page));
        QTRY_VERIFY(s.tube_paints() >= 12);  // the first picture paints them all
        QVERIFY(s.sky->is_running());
        const int before = s.tube_paints();
        const int frames = s.sky->frames_drawn();
        QTRY_VERIFY_WITH_TIMEOUT(s.sky->frames_drawn() >= frames + 5, 10000);
        QCoreApplication::processEvents();  // the last frame's repaint, if any
        QCOMPARE(s.tube_paints(), before);
    }

    // A frame redraws only where something moved; after two frames at one
    // moment (each twinkles half the stars) the sky must be the picture
    // drawn whole for that moment: no glow left where a particle was, no
    // star missed or drawn twice.
    void frames_add_up_to_the_whole_picture_data() {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone field, small phone") << true << QSize(360, 640);
        QTest::newRow("full field, tall phone") << false << QSize(412, 915);
    }
    void frames_add_up_to_the_whole_picture() {
        QFETCH(bool, phone);
        QFETCH(QSize, size);
        double now = 10.0;
        QWidget page;
        page.resize(size);
        auto *sky = new SpaceBackdrop(phone, &page);
        sky->set_clock([&now] { return now; });
        sky->setGeometry(page.rect());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(!sky->picture().isNull());
        const QImage first = sky->picture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(first, sky->picture_at(now).convertToFormat(QImage::Format_RGB32));

        // Seconds on: every particle is far from where it was drawn.
        now += 5.0;
        const int frames = sky->frames_drawn();
        QTRY_VERIFY_WITH_TIMEOUT(sky->frames_drawn() >= frames + 2, 10000);
        const QImage later = sky->picture().convertToFormat(QImage::Format_RGB32);
        QVERIFY(later != first);
        QCOMPARE(later, sky->picture_at(now).convertToFormat(QImage::Format_RGB32));
    }

    void stops_while_hidden() {
        Screen s;
        s.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.page));
        QVERIFY(s.sky->is_running());
        s.page.hide();
        QVERIFY(!s.sky->is_running());
        s.page.show();
        QVERIFY(s.sky->is_running());
        s.sky->set_animated(false);
        QVERIFY(!s.sky->is_running());
    }
};

QTEST_MAIN(TestSpaceBackdrop)
#include "test_space_backdrop.moc"
