/*
 * Builds the same card twice, once from real label widgets in a ListCard and once as a CardRow
 * that paints its lines itself, and demands that both agree in measures, places, fonts and pixels.
 * A Shape describes the card; card_of_labels and painted_card turn it into the two versions, and
 * row fills one in for a leaderboard. The label version is the reference, so a change to the kit's
 * labels or to ListCard must be matched in CardRow. Further tests cover what a screen reader
 * reads, a line running on over its neighbour column, and repainting after a change of size or
 * scale.
 */
#include "widgets/card_row.h"
#include "widgets/global_theme.h"
#include "widgets/list_card.h"
#include "widgets/measured_label.h"
#include "widgets/screen_kit.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A zero-width space: it shows nothing but lets a line break there, so a long address can wrap
// without a visible blank.
const QChar BREAK(0x200B);

// One line of a card: what it reads and how.
struct Line {
    QString name;
    QString text;
    screen_kit::TextLook look;
};

// A card of columns of lines, made both ways: as a tinted ListCard holding
// a box of kit labels per column, and as a CardRow.
struct Shape {
    ListCard::Tint tint;
    QMargins padding;
    int spacing = 4;
    QList<QList<Line>> columns;
    // Stretch and widths are read with the index of the column, so both lists need an entry for
    // each column.
    QList<int> stretch;
    QList<int> widths;  // window pixels, -1: not fixed
};

QWidget *card_of_labels(const Shape &shape, QWidget *parent) {
    auto *card = new ListCard(QStringLiteral("card"), shape.tint, parent);
    // Without a minimum height of its own the card is as tall as its lines and padding ask, which
    // is what the painted card is compared with.
    card->set_min_height(0);
    card->set_padding(shape.padding);
    auto *line = new QHBoxLayout;
    card->column()->addLayout(line);
    screen_kit::set_margins(line, {}, shape.spacing);
    for (qsizetype c = 0; c < shape.columns.size(); ++c) {
        auto *box = new QWidget(card);
        auto *column = new QVBoxLayout(box);
        // The gap of 2 between the lines of a column is not part of Shape and is not handed to
        // CardRow, so CardRow's own gap has to come out the same.
        screen_kit::set_margins(column, {}, 2);
        for (const Line &text : shape.columns.at(c)) {
            column->addWidget(screen_kit::text_label(text.name, text.look, box, text.text));
        }
        // A width of -1 leaves the box to the layout, which shares out the space by the stretch
        // factors.
        if (shape.widths.at(c) >= 0) {
            box->setFixedWidth(shape.widths.at(c));
        }
        line->addWidget(box, shape.stretch.at(c));
    }
    return card;
}

CardRow *painted_card(const Shape &shape, QWidget *parent) {
    auto *card = new CardRow(QStringLiteral("card"), shape.tint, parent);
    card->set_padding(shape.padding);
    card->set_spacing(shape.spacing);
    for (qsizetype c = 0; c < shape.columns.size(); ++c) {
        // The lines and the fixed width below are attached through the index that add_column
        // returns.
        const int column = card->add_column(shape.stretch.at(c));
        for (const Line &text : shape.columns.at(c)) {
            card->add_text(column, text.name, text.text, text.look);
        }
        if (shape.widths.at(c) >= 0) {
            card->set_column_width(column, shape.widths.at(c));
        }
    }
    return card;
}

const Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;

// A leaderboard's row: rank, name over games, score, prize over share.
Shape row(const QString &rank, int rank_px, const QString &name, const QString &stats, const QString &score,
          const QString &prize, const QString &pct, const QList<int> &widths, const QColor &border = {}) {
    const QColor fill(40, 60, 120, 140);
    // The values follow the order of Shape's fields: tint, padding, spacing, columns, stretch,
    // widths. An invalid border colour, the default, is replaced by the fill colour. The stretch
    // list 0, 1, 0, 0 gives spare width to the name column alone.
    return {{fill, border.isValid() ? border : fill, 2},
            {8, 8, 8, 8},
            4,
            {{{QStringLiteral("rank"), rank, {rank_px, true, GlobalTheme::COLOR_TEXT_WHITE, Qt::AlignCenter, false}}},
             {{QStringLiteral("name"), name, {15, true, GlobalTheme::COLOR_LAVENDER, LEFT, true}},
              {QStringLiteral("stats"), stats, {14, false, GlobalTheme::COLOR_MUTED, LEFT, true}}},
             {{QStringLiteral("score"), score, {16, true, GlobalTheme::COLOR_STATUS_GREEN, Qt::AlignCenter, false}}},
             {{QStringLiteral("prize"), prize, {15, true, GlobalTheme::COLOR_GOLD, Qt::AlignCenter, false}},
              {QStringLiteral("pct"), pct, {14, false, GlobalTheme::COLOR_TEXT_LIGHT, Qt::AlignCenter, true}}}},
            {0, 1, 0, 0},
            widths};
}

}  // namespace

