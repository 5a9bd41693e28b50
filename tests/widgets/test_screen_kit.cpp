/*
 * Tests the widget kit by building real widgets, driving them as a screen would, and comparing
 * what they report or paint with a plain QLabel or with fixed expectations. Qt Test runs the
 * private slots, and a slot whose name ends in _data first fills the table from which its partner
 * fetches one row per run. The class holds no state: a test makes its widgets under a parent on
 * the stack, which deletes the children it still has when the test ends. Checks on things that
 * happen through the event loop, such as deferred deletion, relayout and filling a list in steps,
 * use the QTRY macros or a signal spy.
 */
#include "widgets/global_theme.h"
#include "widgets/list_card.h"
#include "widgets/outlined_label.h"
#include "widgets/screen_kit.h"
#include "widgets/scrolling_list.h"
#include "widgets/toast.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

class TestScreenKit : public QObject {
    Q_OBJECT
private slots:
    void label_shows_text_as_written();
    void label_measures_as_a_plain_label_data();
    void label_measures_as_a_plain_label();
    void label_paints_as_a_plain_label_data();
    void label_paints_as_a_plain_label();
    void dialog_from_a_spec_data();
    void dialog_from_a_spec();
    void dialog_buttons_in_order_with_defaults();
    void dialog_width_and_window_changes();
    void dimmed_look_only_when_disabled();
    void literal_caption_keeps_ampersands();
    void scrolling_list_keeps_items_on_top();
    void scrolling_list_fills_a_long_list_a_view_at_a_time();
    void clearing_a_list_drops_what_was_not_made();
    void list_card_lines_are_plain();
    void outlined_label_edges_its_text();
    void outlined_label_follows_its_text_and_box_data();
    void outlined_label_follows_its_text_and_box();
    void toast_replaces_the_older_one_and_goes();
    void toast_fits_a_narrow_screen();
    void layout_made_apart_takes_its_screens_scale();
};

// Passes a name holding tags and expects the tags back as text, so a player's name can never turn
// into formatting. The checks after it also pin the order of the style values: pixel size, bold,
// colour, alignment, wrap.
void TestScreenKit::label_shows_text_as_written() {
    QWidget parent;
    QLabel *label = screen_kit::text_label(QStringLiteral("name"), {22, true, GlobalTheme::COLOR_CYAN, Qt::AlignCenter, true},
                                           &parent, QStringLiteral("<b>Ana</b>"));
    QCOMPARE(label->objectName(), QStringLiteral("name"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("<b>Ana</b>"));
    QCOMPARE(label->font().pixelSize(), 22);
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), GlobalTheme::COLOR_CYAN);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
}

void TestScreenKit::label_measures_as_a_plain_label_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::newRow("one line") << QStringLiteral("📅 2026-12-30") << false;
    // Long enough to break at the narrow widths measured below, whereas the next row has a line
    // break of its own and so takes two lines at any width.
    QTest::newRow("wrapped") << QStringLiteral("Withdrawal #1234 via Bank Transfer to the number on file") << true;
    QTest::newRow("two lines") << QStringLiteral("No games played yet.\nBe the first to play!") << true;
}

