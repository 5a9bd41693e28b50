/*
 * Holds a TintedLabel against a MeasuredLabel given the same text, font, box and colour, both over
 * one vertical gradient, and compares their pixels from a single grab. It also checks the work
 * saved: glyph_pictures_made() must not grow when only the colour changes, while a PaintCounter
 * shows that the repainted region stays within the bands from ink(). The tests read those bands
 * after a paint, which comes from showing the window or from the grab in pictures(). Anything that
 * moves the glyphs must bring new bands and matching pixels again.
 */
#include "widgets/tinted_label.h"

#include "support/paint_counter.h"
#include "support/picture_difference.h"
#include "widgets/screen_kit.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Something to blend over, and the region of each paint a widget gets.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QLinearGradient sky(0, 0, 0, height());  // the same behind both, side by side
        sky.setColorAt(0, QColor(38, 20, 84));
        sky.setColorAt(1, QColor(10, 160, 130));
        painter.fillRect(rect(), sky);
    }
};

// Holds what decides where the glyphs fall; the colour is passed apart, as it can change without
// moving them. Values are given by position, so the order of the fields counts.
struct Look {
    QString text;
    int pixels = 0;
    bool bold = false;
    Qt::Alignment alignment;
    bool wrap = false;
    QSize size;
};

// Takes the base type so that both kinds of label get identical calls. Plain text is forced
// because a QLabel otherwise guesses the format from the text.
void dress(QLabel *label, const Look &look, const QColor &colour) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(look.alignment);
    label->setWordWrap(look.wrap);
    label->setFont(screen_kit::pixel_font(look.pixels, look.bold));
    label->resize(look.size);
    label->setText(look.text);
    screen_kit::set_text_colour(label, colour);
}

// A label of each kind, side by side on one backdrop.
struct Stage {
    // Has to come before the backdrop and labels, which are built from it in order and deleted
    // with it as its descendants.
    QWidget window;
    Backdrop *backdrop = new Backdrop(&window);
    MeasuredLabel *plain = new MeasuredLabel(backdrop);
    TintedLabel *tinted = new TintedLabel(backdrop);

    Stage(const Look &look, const QColor &colour) {
        // Margins and gap are 10 pixels: a 280x110 box gives a window of 590x130, with the plain
        // label at x 10 and the tinted one at 300, level with each other on the gradient.
        window.setGeometry(400, 300, 2 * look.size.width() + 30, look.size.height() + 20);
        backdrop->setGeometry(window.rect());
        for (QLabel *label : {static_cast<QLabel *>(plain), static_cast<QLabel *>(tinted)}) {
            dress(label, look, colour);
        }
        plain->move(10, 10);
        tinted->move(20 + look.size.width(), 10);
    }

    void colour_both(const QColor &colour) {
        screen_kit::set_text_colour(plain, colour);
        screen_kit::set_text_colour(tinted, colour);
    }

    std::pair<QImage, QImage> pictures() {
        const QImage whole = window.grab().toImage();
        return {whole.copy(plain->geometry()), whole.copy(tinted->geometry())};
    }
};

// At this size and width the text wraps to two lines, and a_new_colour_repaints_only_the_ink
// counts on exactly two bands. Another text, font size or box may break that.
const Look TITLE{QStringLiteral("TOVI BALL PUZZLE"), 37, true, Qt::AlignCenter, true, QSize(280, 110)};

}  // namespace