// Lets a Shape be stored in a column of test data. The macro has to stand outside any namespace,
// and before the first use of the type in a table.
Q_DECLARE_METATYPE(Shape)

class TestCardRow : public QObject {
    Q_OBJECT
private slots:
    void measures_as_a_kit_label_data();
    void measures_as_a_kit_label();
    void places_and_paints_as_a_card_of_labels_data();
    void places_and_paints_as_a_card_of_labels();
    void reads_as_it_shows();
    void a_line_runs_on_over_the_next_column();
    void face_follows_the_cards_size();
};

void TestCardRow::measures_as_a_kit_label_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("wrap");
    const int centre = Qt::AlignCenter;
    QTest::newRow("medal") << QStringLiteral("🥇") << centre << false;
    QTest::newRow("coins") << QStringLiteral("1.23M 🪙") << centre << false;
    QTest::newRow("address") << QStringLiteral("averyveryv\u200Berylongnam\u200Be@\u200Bexample.\u200Bcom")
                             << int(LEFT) << true;
    QTest::newRow("words") << QStringLiteral("0 games  0W  • Not in Top 15 yet") << int(LEFT) << true;
    QTest::newRow("two lines") << QStringLiteral("No games played yet.\nBe the first to play!") << centre << true;
    QTest::newRow("one long line") << QStringLiteral("one two three four five six seven eight nine ten eleven twelve "
                                                     "thirteen fourteen fifteen sixteen seventeen eighteen")
                                   << centre << true;
    QTest::newRow("tab") << QStringLiteral("a\tb") << int(LEFT) << false;
    QTest::newRow("right to left") << QStringLiteral("مرحبا بالعالم") << int(LEFT) << true;
    // A null string stands for a label whose text was never set, with and without wrapping, as its
    // measures need not follow from those of a written line.
    QTest::newRow("never set, wrapped") << QString() << centre << true;
    QTest::newRow("never set") << QString() << centre << false;
    QTest::newRow("unaligned") << QStringLiteral("⭐ SCORE") << 0 << true;
}

// A painted line is placed by the measures a kit label of its text has:
// its size hints and its height at any width.
void TestCardRow::measures_as_a_kit_label() {
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(bool, wrap);
    QWidget host;
    for (const int pixels : {14, 26}) {
        QLabel *label = screen_kit::text_label(QStringLiteral("kit"), {pixels, true, {}, Qt::Alignment(alignment), wrap},
                                               &host, text);
        // The font is taken from the finished label, so both sides measure with the same one and a
        // difference can only come from the measuring.
        const kept_text::Look look{label->font(), Qt::Alignment(alignment), wrap};
        QCOMPARE(kept_text::size_hint(text, look), label->sizeHint());
        QCOMPARE(kept_text::minimum_size_hint(text, look), label->minimumSizeHint());
        // A negative height is how kept_text says that the height does not depend on the width;
        // the 40 is merely a width to ask with.
        QCOMPARE(kept_text::height_for_width(text, look, 40) >= 0, label->hasHeightForWidth());
        // The widths go from none at all, through ones too narrow for a long word, to one with
        // room for short texts on a single line.
        for (const int width : {0, 12, 40, 90, 300}) {
            if (label->hasHeightForWidth()) {
                QCOMPARE(kept_text::height_for_width(text, look, width), label->heightForWidth(width));
            }
        }
    }
}