// Kit labels keep their measures per text and font: they must be a plain
// label's, however many labels read alike, and follow a new text or font.
void TestScreenKit::label_measures_as_a_plain_label() {
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    // Owns every label made in this test, the plain references included.
    QWidget host;
    // Builds the reference from the kit label's settings at the moment of the call, so it has to
    // be called again after each change; an earlier reference would describe the old text or font.
    const auto plain_of = [&](const QLabel *kit) {
        auto *plain = new QLabel(&host);
        plain->setTextFormat(Qt::PlainText);
        plain->setWordWrap(kit->wordWrap());
        plain->setFont(kit->font());
        plain->setMargin(kit->margin());
        plain->setText(kit->text());
        return plain;
    };
    // A wrapped label's height depends on its width, so three widths are tried before the size
    // hints are compared.
    const auto same = [](const QLabel *kit, const QLabel *plain) {
        for (int width : {60, 120, 300}) {
            if (kit->heightForWidth(width) != plain->heightForWidth(width)) {
                return false;
            }
        }
        return kit->sizeHint() == plain->sizeHint() && kit->minimumSizeHint() == plain->minimumSizeHint();
    };
    // Two labels with the same text and font could share one kept measure. Both are checked, then
    // only the second is changed, which must leave the first as it was.
    QLabel *first = screen_kit::text_label(QStringLiteral("a"), {18, true, {}, {}, wrap}, &host, text);
    QLabel *second = screen_kit::text_label(QStringLiteral("b"), {18, true, {}, {}, wrap}, &host, text);
    QVERIFY(same(first, plain_of(first)));
    QVERIFY(same(second, plain_of(second)));
    second->setText(text + QStringLiteral(" and more words after it"));
    QVERIFY(same(second, plain_of(second)));
    // Guards against both labels answering with the same old figure after the change.
    QVERIFY(second->sizeHint() != first->sizeHint());
    // Here the text stays and only the font grows from 18 to 30 pixels, so a measure looked up by
    // text alone would be caught.
    first->setFont(screen_kit::pixel_font(30, true));
    QVERIFY(same(first, plain_of(first)));
    // The outlined line keeps its measures too, its edge's margin counted.
    auto *outlined = new OutlinedLabel(&host);
    outlined->setWordWrap(wrap);
    outlined->setFont(screen_kit::pixel_font(18, true));
    outlined->setText(text);
    // Measured once before the outline is set, so that there may already be a kept measure when
    // the margin changes.
    QVERIFY(same(outlined, plain_of(outlined)));
    // An outline 3 wide shows up as a margin of 3. The reference copies that margin, so both sides
    // count it in their sizes.
    outlined->set_outline(GlobalTheme::COLOR_PRIZE_OUTLINE, 3);
    QCOMPARE(outlined->margin(), 3);
    QVERIFY(same(outlined, plain_of(outlined)));
}

void TestScreenKit::label_paints_as_a_plain_label_data() {
    QTest::addColumn<QString>("text");
    // Stored as int and cast back in the test. A row's value must have exactly its column's type,
    // which is why combined flags are converted to int in the rows.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("margin");
    const int centre = Qt::AlignCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    QTest::newRow("medal") << QStringLiteral("🥇") << centre << false << QSize(60, 40) << 0;
    QTest::newRow("rank") << QStringLiteral("#14") << centre << false << QSize(60, 40) << 0;
    QTest::newRow("coins") << QStringLiteral("1.23M 🪙") << centre << false << QSize(90, 30) << 0;
    QTest::newRow("address over lines") << QStringLiteral("averyveryv\u200Berylongnam\u200Be@\u200Bexample.\u200Bcom")
                                        << left << true << QSize(90, 80) << 0;
    QTest::newRow("words over lines") << QStringLiteral("0 games  0W  • Not in Top 15 yet") << left << true
                                      << QSize(110, 70) << 0;
    QTest::newRow("note over lines") << QStringLiteral("Win more! 💪") << centre << true << QSize(70, 60) << 0;
    QTest::newRow("pictures beside symbols") << QStringLiteral("⭐ ★ • ─── ✓ 🟢 ↑ ↓ ▶ 💎") << centre << false
                                             << QSize(260, 30) << 0;
    QTest::newRow("two lines") << QStringLiteral("No games played yet.\nBe the first to play!") << centre << true
                               << QSize(300, 80) << 0;
    QTest::newRow("top left") << QStringLiteral("📅 2026-12-30 07:21") << int(Qt::AlignLeft | Qt::AlignTop) << false
                              << QSize(200, 50) << 0;
    QTest::newRow("bottom") << QStringLiteral("⭐ SCORE") << int(Qt::AlignHCenter | Qt::AlignBottom) << true
                            << QSize(50, 70) << 0;
    QTest::newRow("margin") << QStringLiteral("💰 PRIZE POOL: 1.5K 🪙") << centre << true << QSize(200, 60) << 3;
    // Ten words wrapped at 60 pixels need more height than the 30 given, so this row compares how
    // the overflow is placed and cut.
    QTest::newRow("taller than its box") << QStringLiteral("one two three four five six seven eight nine ten")
                                         << left << true << QSize(60, 30) << 0;
    // The same for width: one unwrapped, centred line in a box too narrow for it.
    QTest::newRow("wider than its box") << QStringLiteral("🏆 The Grand Winter Championship 🏆") << centre << false
                                        << QSize(120, 30) << 0;
}

