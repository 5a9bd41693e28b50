/*
 * Checks that a MeasuredLabel reports the same sizes as a plain QLabel given the same text, font
 * and limits, with the plain label as the reference, so no pixel figures are written down. A table
 * of changes drives the first test: each row sets a label up, has it measured, changes it and
 * measures it again. The second test gives labels with the same text different width limits and
 * measures them in both orders. Both gather the figures through the same helper and compare them
 * as one value.
 */
#include "widgets/measured_label.h"
#include "widgets/screen_kit.h"

#include <QFrame>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

// Something done to a label: to its box, its limits or its text.
using Step = std::function<void(QLabel &)>;

// One row of the table. The steps take a QLabel, so the same ones run on the plain label and on
// the MeasuredLabel.
struct Change {
    const char *name;
    QString text;
    bool wrap;
    Step before;  // how the label is when it is first measured
    Step change;  // what is done to it after
};

// WORDS has spaces to wrap at; ADDRESS has none.
const QString WORDS = QStringLiteral("Withdrawal #1234 via Bank Transfer to the number on file");
const QString ADDRESS = QStringLiteral("averyveryverylongname@example.com");

// Built on the first call and not altered afterwards, so references to its rows and the names in
// them stay valid for the whole run.
const std::vector<Change> &changes() {
    static const std::vector<Change> all = {
        {"minimum width raised", WORDS, true, [](QLabel &) {}, [](QLabel &l) { l.setMinimumWidth(260); }},
        {"minimum width dropped", WORDS, true, [](QLabel &l) { l.setMinimumWidth(260); },
         [](QLabel &l) { l.setMinimumWidth(0); }},
        {"minimum height raised", ADDRESS, false, [](QLabel &) {}, [](QLabel &l) { l.setMinimumHeight(90); }},
        {"fixed size let go", ADDRESS, false, [](QLabel &l) { l.setFixedSize(400, 60); },
         [](QLabel &l) {
             // Both limits have to go, since setFixedSize set the minimum and the maximum alike.
             l.setMinimumSize(0, 0);
             l.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
         }},
        {"maximum width", WORDS, true, [](QLabel &) {}, [](QLabel &l) { l.setMaximumWidth(90); }},
        {"margin", WORDS, true, [](QLabel &) {}, [](QLabel &l) { l.setMargin(7); }},
        {"indent", ADDRESS, false, [](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignTop); },
         [](QLabel &l) { l.setIndent(12); }},
        {"alignment with an indent", WORDS, true,
         [](QLabel &l) {
             // The indent makes the alignment matter: it applies at the left and top edges here,
             // and no longer does once the text is centred.
             l.setIndent(12);
             l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
         },
         [](QLabel &l) { l.setAlignment(Qt::AlignCenter); }},
        {"contents margins", WORDS, true, [](QLabel &) {}, [](QLabel &l) { l.setContentsMargins(3, 5, 7, 9); }},
        {"frame", ADDRESS, false, [](QLabel &) {}, [](QLabel &l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); }},
        {"buddy of an ampersand", QStringLiteral("&Player name and e-mail"), false, [](QLabel &) {},
         [](QLabel &l) { l.setBuddy(new QLineEdit(l.parentWidget())); }},
        {"selectable", WORDS, true, [](QLabel &) {},
         [](QLabel &l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"wrapping", WORDS, false, [](QLabel &) {}, [](QLabel &l) { l.setWordWrap(true); }},
        {"font", WORDS, true, [](QLabel &) {}, [](QLabel &l) { l.setFont(screen_kit::pixel_font(24, false)); }},
        {"text", WORDS, true, [](QLabel &) {}, [](QLabel &l) { l.setText(ADDRESS); }},
        {"text with a tab", ADDRESS, false, [](QLabel &) {}, [](QLabel &l) { l.setText(QStringLiteral("#4\t2.35M")); }},
    };
    return all;
}

// The row's own step runs last, so that it can override the common settings.
void make(QLabel &label, const Change &row) {
    label.setTextFormat(Qt::PlainText);
    label.setFont(screen_kit::pixel_font(16, true));
    label.setWordWrap(row.wrap);
    label.setText(row.text);
    row.before(label);
}

// Every measure a layout asks a label for.
struct Measures {
    QSize hint;
    QSize minimum;
    QList<int> heights;
    // Compares the heights as well as the two sizes. A member added here joins the comparison by
    // itself, but has to be added to describe() by hand.
    bool operator==(const Measures &) const = default;
};