class TestTintedLabel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The alignment passes through the table as an int and is turned back into Qt::Alignment when
    // the Stage is built.
    void paints_as_a_label_does_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        const int centre = Qt::AlignCenter;
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("title on two lines, a hue") << TITLE.text << 37 << true << centre << true << TITLE.size
                                                   << QColor::fromHsvF(0.3f, 0.55f, 0.93f);
        QTest::newRow("title, large") << TITLE.text << 64 << true << centre << true << QSize(600, 190)
                                      << QColor::fromHsvF(0.8f, 0.55f, 0.88f);
        QTest::newRow("subtitle on one line") << QStringLiteral("60 Challenging Levels!") << 16 << false << centre
                                              << true << QSize(300, 30) << QColor(220, 220, 255);
        QTest::newRow("label at the left") << QStringLiteral("Langue :") << 15 << true << left << false
                                           << QSize(120, 34) << QColor(255, 255, 255);
        // Alpha 140 of 255 lets the gradient show through the glyphs, so the tint has to carry
        // opacity as well as hue.
        QTest::newRow("accents, translucent") << QStringLiteral("Kreyòl ayisyen") << 20 << true << centre << true
                                              << QSize(200, 60) << QColor(255, 215, 64, 140);
        // Without wrapping the text runs past the 150-pixel box, so the cut at the edges has to
        // match too.
        QTest::newRow("cut by its box") << QStringLiteral("GANYE LAJAN TOUT BON!") << 30 << true << centre << false
                                        << QSize(150, 30) << QColor(255, 215, 64);
    }

    // On a gradient, the tinted glyphs leave the pixels a label leaves.
    void paints_as_a_label_does() {
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(int, alignment);
        QFETCH(bool, wrap);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        Stage stage({text, pixels, bold, Qt::Alignment(alignment), wrap, size}, colour);
        const auto [plain, tinted] = stage.pictures();
        const int most = largest_channel_difference(plain, tinted, false);
        QVERIFY2(most <= 1, qPrintable(QStringLiteral("a channel %1 apart").arg(most)));
        // Two labels that painted nothing would also match; a band of ink shows that there were
        // glyphs to compare.
        QVERIFY(!stage.tinted->ink().isEmpty());
    }

    // An emoji keeps its own colours: such a text is painted as a label
    // paints it, not tinted into a silhouette.
    void emoji_keep_their_colours() {
        Stage stage({QStringLiteral("🏆 WIN ✨"), 30, true, Qt::AlignCenter, false, QSize(220, 50)},
                    QColor(255, 215, 64));
        const auto [plain, tinted] = stage.pictures();
        const int most = largest_channel_difference(plain, tinted, false);
        QVERIFY2(most <= 1, qPrintable(QStringLiteral("a channel %1 apart").arg(most)));
        // Zero pictures shows that the match came from the ordinary way of painting and not from
        // tinted glyphs.
        QCOMPARE(stage.tinted->glyph_pictures_made(), 0);
    }

    // A new tint, given or through the tint source, paints the bands with
    // ink and nothing else, from the glyphs drawn before; the window then
    // shows the label in that colour.
    void a_new_colour_repaints_only_the_ink() {
        Stage stage(TITLE, QColor::fromHsvF(0.1f, 0.55f, 0.9f));
        // Made before show(), so that the first paint is counted too.
        auto *spy = new PaintCounter(stage.tinted);
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY(spy->paints > 0);
        // Waits until the last paint covered the whole label, so that the first full paint is not
        // taken for one caused by a new colour.
        QTRY_COMPARE(spy->last, QRegion(stage.tinted->rect()));
        const int drawn = stage.tinted->glyph_pictures_made();
        QRegion ink;
        for (const QRect &band : stage.tinted->ink()) {
            ink += band;
        }
        QCOMPARE(stage.tinted->ink().size(), 2);  // two lines of text
        for (int frame = 1; frame <= 5; ++frame) {
            const int paints = spy->paints;
            // Hues run from 0.15 to 0.35 in steps of 0.05, starting from 0.1, so each frame is a
            // real change of colour. Odd frames set the tint directly; frames 2 and 4 go through
            // the source's palette.
            const QColor hue = QColor::fromHsvF(0.1f + 0.05f * float(frame), 0.55f, 0.9f);
            if (frame % 2) {
                stage.tinted->set_tint(hue);
            } else {
                // As the decoration's hue cycle colours it.
                QPalette palette = stage.tinted->tint_source()->palette();
                // Only this role changes in the copied palette; the other roles go back as they
                // were.
                palette.setColor(QPalette::WindowText, hue);
                stage.tinted->tint_source()->setPalette(palette);
            }
            // Checked before the event loop runs again, so by either route the tint must be
            // current at once, though its paint comes later.
            QCOMPARE(stage.tinted->tint(), hue);
            QTRY_VERIFY(spy->paints > paints);
            // What is left after taking the ink away was painted outside it. An empty region would
            // pass as well, hence the check that follows.
            QVERIFY((spy->last - ink).isEmpty());
            QVERIFY(!spy->last.isEmpty());
        }
        QCOMPARE(stage.tinted->glyph_pictures_made(), drawn);
        // The plain label still has the first colour, so it takes the last hue, 0.35, before the
        // two are compared.
        screen_kit::set_text_colour(stage.plain, stage.tinted->tint());
        // The bands hold no more than the ink's rows and columns: a line's
        // box, not the label's.
        QVERIFY(ink.boundingRect().width() < stage.tinted->width());
        QVERIFY(ink.boundingRect().height() < stage.tinted->height());
        const auto [plain, tinted] = stage.pictures();
        QVERIFY(largest_channel_difference(plain, tinted, false) <= 1);
    }

    void changes_draw_the_glyphs_again_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("text") << QStringLiteral("text");
        QTest::newRow("font") << QStringLiteral("font");
        QTest::newRow("size") << QStringLiteral("size");
        QTest::newRow("alignment") << QStringLiteral("alignment");
    }

    // Whatever moves the glyphs, the label shows them where a label would,
    // a colour change afterwards included.
    void changes_draw_the_glyphs_again() {
        QFETCH(QString, change);
        Stage stage(TITLE, QColor(255, 120, 120));
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // Glyphs of the old layout must exist before the change, or there would be nothing stale
        // to catch.
        QTRY_VERIFY(stage.tinted->glyph_pictures_made() > 0);
        const QList<QRect> ink = stage.tinted->ink();
        // QLabel's setters are not virtual, so when called through these pointers the tinted label
        // has to find out about the change by itself.
        for (QLabel *label : {static_cast<QLabel *>(stage.plain), static_cast<QLabel *>(stage.tinted)}) {
            if (change == QLatin1String("text")) {
                label->setText(QStringLiteral("TOVI"));
            } else if (change == QLatin1String("font")) {
                label->setFont(screen_kit::pixel_font(24, false));
            } else if (change == QLatin1String("size")) {
                // The labels now end at 10 + 150 = 160, below the window's 130 rows. copy() fills
                // rows outside the image with zeros in both pictures, so only the rows inside the
                // window can differ.
                label->resize(200, 150);
            } else {
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
        }
        // Had the old glyphs been kept and only tinted again, they would show up here in their old
        // place.
        stage.colour_both(QColor(120, 255, 160));
        const auto [plain, tinted] = stage.pictures();
        QVERIFY(largest_channel_difference(plain, tinted, false) <= 1);
        // The grab in pictures() has painted the label by now, so ink() is read for the new
        // layout; it must differ for each of the four changes.
        QVERIFY(stage.tinted->ink() != ink);
    }
};

QTEST_MAIN(TestTintedLabel)
#include "test_tinted_label.moc"