// Kit labels paint their text from a layout they keep: pixel for pixel a
// plain label's, under a style sheet as the lists have one, and again
// after a change of text.
void TestScreenKit::label_paints_as_a_plain_label() {
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(bool, wrap);
    QFETCH(QSize, box);
    QFETCH(int, margin);
    // Builds the whole scene afresh for each picture, with the kit flag as the only difference
    // between a pair. The ground is 20 pixels larger than the box and the label sits at 10, 10,
    // leaving a 10 pixel border: a 60 by 40 box gives an 80 by 60 picture.
    const auto picture = [&](bool kit, const QString &shown) {
        QWidget ground;
        ground.resize(box + QSize(20, 20));
        ground.setObjectName(QStringLiteral("ground"));
        ground.setStyleSheet(QStringLiteral("#ground { background: #141a3a; }"));
        // The kit label starts with no text and default style, then both kinds go through the same
        // setters, so any difference in the picture comes from painting and not from setup.
        QLabel *label = kit ? screen_kit::text_label(QStringLiteral("kit"), {}, &ground) : new QLabel(&ground);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::Alignment(alignment));
        label->setWordWrap(wrap);
        label->setMargin(margin);
        label->setFont(screen_kit::pixel_font(16, true));
        screen_kit::set_text_colour(label, GlobalTheme::COLOR_GOLD);
        label->setText(shown);
        label->setGeometry(QRect(QPoint(10, 10), box));
        return ground.grab().toImage();
    };
    const QImage plain = picture(false, text);
    QCOMPARE(picture(true, text), plain);
    // Painted again (the kept layout), and with another text.
    QCOMPARE(picture(true, text), plain);
    QCOMPARE(picture(true, text + QStringLiteral(" 🥈")), picture(false, text + QStringLiteral(" 🥈")));
}

void TestScreenKit::dialog_from_a_spec_data() {
    // Decides what closing does: a one-off box is deleted, a reusable one is only hidden and can
    // be opened again.
    QTest::addColumn<bool>("reusable");
    QTest::newRow("one-off") << false;
    QTest::newRow("reusable") << true;
}

void TestScreenKit::dialog_from_a_spec() {
    QFETCH(bool, reusable);
    QWidget parent;
    parent.resize(360, 640);
    parent.show();
    // The box is a child of this window, and a child counts as visible only while its parents are
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("question");
    spec.title = QStringLiteral("Confirm");
    // Holds both markup and an ampersand, and has to come back unchanged.
    spec.text = QStringLiteral("Play <i>Gold & Co</i>?");
    spec.standard = QMessageBox::Ok | QMessageBox::Cancel;
    spec.reusable = reusable;
    // QPointer turns null when the box is deleted, which is how the end of a one-off dialog is
    // observed without touching freed memory.
    QPointer<QMessageBox> box = screen_kit::open_dialog(&parent, spec);
    QVERIFY(box);
    QCOMPARE(box->objectName(), QStringLiteral("question"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), QStringLiteral("Play <i>Gold & Co</i>?"));
    QCOMPARE(box->buttons().size(), 2);
    QVERIFY(box->isVisible());
    // Drawn inside the window it was opened in, and fitting it.
    QVERIFY(!box->isWindow());
    QVERIFY(parent.rect().contains(box->geometry()));
    for (QAbstractButton *button : box->buttons()) {
        // Checks the least height set on the button, not the height it happens to have in this
        // layout.
        QVERIFY(button->minimumHeight() >= 44);
    }
    box->button(QMessageBox::Cancel)->click();
    if (reusable) {
        // Tests the pointer first, so a box deleted by mistake fails the check instead of being
        // dereferenced.
        QVERIFY(box && box->isHidden());
        box->open();
        QVERIFY(box->isVisible());
    } else {
        // The deletion may come on a later turn of the event loop, so this keeps processing events
        // until the pointer is null.
        QTRY_VERIFY(!box);
    }
}