// The three calls are virtual, so a MeasuredLabel answers with its own versions through the QLabel
// reference.
Measures measures_of(const QLabel &label) {
    Measures measures{label.sizeHint(), label.minimumSizeHint(), {}};
    for (const int width : {0, 60, 150, 400}) {
        measures.heights.append(label.heightForWidth(width));
    }
    return measures;
}

// The text for a failed comparison, such as "hint 120x20 minimum 40x20 heights 80 40 20 20 ", with
// the heights in the order of the widths asked. The caller owns the copy and frees it with
// delete[], as Qt Test does.
char *describe(const Measures &m) {
    QString heights;
    for (const int height : m.heights) {
        heights += QString::number(height) + QLatin1Char(' ');
    }
    return qstrdup(QStringLiteral("hint %1x%2 minimum %3x%4 heights %5")
                       .arg(m.hint.width())
                       .arg(m.hint.height())
                       .arg(m.minimum.width())
                       .arg(m.minimum.height())
                       .arg(heights)
                       .toUtf8()
                       .constData());
}

}  // namespace

namespace QTest {
// Has to stand before the first QCOMPARE of Measures, which would otherwise instantiate the
// general template.
template <>
char *toString(const Measures &measures) {
    return describe(measures);
}
}  // namespace QTest

class TestMeasuredLabel : public QObject {
    Q_OBJECT
private slots:
    void measures_follow_every_change_data();
    void measures_follow_every_change();
    void labels_alike_but_for_their_limits();
};

void TestMeasuredLabel::measures_follow_every_change_data() {
    // The rows carry an index because a Change is not a type known to Qt's meta-object system.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(changes().size()); ++i) {
        QTest::newRow(changes()[std::size_t(i)].name) << i;
    }
}

// A label that was measured and then changed measures as a label made with
// the change from the start: nothing kept from before it stays.
void TestMeasuredLabel::measures_follow_every_change() {
    QFETCH(int, index);
    const Change &row = changes()[std::size_t(index)];
    // Declared before the labels so that it is destroyed after them; the other way round it would
    // delete children that live on the stack.
    QWidget host;
    MeasuredLabel changed(&host);
    make(changed, row);
    QLabel unchanged(&host);
    make(unchanged, row);
    // Also has the label measured before the change, without which there would be nothing old for
    // it to keep.
    QCOMPARE(measures_of(changed), measures_of(unchanged));
    row.change(changed);

    QLabel plain(&host);
    make(plain, row);
    row.change(plain);
    // If the change made no difference to these figures, stale measures would pass too, so such a
    // row fails.
    const Measures expected = measures_of(plain);
    // The change does change a plain label's measures.
    QVERIFY(expected != measures_of(unchanged));
    QCOMPARE(measures_of(changed), expected);
    // A label made with the change after the first was measured.
    MeasuredLabel made(&host);
    make(made, row);
    row.change(made);
    QCOMPARE(measures_of(made), expected);
}

// Labels of one text and font whose limits differ each measure as their
// own plain label does, whichever is measured first.
void TestMeasuredLabel::labels_alike_but_for_their_limits() {
    QWidget host;
    // Returns the label so that it can be measured in the same expression; the host owns it.
    const auto limited = [&](QLabel *label, int minimum, int maximum) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(screen_kit::pixel_font(15, true));
        label->setWordWrap(true);
        label->setText(WORDS);
        label->setMinimumWidth(minimum);
        label->setMaximumWidth(maximum);
        return label;
    };
    // QWIDGETSIZE_MAX is a widget's default maximum, so the first pair sets no limit at all.
    const QList<QPair<int, int>> limits = {{0, QWIDGETSIZE_MAX}, {300, QWIDGETSIZE_MAX}, {0, 100}, {120, 140}};
    for (const auto &[minimum, maximum] : limits) {
        const Measures own = measures_of(*limited(new QLabel(&host), minimum, maximum));
        QCOMPARE(measures_of(*limited(new MeasuredLabel(&host), minimum, maximum)), own);
    }
    // Once more from the last pair to the first, with new labels, while those of the first pass
    // still exist: a result carried over from other limits would show in either order.
    for (auto it = limits.crbegin(); it != limits.crend(); ++it) {
        const Measures own = measures_of(*limited(new QLabel(&host), it->first, it->second));
        QCOMPARE(measures_of(*limited(new MeasuredLabel(&host), it->first, it->second)), own);
    }
}

QTEST_MAIN(TestMeasuredLabel)
#include "test_measured_label.moc"