void TestCardRow::places_and_paints_as_a_card_of_labels_data() {
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    const QString address = QStringLiteral("averyveryv%1erylongnam%1e@%1example.%1com").arg(BREAK);
    const QList<int> fitted{56, 64, 84};
    // Puts the open name column between the fixed ones: {56, 64, 84} becomes {56, -1, 64, 84}.
    const auto widths = [](const QList<int> &three) { return QList<int>{three[0], -1, three[1], three[2]}; };
    QTest::newRow("medal") << row(QStringLiteral("🥇"), 26, QStringLiteral("👤 al**e@example.com"),
                                  QStringLiteral("10 games  8W"), QStringLiteral("21"), QStringLiteral("600 🪙"),
                                  QStringLiteral("40%"), widths(fitted))
                           << 396 << 1.0;
    QTest::newRow("own row, border") << row(QStringLiteral("#5"), 16, QStringLiteral("👤 me@example.com"),
                                            QStringLiteral("5 games  3W"), QStringLiteral("6"), QStringLiteral("75 🪙"),
                                            QStringLiteral("5%"), widths(fitted), QColor(120, 190, 255))
                                     << 396 << 1.0;
    QTest::newRow("long address over lines")
        << row(QStringLiteral("#14"), 16, address, QStringLiteral("120 games  95W"), QStringLiteral("2.35M"),
               QStringLiteral("1.23M 🪙"), QStringLiteral("33.33%"), widths({40, 52, 70}))
        << 344 << 0.5;
    QTest::newRow("own rank row, note over lines")
        << row(QStringLiteral("?"), 16, QStringLiteral("👤 You"), QStringLiteral("0 games  0W  • Not in Top 15 yet"),
               QStringLiteral("0"), QStringLiteral("0 🪙"), QStringLiteral("Win more! 💪"), widths({30, 40, 60}))
        << 300 << 0.5;
    QTest::newRow("columns not fixed yet")
        << row(QStringLiteral("🥈"), 26, address, QStringLiteral("1 games  0W"), QStringLiteral("18"),
               QStringLiteral("375 🪙"), QString(), {-1, -1, -1, -1})
        << 396 << 1.0;
    // The fixed columns alone need 56 + 64 + 84 = 204 pixels, more than the card's 180, so both
    // versions must cope with too little room in the same way.
    QTest::newRow("narrower than its columns")
        << row(QStringLiteral("#231"), 16, address, QStringLiteral("2 games  0W"), QStringLiteral("1"),
               QStringLiteral("0 🪙"), QStringLiteral("Win more! 💪"), widths(fitted))
        << 180 << 1.0;
    // Widths are window pixels and have to be scaled by hand: at 1.5 the usual 56, 64 and 84
    // become 84, 96 and 126.
    QTest::newRow("large phone") << row(QStringLiteral("🥉"), 26, QStringLiteral("ca**l@example.com"),
                                        QStringLiteral("7 games  5W"), QStringLiteral("12"), QStringLiteral("225 🪙"),
                                        QStringLiteral("15%"), widths({84, 96, 126}))
                                 << 1040 << 1.5;
    const screen_kit::TextLook heading{14, true, GlobalTheme::COLOR_GOLD, Qt::AlignCenter, true};
    const Shape header{{GlobalTheme::COLOR_RANK_HEADER_BAR, GlobalTheme::COLOR_RANK_HEADER_BAR, 2},
                       {8, 6, 8, 6},
                       4,
                       {{{QStringLiteral("h1"), QStringLiteral("🏅 RANK"), heading}},
                        {{QStringLiteral("h2"), QStringLiteral("👤 PLAYER"), heading}},
                        {{QStringLiteral("h3"), QStringLiteral("⭐ SCORE"), heading}},
                        {{QStringLiteral("h4"), QStringLiteral("💎 PRIZE"), heading}}},
                       {0, 1, 0, 0},
                       {40, -1, 52, 70}};
    QTest::newRow("header, words over lines") << header << 300 << 0.5;
    QTest::newRow("header") << header << 396 << 1.0;
}