void TestScreenKit::dialog_buttons_in_order_with_defaults() {
    QWidget parent;
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("leave");
    spec.text = QStringLiteral("Leave?");
    spec.buttons = {{QStringLiteral("Leave"), QMessageBox::AcceptRole}, {QStringLiteral("Stay"), QMessageBox::RejectRole}};
    // An index into the buttons above, counted from 0: 1 is Stay. With the escape button set the
    // same way, both Enter and Escape keep the player where they are.
    spec.default_button = 1;
    spec.escape_button = 1;
    spec.look = screen_kit::DialogLook::Game;
    spec.reusable = true;
    QList<QPushButton *> buttons;
    // make_dialog only builds the box and leaves it hidden, while filling the list in the order of
    // the spec. The unique_ptr is declared after the parent, so the box is destroyed first and
    // leaves its parent's children; the parent then has nothing to delete twice.
    std::unique_ptr<QMessageBox> box(screen_kit::make_dialog(&parent, spec, &buttons));
    QVERIFY(!box->isVisible());
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("Leave"));
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("Stay"));
    QCOMPARE(box->buttonRole(buttons.at(0)), QMessageBox::AcceptRole);
    QCOMPARE(box->defaultButton(), buttons.at(1));
    QCOMPARE(box->escapeButton(), buttons.at(1));
    QCOMPARE(box->buttons().size(), 2);  // no standard button besides
}

void TestScreenKit::dialog_width_and_window_changes() {
    QWidget parent;
    parent.resize(720, 1280);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    screen_kit::DialogSpec spec;
    spec.name = QStringLiteral("narrow");
    spec.text = QStringLiteral("A question with a few words in it");
    spec.buttons = {{QStringLiteral("Yes"), QMessageBox::AcceptRole}};
    // The spec is reused for the second dialog with only the name and width changed. A width of 0
    // there asks for the kit's own width, which must come out above 400 in this 720 pixel window.
    spec.width = 400;
    QPointer<QMessageBox> narrow = screen_kit::open_dialog(&parent, spec);
    spec.name = QStringLiteral("kit");
    spec.width = 0;
    QPointer<QMessageBox> kit = screen_kit::open_dialog(&parent, spec);
    // Both dialogs stay open together, so the resize below has to reach each of them.
    QTRY_VERIFY(narrow->isVisible() && kit->isVisible());
    // Where the window has room, the width asked for; else the kit's own.
    QCOMPARE(narrow->width(), 400);
    QVERIFY(kit->width() > narrow->width());

    // A window that changes size while the dialog is open keeps it whole
    // and in the middle.
    parent.resize(360, 640);
    // The narrow dialog was 400 wide and the window is now 360, so it must shrink as well as move.
    for (QMessageBox *box : {narrow.data(), kit.data()}) {
        // Two opposite corners inside the window mean the whole box is inside. QRect's bottomRight
        // is the last pixel within the rectangle, so a box that exactly fills the window still
        // passes.
        QTRY_VERIFY2(parent.rect().contains(box->mapTo(&parent, box->rect().topLeft())) &&
                         parent.rect().contains(box->mapTo(&parent, box->rect().bottomRight())),
                     qPrintable(box->objectName()));
        const QPoint middle = box->mapTo(&parent, box->rect().center());
        // Allows 2 pixels for whole-number rounding: in a window 360 wide the middle may lie from
        // 178 to 182.
        QVERIFY2(qAbs(middle.x() - parent.width() / 2) <= 2 && qAbs(middle.y() - parent.height() / 2) <= 2,
                 qPrintable(box->objectName()));
    }
}

void TestScreenKit::dimmed_look_only_when_disabled() {
    QWidget parent;
    // Leaves the later style values at their defaults; the fifth, true for the other button, is
    // what asks for the :disabled rule.
    QPushButton *plain = screen_kit::themed_button(QStringLiteral("plain"), QStringLiteral("GO"), {24, 64}, &parent);
    QPushButton *dims =
        screen_kit::themed_button(QStringLiteral("dims"), QStringLiteral("GO"), {24, 64, 0, false, true}, &parent);
    QVERIFY(!plain->styleSheet().contains(QStringLiteral(":disabled")));
    QVERIFY(dims->styleSheet().contains(screen_kit::disabled_rule()));
    // The dimmed look is the normal one at half brightness.
    const GlobalTheme::BoxStyle normal = GlobalTheme::create_button_style(false);
    // Halves red, green and blue but keeps alpha, so the button darkens without becoming more
    // see-through. A channel of 200 becomes 100.
    const QColor half = QColor::fromRgbF(normal.fill.redF() * 0.5f, normal.fill.greenF() * 0.5f,
                                         normal.fill.blueF() * 0.5f, normal.fill.alphaF());
    QVERIFY(screen_kit::disabled_rule().contains(GlobalTheme::css_color(half)));
    dims->resize(200, 64);
    dims->setEnabled(false);
    // Reads the middle pixel of a 200 by 64 button, the same spot for both. grab() renders a
    // widget even though the parent is never shown.
    const QColor centre = dims->grab().toImage().pixelColor(100, 32);
    plain->resize(200, 64);
    const QColor lit = plain->grab().toImage().pixelColor(100, 32);
    QVERIFY2(centre.lightness() < lit.lightness(), "a disabled button must look darker");
}

// In a button caption Qt takes a single & as the mark of a shortcut key and shows && as one &, so
// each literal ampersand has to be doubled.
void TestScreenKit::literal_caption_keeps_ampersands() {
    QCOMPARE(screen_kit::literal_caption(QStringLiteral("Gold & Co")), QStringLiteral("Gold && Co"));
    QCOMPARE(screen_kit::literal_caption(QStringLiteral("plain")), QStringLiteral("plain"));
}

void TestScreenKit::scrolling_list_keeps_items_on_top() {
    QWidget parent;
    parent.resize(360, 640);
    auto *list = new ScrollingList(QStringLiteral("scroll"), QStringLiteral("items"), QMargins(4, 4, 4, 4), 10, &parent);
    list->resize(360, 640);
    QCOMPARE(list->list()->objectName(), QStringLiteral("items"));
    QVERIFY(list->widgetResizable());
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Made without a parent; the list takes them over when they are added and deletes them when it
    // is cleared.
    auto *first = new QLabel(QStringLiteral("first"));
    auto *second = new QLabel(QStringLiteral("second"));
    auto *note = new QLabel(QStringLiteral("note"));
    list->add(first);
    list->add(second);
    // Added last but expected on top, which the y positions confirm once the window is laid out.
    list->add_first(note);
    // Counts the three labels only; the stretch below them is not an item.
    QCOMPARE(list->item_count(), 3);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QTRY_VERIFY(note->y() < first->y() && first->y() < second->y());
    QVERIFY(second->geometry().bottom() < 200);  // the stretch holds the rest
    QPointer<QLabel> gone(first);
    list->clear();
    QCOMPARE(list->item_count(), 0);
    // Checked without waiting, so clear() has to delete the items before it returns.
    QVERIFY(!gone);
}

namespace {
// A card of the history's shape: a line long enough to wrap on a small
// phone, between two short ones.
QWidget *wrapped_card(ScrollingList *list, int index) {
    // Every card has the same object name, by which the tests find them all; the index in the top
    // line tells them apart.
    auto *card = new ListCard(QStringLiteral("card"), list->list());
    // With no least height the card is only as tall as its lines need, so a wrapped line measured
    // too short is not hidden by spare room.
    card->set_min_height(0);
    card->add_line(QStringLiteral("top"), QStringLiteral("#%1").arg(index), GlobalTheme::COLOR_GOLD, 17, true);
    card->add_line(QStringLiteral("words"),
                   QStringLiteral("Withdrawal #1234 via Bank Transfer to the number on file, as asked on the day"),
                   GlobalTheme::COLOR_TEXT_WHITE, 16, false);
    card->add_line(QStringLiteral("date"), QStringLiteral("2026-12-30"), GlobalTheme::COLOR_TEXT_LIGHT, 15, false);
    return card;
}
}  // namespace