// A painted card is the card of labels it stands for: as large, each line
// where its label was and its column where the label's box was, and the
// same pixels, face and border included, at any width and scale.
void TestCardRow::places_and_paints_as_a_card_of_labels() {
    QFETCH(Shape, shape);
    QFETCH(int, width);
    QFETCH(double, scale);
    QWidget host;
    host.setObjectName(QStringLiteral("host"));
    // Lists hold their cards under a style sheet.
    host.setStyleSheet(QStringLiteral("#host { background: #141a3a; }"));
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    screen_kit::apply_scale(&host, ScreenScale(scale));
    QWidget *labels = card_of_labels(shape, &host);
    CardRow *painted = painted_card(shape, &host);
    layout->addWidget(labels);
    layout->addWidget(painted);
    layout->addStretch(1);
    // The layout's margins take 6 pixels on each side, so the cards get exactly the width of the
    // row. The height is generous and the stretch at the end takes what is left, so neither card
    // is squeezed.
    host.resize(width + 12, 2000);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Layout work goes on through events after the window shows, so the sizes are waited for; the
    // places compared below mean nothing until they agree.
    QTRY_COMPARE(painted->size(), labels->size());
    QCOMPARE(painted->sizeHint(), labels->sizeHint());
    QCOMPARE(painted->heightForWidth(width), labels->heightForWidth(width));

    const QList<CardRow::Text> lines = painted->texts();
    int checked = 0;
    for (const CardRow::Text &line : lines) {
        // The label is found by the line's name, so names must be unique within a card.
        const QLabel *label = labels->findChild<QLabel *>(line.name);
        QVERIFY2(label, qPrintable(line.name));
        QCOMPARE(line.text, label->text());
        // A label's position is relative to its column box. It is mapped to the card, because
        // CardRow gives its rectangles in the card's own coordinates.
        QCOMPARE(line.rect, QRect(label->mapTo(labels, QPoint(0, 0)), label->size()));
        const QWidget *box = label->parentWidget();
        QCOMPARE(line.column, QRect(box->mapTo(labels, QPoint(0, 0)), box->size()));
        QCOMPARE(line.font, label->font());
        ++checked;
    }
    // The loop only visits lines the painted card knows of, so a dropped line would go unnoticed
    // without this count. A line with empty text counts too.
    QCOMPARE(checked, int(labels->findChildren<QLabel *>().size()));

    // The host is grabbed, not the card, so that the background showing through the translucent
    // fill is in the picture. The pixels must then match exactly, with no tolerance.
    const QImage expected = host.grab(labels->geometry()).toImage();
    const QImage shown = host.grab(painted->geometry()).toImage();
    QCOMPARE(shown.size(), expected.size());
    QVERIFY(shown == expected);
}

// A screen reader reads the card as the lines it shows.
void TestCardRow::reads_as_it_shows() {
    QWidget host;
    Shape shape = row(QStringLiteral("🥇"), 26, QStringLiteral("👤 al**e@example.com"), QStringLiteral("10 games  8W"),
                      QStringLiteral("21"), QStringLiteral("600 🪙"), QString(), {56, -1, 64, 84});
    CardRow *card = painted_card(shape, &host);
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(card);
    QVERIFY(reader);
    // Lines are joined by line breaks, column by column from the top. The empty share adds
    // nothing, not even a break at the end.
    QCOMPARE(reader->text(QAccessible::Name),
             QStringLiteral("🥇\n👤 al**e@example.com\n10 games  8W\n21\n600 🪙"));
    QCOMPARE(card->text_named(QStringLiteral("stats"))->text, QStringLiteral("10 games  8W"));
    QVERIFY(!card->text_named(QStringLiteral("nothing")));
}