void TestScreenKit::scrolling_list_fills_a_long_list_a_view_at_a_time() {
    QWidget parent;
    parent.resize(360, 640);
    auto *list = new ScrollingList(QStringLiteral("scroll"), QStringLiteral("items"), QMargins(4, 4, 4, 4), 10, &parent);
    list->resize(360, 640);
    parent.show();
    // The list needs its real size before fill() can tell how many cards make a full view.
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Attached before the fill starts, so no emission can be missed.
    QSignalSpy filled(list, &ScrollingList::filled);
    constexpr int COUNT = 300;
    // The function is called again after fill() has returned, for the cards still to come, so it
    // must capture only what lives that long; here it copies the list pointer.
    list->fill(COUNT, [list](int index) { return wrapped_card(list, index); });

    // On return the view is full and laid out: every card made is on
    // display, as tall as its wrapped lines need, one under the other.
    const QList<ListCard *> first = list->list()->findChildren<ListCard *>(QStringLiteral("card"));
    QVERIFY(!first.isEmpty());
    QVERIFY(first.size() < COUNT);
    // Cards made and cards pending add up to the total: if 9 were made, 291 must be left.
    QCOMPARE(list->pending(), COUNT - int(first.size()));
    int bottom = 0;
    for (ListCard *card : first) {
        QVERIFY(card->isVisible());
        // A card shorter than its height for its width would cut off wrapped text.
        QVERIFY2(card->height() >= card->heightForWidth(card->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(card->height()).arg(card->heightForWidth(card->width()))));
        // Positions are taken in the list's own coordinates, and bottom is a card's last pixel
        // row. A card at 4 with height 100 ends at 103, so the next must start at 104 or later.
        // The first card passes against 0 because of the 4 pixel top margin.
        const int top = card->mapTo(list->list(), QPoint(0, 0)).y();
        QVERIFY(top > bottom);
        bottom = top + card->height() - 1;
        QLabel *words = card->findChild<QLabel *>(QStringLiteral("words"));
        QVERIFY(words->height() >= words->heightForWidth(words->width()));
        // Proves that the sample text really wraps at this width; on a single line the height
        // checks above would show little.
        QVERIFY(words->heightForWidth(words->width()) > words->fontMetrics().height());  // it wraps here
    }
    // The last card made reaches the bottom edge of the view, so no empty strip is seen while the
    // rest are pending.
    QVERIFY(bottom >= list->viewport()->height());

    // The rest come on the next turns, in order, and the list scrolls.
    QVERIFY(filled.wait(20000));
    QCOMPARE(list->item_count(), COUNT);
    QCOMPARE(list->pending(), 0);
    const QList<ListCard *> all = list->list()->findChildren<ListCard *>(QStringLiteral("card"));
    // Children are found in the order they were added, so the last of 300 must read #299.
    QCOMPARE(all.last()->findChild<QLabel *>(QStringLiteral("top"))->text(), QStringLiteral("#%1").arg(COUNT - 1));
    QTRY_VERIFY(all.last()->isVisible());
    // Starts at -1, so that a first card at row 0 would also count as below it.
    int previous = -1;
    for (ListCard *card : all) {
        const int top = card->mapTo(list->list(), QPoint(0, 0)).y();
        QVERIFY(top > previous);
        previous = top + card->height() - 1;
    }
    QVERIFY(list->list()->height() >= previous);
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
}

void TestScreenKit::clearing_a_list_drops_what_was_not_made() {
    QWidget parent;
    parent.resize(360, 640);
    auto *list = new ScrollingList(QStringLiteral("scroll"), QStringLiteral("items"), QMargins(4, 4, 4, 4), 10, &parent);
    list->resize(360, 640);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy filled(list, &ScrollingList::filled);
    int made = 0;
    // Counts every call made for this first fill. The second fill has a function that does not
    // count, so any later rise could only come from the first.
    list->fill(300, [list, &made](int index) {
        ++made;
        return wrapped_card(list, index);
    });
    // Without pending cards clear() would have nothing to drop and the test would prove nothing.
    QVERIFY(list->pending() > 0);
    list->clear();
    QCOMPARE(list->item_count(), 0);
    QCOMPARE(list->pending(), 0);
    const int made_before = made;
    // A second fill replaces the first; nothing of the first comes after.
    list->fill(2, [list](int index) { return wrapped_card(list, 1000 + index); });
    // Exactly one signal: the fill that was cleared must not announce its end, while the one with
    // two cards does.
    QTRY_COMPARE(filled.size(), 1);
    // Gives any leftover step of the first fill a turn to run before the counts are compared.
    QCoreApplication::processEvents();
    QCOMPARE(made, made_before);
    QCOMPARE(list->item_count(), 2);
}

void TestScreenKit::list_card_lines_are_plain() {
    ListCard card(QStringLiteral("wallet_card"));
    QLabel *line = card.add_line(QStringLiteral("amount"), QStringLiteral("<b>5</b>"), GlobalTheme::COLOR_WON, 20, true);
    QCOMPARE(card.objectName(), QStringLiteral("wallet_card"));
    // Nothing has changed the least height here, so the card must have its default.
    QCOMPARE(card.minimumHeight(), ListCard::MIN_HEIGHT);
    QCOMPARE(line->parentWidget(), &card);
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QVERIFY(line->wordWrap());
    QCOMPARE(card.column()->count(), 1);
    // The rule names the card itself, so its frame and background do not spread to the labels
    // inside it.
    QVERIFY(card.styleSheet().startsWith(QStringLiteral("#wallet_card ")));
}

void TestScreenKit::outlined_label_edges_its_text() {
    // Gold letters on a dark ground: with an outline, orange pixels ring
    // them; without, there are none. Painting says nothing on the console.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".+")));
    // Paints the same line with or without an outline and returns how many pixels are orange.
    const auto orange_pixels = [](bool outlined) {
        QWidget ground;
        ground.resize(360, 80);
        ground.setStyleSheet(QStringLiteral("background: #141a3a;"));
        auto *label = new OutlinedLabel(&ground);
        label->setText(QStringLiteral("PRIZE POOL: 1.5K"));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(screen_kit::pixel_font(28, true));
        screen_kit::set_text_colour(label, GlobalTheme::COLOR_GOLD);
        if (outlined) {
            label->set_outline(GlobalTheme::COLOR_PRIZE_OUTLINE, 2);
        }
        label->setGeometry(ground.rect());
        const QImage picture = ground.grab().toImage();
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // A pixel of 255, 140, 20 counts, while one of 255, 200, 20 does not, since its
                // green is past 170. The test gives true or false, which adds 1 or 0.
                const QColor c = picture.pixelColor(x, y);
                // Orange: red high, green about half, little blue; not gold.
                count += c.red() > 220 && c.green() > 100 && c.green() < 170 && c.blue() < 60;
            }
        }
        return count;
    };
    // The zero shows that letter edges blended into the dark ground do not pass as orange, so the
    // second count can be put down to the outline.
    QCOMPARE(orange_pixels(false), 0);
    QVERIFY(orange_pixels(true) > 200);
}

void TestScreenKit::outlined_label_follows_its_text_and_box_data() {
    // Each row differs in one value from the line the test starts with, which is 1.5K in gold at
    // 20 pixels in a 360 by 80 box, so a failure names the change that was not followed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("height");
    QTest::addColumn<QColor>("colour");
    const QColor gold = GlobalTheme::COLOR_GOLD;
    QTest::newRow("new text") << QStringLiteral("💰 PRIZE POOL: 12.35M 🪙") << 360 << 20 << 80 << gold;
    QTest::newRow("narrower, over two lines") << QStringLiteral("💰 PRIZE POOL: 1.5K 🪙") << 150 << 20 << 80 << gold;
    QTest::newRow("larger font") << QStringLiteral("💰 PRIZE POOL: 1.5K 🪙") << 360 << 28 << 80 << gold;
    // Centred in a box one pixel higher, the line moves by half a pixel.
    QTest::newRow("half a pixel lower") << QStringLiteral("💰 PRIZE POOL: 1.5K 🪙") << 360 << 20 << 81 << gold;
    QTest::newRow("new colour") << QStringLiteral("💰 PRIZE POOL: 1.5K 🪙") << 360 << 20 << 80
                                << GlobalTheme::COLOR_TEXT_WHITE;
}

// The outlined line keeps its text laid out, and its edge and letters
// drawn, between paints: once its text, box, font or colour changes it
// paints as a line made with them would.
void TestScreenKit::outlined_label_follows_its_text_and_box() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, pixels);
    QFETCH(int, height);
    QFETCH(QColor, colour);
    // Used for both the changed and the fresh label, so they agree in alignment, wrap and outline,
    // and differ only in what is passed in.
    const auto make = [](QWidget *ground, const QString &shown, int px, const QColor &pen) {
        auto *label = new OutlinedLabel(ground);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFont(screen_kit::pixel_font(px, true));
        screen_kit::set_text_colour(label, pen);
        label->set_outline(GlobalTheme::COLOR_PRIZE_OUTLINE, 1.5);
        label->setText(shown);
        return label;
    };
    QWidget ground;
    ground.resize(380, 100);
    ground.setStyleSheet(QStringLiteral("background: #141a3a;"));
    OutlinedLabel *changed = make(&ground, QStringLiteral("💰 PRIZE POOL: 1.5K 🪙"), 20, GlobalTheme::COLOR_GOLD);
    // The grab that follows paints the line once in its first state. Without it nothing would have
    // been kept from an earlier paint, and a stale drawing could not show up.
    changed->setGeometry(10, 10, 360, 80);
    (void)ground.grab();
    changed->setText(text);
    changed->setFont(screen_kit::pixel_font(pixels, true));
    screen_kit::set_text_colour(changed, colour);
    changed->setGeometry(10, 10, width, height);
    const QImage after = ground.grab().toImage();
    // Hidden, so that the second picture holds only the fresh label, at the same place on the same
    // ground.
    changed->hide();
    OutlinedLabel *fresh = make(&ground, text, pixels, colour);
    fresh->setGeometry(10, 10, width, height);
    QVERIFY(ground.grab().toImage() == after);
}