// A line with no room in its column for a word runs on over the next
// column on one line, whose lines start below it; put back, the card is as
// it was.
void TestCardRow::a_line_runs_on_over_the_next_column() {
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    Shape shape = row(QStringLiteral("#4"), 16, QStringLiteral("averyveryverylongna..."), QStringLiteral("10 games  8W"),
                      QStringLiteral("2.35M"), QStringLiteral("1.23M 🪙"), QStringLiteral("33.33%"), {40, -1, 60, 80});
    CardRow *card = painted_card(shape, &host);
    layout->addWidget(card);
    layout->addStretch(1);
    // A list's width, whatever its cards would like.
    host.setFixedSize(400, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The order is the one in which row adds the lines: 0 rank, 1 name, 2 stats, 3 score, 4 prize,
    // 5 share. The indexes used below depend on it.
    const QList<CardRow::Text> before = card->texts();
    // Returns a copy, so a line fetched earlier keeps its old places when the card is laid out
    // again. The name must exist in the card, since text_named gives null for an unknown one.
    const auto line = [card](const char *name) { return *card->text_named(QString::fromLatin1(name)); };
    // The name has no room for its one word.
    QVERIFY(QFontMetrics(line("name").font).horizontalAdvance(line("name").text) > line("name").column.width());
    const int height = card->height();

    // Column 1 holds the name. Its first line may now also use the score column, which pushes the
    // score and the stats below it and makes the card taller; the wait for more height shows that
    // the new layout is in place.
    card->set_spill(1, true);
    QTRY_VERIFY(card->height() > height);
    const CardRow::Text name = line("name");
    const CardRow::Text score = line("score");
    // The column keeps its left edge, top and width, and only its bottom moves down by what the
    // card has grown.
    QCOMPARE(name.column, before.at(1).column.adjusted(0, 0, 0, card->height() - height));
    QCOMPARE(name.rect.left(), name.column.left());
    QCOMPARE(name.rect.right(), score.column.right());
    // Joining the rectangles gives the smallest one around both, so the room includes the gap
    // between the two columns.
    QCOMPARE(name.room, name.column | score.column);
    // The look given by row asks for wrapping, but a line that runs on must stay on one line, as
    // the height check below confirms.
    QVERIFY(!name.wrap);
    QVERIFY(QFontMetrics(name.font).horizontalAdvance(name.text) <= name.rect.width());
    QCOMPARE(name.rect.height(), QFontMetrics(name.font).height());
    QVERIFY(score.rect.top() > name.rect.bottom());
    QVERIFY(score.rect.bottom() <= score.column.bottom());
    QVERIFY(line("stats").rect.top() > name.rect.bottom());
    // The other columns stay where they were.
    QCOMPARE(line("rank").column.left(), before.at(0).column.left());
    QCOMPARE(line("prize").column.width(), before.at(4).column.width());
    // Layouts ask heightForWidth, so it has to count the extra line too, or the card would be
    // given too little height.
    QCOMPARE(card->heightForWidth(card->width()), card->height());

    card->set_spill(1, false);
    QTRY_COMPARE(card->height(), height);
    const QList<CardRow::Text> after = card->texts();
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        QCOMPARE(after.at(i).rect, before.at(i).rect);
        // Without a spill a line's room is simply its column, hence the comparison of room with
        // the old column.
        QCOMPARE(after.at(i).room, before.at(i).column);
    }
}

// A card keeps the drawing of its face for its size: painted again after a
// new width and a new scale, it is still the card of labels it stands for.
void TestCardRow::face_follows_the_cards_size() {
    QWidget host;
    host.setObjectName(QStringLiteral("host"));
    host.setStyleSheet(QStringLiteral("#host { background: #141a3a; }"));
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(6, 6, 6, 6);
    const Shape shape = row(QStringLiteral("🥈"), 26, QStringLiteral("👤 bo**b@example.com"), QStringLiteral("8 games  6W"),
                            QStringLiteral("18"), QStringLiteral("375 🪙"), QStringLiteral("25%"), {56, -1, 64, 84},
                            QColor(120, 190, 255));
    QWidget *labels = card_of_labels(shape, &host);
    CardRow *painted = painted_card(shape, &host);
    layout->addWidget(labels);
    layout->addWidget(painted);
    layout->addStretch(1);
    host.resize(408, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Sizes are compared first, so nothing is grabbed while the layout is still under way.
    const auto alike = [&] {
        return painted->size() == labels->size() &&
               host.grab(painted->geometry()).toImage() == host.grab(labels->geometry()).toImage();
    };
    QTRY_VERIFY(alike());
    const QSize first = painted->size();
    host.resize(520, 600);
    // Waiting for the width to change comes first: right after the resize both cards may still
    // have their old, equal pictures, and alike would pass without testing anything new.
    QTRY_VERIFY(painted->width() != first.width());
    QTRY_VERIFY(alike());
    screen_kit::apply_scale(&host, ScreenScale(1.5));
    // The window keeps its size when the scale changes, so the card's height is what tells that
    // the new scale has arrived.
    QTRY_VERIFY(painted->height() != first.height());
    QTRY_VERIFY(alike());
}

// Widgets need a full QApplication, so this main is used and not the guiless one.
QTEST_MAIN(TestCardRow)
#include "test_card_row.moc"