void TestScreenKit::toast_replaces_the_older_one_and_goes() {
    QWidget host;
    host.resize(412, 915);
    // Lasts 60000 milliseconds, far longer than QTRY_VERIFY waits, so if it goes in time the newer
    // toast has removed it. The newer one gets 50 and must then go by itself.
    QPointer<Toast> older = Toast::show_text(&host, QStringLiteral("Copied"), 60000);
    QPointer<Toast> newer = Toast::show_text(&host, QStringLiteral("<i>Saved</i>"), 50);
    QTRY_VERIFY(!older);
    QVERIFY(newer);
    QCOMPARE(newer->text(), QStringLiteral("<i>Saved</i>"));
    QCOMPARE(newer->textFormat(), Qt::PlainText);
    // Clicks pass through the toast to whatever lies beneath it.
    QVERIFY(newer->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTRY_VERIFY(!newer);
    // With no host there is nothing to show on, and the result is null.
    QVERIFY(!Toast::show_text(nullptr, QStringLiteral("x")));
}

void TestScreenKit::toast_fits_a_narrow_screen() {
    QWidget host;
    host.resize(360, 640);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The long time keeps the toast up for the whole test, so the pointer stays valid through the
    // resize.
    Toast *toast = Toast::show_text(
        &host, QStringLiteral("A long note that has to wrap over more than one line on a narrow phone"), 60000);
    QVERIFY(toast);
    // A copy of the first position, still there to compare with once the toast has moved.
    const QRect area = toast->geometry();
    QVERIFY(area.left() >= Toast::SIDE_MARGIN - 1);
    QVERIFY(area.right() <= host.width() - Toast::SIDE_MARGIN);
    QVERIFY(area.bottom() < host.height());
    // The toast is tall enough for its text as wrapped at the width it was given.
    QVERIFY(area.height() >= toast->heightForWidth(area.width()));
    // It follows the screen when the window changes size.
    host.resize(412, 915);
    // The move may come on a later event, hence the retry; in a window grown from 640 to 915 high
    // the toast must end up lower.
    QTRY_VERIFY(toast->geometry().bottom() > area.bottom());
}

// Expands to main(), which creates the application and runs the class's slots. A slot may be
// defined below it, since the class already declares it.
QTEST_MAIN(TestScreenKit)
// Screens mostly give a row its margins before they put it in place, and a
// screen now has its scale before it makes its controls: nothing else comes
// along to scale such a row later.
void TestScreenKit::layout_made_apart_takes_its_screens_scale() {
    const ScreenScale scale(0.625);
    QWidget screen;
    // The scale is set on the screen before any layout exists, which is the order this test
    // depends on.
    screen_kit::apply_scale(&screen, scale);
    auto *column = new QVBoxLayout(&screen);
    auto *row = new QHBoxLayout;
    // The row belongs to no widget yet, so the screen's scale cannot be found through it; the
    // sizes given here are unscaled.
    screen_kit::set_margins(row, {10, 6, 10, 6}, 14);
    auto *inner = new QHBoxLayout;
    screen_kit::set_margins(inner, {}, 20);
    // Nested before the row itself is placed, so the inner layout is two levels down when the
    // screen becomes known and must be scaled as well.
    row->addLayout(inner);
    column->addLayout(row);
    // The scaled sizes may arrive on a later turn of the event loop, so the first check retries;
    // the ones after it expect them all to be there.
    QTRY_COMPARE(row->spacing(), scale.px(14));
    QCOMPARE(row->contentsMargins(), QMargins(scale.px(10), scale.px(6), scale.px(10), scale.px(6)));
    QCOMPARE(inner->spacing(), scale.px(20));
    // Makes sure the scale had an effect: 14 times 0.625 is 8.75, so an untouched 14 is wrong
    // however it is rounded.
    QVERIFY(row->spacing() != 14);
}

#include "test_screen_kit.moc"
