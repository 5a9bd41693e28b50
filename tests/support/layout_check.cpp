/*
 * Walks the visible widgets under a scope and writes one line of text for each layout fault it
 * finds: controls cut by an enclosing box, text too large for its room, words broken across lines,
 * small text, low tap targets and overlaps. LayoutCheck::faults() drives it: collect() first
 * gathers the controls with the part of each still in view and notes the cuts, then each gathered
 * control is measured, then they are compared in pairs. Lines a CardRow paints itself travel
 * through the same list as real widgets, marked by their index. An empty string, optional or list
 * means no fault throughout. Room for text is asked of the widget's own style where possible, so
 * the widgets must already be shown and laid out.
 */
#include "support/layout_check.h"

#include "widgets/card_row.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Text is laid out in whole pixels while fonts measure in fractions; a
// pixel either way is rounding, not a fault.
constexpr int SLACK = 1;

// Points at a widget it does not own, so it is good only while one check runs. When line is 0 or
// more, widget is a CardRow, which the casts in faults() rely on.
struct Control {
    const QWidget *widget;
    QRect shown;  // on the screen, in global pixels, as far as the player can see it
    int line = -1;  // of a card that paints its lines (CardRow), the line's index
};

// A property that was never set reads as an invalid variant and so as false; widgets have to opt
// in.
bool flagged(const QWidget *w, const char *property) { return w->property(property).toBool(); }

// Controls made of other widgets: their insides are theirs to arrange.
bool is_composite(const QWidget *w) {
    // collect() still looks at such a widget itself but does not go down into its children.
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QScrollBar *>(w);
}

// Two ways in for a widget that draws itself: the "layout_control" property on one instance, or a
// class name in the given list.
bool is_painted_control(const QWidget *w, const QStringList &classes) {
    if (flagged(w, "layout_control")) {
        return true;
    }
    for (const QString &name : classes) {
        // inherits() goes by class name along the meta-object chain, so subclasses of a listed
        // class match too. The temporary byte array lives until the call returns, which keeps the
        // pointer valid.
        if (w->inherits(name.toLatin1().constData())) {
            return true;
        }
    }
    return false;
}

// These are also the controls held to the minimum touch height. A scroll bar is a QAbstractSlider
// by inheritance and has to be taken out by hand.
bool is_tap_target(const QWidget *w, const QStringList &painted) {
    return is_painted_control(w, painted) || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           (qobject_cast<const QAbstractSlider *>(w) && !qobject_cast<const QScrollBar *>(w));
}

bool is_control(const QWidget *w, const QStringList &painted) {
    // Labels are decided before the painted classes are looked at, so a label with neither text
    // nor picture stays out even when it is flagged as a control.
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        return !label->text().isEmpty() || !label->pixmap().isNull();
    }
    return is_tap_target(w, painted) || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// Global pixels make rectangles from different parents, and from different windows, comparable.
QRect global_rect(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The scroll area whose view `w` is, if it is one.
const QAbstractScrollArea *scroll_area_of_view(const QWidget *w) {
    // Being a child of a scroll area is not enough, since its scroll bars sit under it too; only
    // the viewport counts.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w ? area : nullptr;
}

// Empty when the text fits. With a room of 100x20, a need of 101x21 passes and 102x20 is reported.
QString fits_line(const QString &what, const QSize &need, const QRect &room) {
    if (need.width() <= room.width() + SLACK && need.height() <= room.height() + SLACK) {
        return {};
    }
    return QStringLiteral("text does not fit: %1 needs %2x%3 px, has %4x%5")
        .arg(what)
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// Whether a character belongs to a word: letters and digits, and the stars
// that stand for the hidden letters of a masked name.
bool in_word(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('*'); }

// A wrapped plain text laid out `width` wide as the painter breaks it: the
// first place where a line ends between two characters of one word, shown
// as "end of line|start of the next", or nothing. Breaks at blanks, line
// feeds and after marks ("@", ".", "-") are a reader's own.
QString broken_word(const QString &text, const QFont &font, int width) {
    // QTextLayout does not break at a line feed, only at the line separator. The swap is one
    // character for one, so positions stay the same.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    // This mode leaves an overlong word whole, which shows up as too much width in fits_line(). A
    // break inside a word comes from a break opportunity in the text, such as a zero-width space.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<int> ends;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Margins can eat up more than the label's width, which would make the width negative.
        line.setLineWidth(std::max(0, width));
        // Each entry is the position just past a line's last character, which is also where the
        // next line starts.
        ends.append(line.textStart() + line.textLength());
    }
    layout.endLayout();
    const QChar zero_width(0x200B);
    // The last line ends with the text and has no successor, so it is left out; this also keeps
    // ends.at(i + 1) in range.
    for (qsizetype i = 0; i + 1 < ends.size(); ++i) {
        // Zero-width spaces are stepped over on both sides to find the characters a reader sees
        // next to the break. For "ab", a zero-width space and "cd" broken after position 3, before
        // moves from 2 to 1 ("b") and after stays at 3 ("c"), giving "ab|cd".
        int before = ends.at(i) - 1;
        while (before >= 0 && shown.at(before) == zero_width) {
            --before;
        }
        int after = ends.at(i);
        while (after < shown.size() && shown.at(after) == zero_width) {
            ++after;
        }
        // A blank or a mark on either side is enough to make the break acceptable, as is having no
        // visible character on one side.
        if (before < 0 || after >= shown.size() || !in_word(shown.at(before)) || !in_word(shown.at(after))) {
            continue;
        }
        const int start = i > 0 ? ends.at(i - 1) : 0;
        const int next_end = ends.at(i + 1);
        QString seen = shown.mid(start, ends.at(i) - start) + QLatin1Char('|') +
                       shown.mid(ends.at(i), next_end - ends.at(i));
        seen.remove(zero_width);
        return seen.trimmed();
    }
    return {};
}

QString word_fault(const QString &what, const QString &text, const QFont &font, int width) {
    const QString broken = broken_word(text, font, width);
    return broken.isEmpty() ? QString() : QStringLiteral("%1 breaks inside a word: \"%2\"").arg(what, broken);
}

// Finds the room inside the label's margin and indent, measures the content by its kind (picture,
// rich text, plain text) and compares the two. At most one fault comes back, a lack of room before
// a broken word.
QString label_fault(const QLabel *label) {
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    // An indent that was not set is -1 and takes nothing off here.
    if (label->indent() > 0) {
        room.setWidth(room.width() - label->indent());
    }
    if (label->text().isEmpty()) {
        // A scaled picture is stretched or shrunk to the label, so it has no size of its own to
        // miss.
        if (label->hasScaledContents()) {
            return {};
        }
        // The size is in layout pixels: a 200x100 pixmap with a device pixel ratio of 2 needs
        // 100x50.
        return fits_line(describe_control(label), label->pixmap().deviceIndependentSize().toSize(), room);
    }
    const QString text = label->text();
    // AutoText is resolved with the same test QLabel uses, so the text is measured in the form in
    // which it is drawn.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QSize need;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A QTextDocument has a margin of its own by default, which would be added to the need.
        document.setDocumentMargin(0);
        document.setHtml(text);
        // Without a text width the document breaks only where the markup does, and its ideal width
        // is that of the longest line.
        if (label->wordWrap()) {
            document.setTextWidth(room.width());
        }
        // Rounded up, so that a need of 40.2 px counts as 41 and not as 40.
        need = QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
    } else {
        int flags = Qt::TextExpandTabs;
        // So large that the box never limits the result. Only wrapped text gets the real width,
        // and its height then grows with the number of lines.
        int width = 1 << 20;
        if (label->wordWrap()) {
            flags |= Qt::TextWordWrap;
            width = room.width();
        }
        need = label->fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), flags, text).size();
    }
    const QString cut = fits_line(describe_control(label), need, room);
    // Unwrapped text has no breaks of the layout's making, and broken_word() lays out plain text
    // only, so both stop here.
    if (!cut.isEmpty() || rich || !label->wordWrap()) {
        return cut;
    }
    return word_fault(describe_control(label), text, label->font(), room.width());
}

// Shared by buttons and combo boxes. The mnemonic flag keeps the "&" of a shortcut from being
// counted as width.
QSize caption_size(const QWidget *w, const QString &text, const QIcon &icon, const QSize &icon_size) {
    QSize need = w->fontMetrics().size(Qt::TextShowMnemonic, text);
    if (!icon.isNull()) {
        // The 4 is the gap between icon and text, left out when the icon stands alone. Text of
        // 50x16 with a 20x20 icon needs 74x20.
        need.rwidth() += icon_size.width() + (text.isEmpty() ? 0 : 4);
        need.setHeight(std::max(need.height(), icon_size.height()));
    }
    return need;
}

// Fills the style option for the button's kind from its present state and asks the style where the
// contents go, so frames and padding of the running style count. A button without text has nothing
// to check.
QString button_fault(const QAbstractButton *button) {
    if (button->text().isEmpty()) {
        return {};
    }
    const QSize need = caption_size(button, button->text(), button->icon(), button->iconSize());
    QStyle *style = button->style();
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        // The style can set room aside according to these features, so they have to match the real
        // button or the contents rectangle may come out different.
        if (push->isFlat()) {
            option.features |= QStyleOptionButton::Flat;
        }
        if (push->isDefault()) {
            option.features |= QStyleOptionButton::DefaultButton;
        }
        if (push->autoDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        return fits_line(describe_control(button), need,
                         style->subElementRect(QStyle::SE_PushButtonContents, &option, push));
    }
    if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        QStyleOptionToolButton option;
        option.initFrom(tool);
        option.text = tool->text();
        option.icon = tool->icon();
        option.iconSize = tool->iconSize();
        option.toolButtonStyle = tool->toolButtonStyle();
        option.subControls = QStyle::SC_ToolButton;
        // The rectangle the style gives for the tool button part includes the frame, so the frame
        // is taken off each side: 80x30 with a frame of 2 leaves 76x26.
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
        const QRect room = style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, tool)
                               .adjusted(frame, frame, -frame, -frame);
        return fits_line(describe_control(button), need, room);
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (qobject_cast<const QCheckBox *>(button)) {
        return fits_line(describe_control(button), need,
                         style->subElementRect(QStyle::SE_CheckBoxContents, &option, button));
    }
    if (qobject_cast<const QRadioButton *>(button)) {
        return fits_line(describe_control(button), need,
                         style->subElementRect(QStyle::SE_RadioButtonContents, &option, button));
    }
    // Other button classes have no matching style element, so what lies inside their contents
    // margins is the room.
    return fits_line(describe_control(button), need, button->contentsRect());
}

// Checks the current entry only, against the edit field, which leaves out the arrow. Longer
// entries further down the list are not measured.
QString combo_fault(const QComboBox *combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    // With nothing selected the index is -1 and the icon is null, so only the text is measured.
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    option.subControls = QStyle::SC_All;
    const QRect room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    return fits_line(describe_control(combo),
                     caption_size(combo, option.currentText, option.currentIcon, option.iconSize), room);
}

QString line_edit_fault(const QLineEdit *edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    // The style reads the frame from lineWidth, so a frameless input has to pass 0 to get its full
    // room.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    room = room.marginsRemoved(edit->textMargins());
    room.adjust(2, 0, -2, 0);  // the input keeps two pixels clear on each side
    const QFontMetrics metrics = edit->fontMetrics();
    // Typed text scrolls sideways; a placeholder is cut short instead.
    const int width = edit->text().isEmpty() ? metrics.horizontalAdvance(edit->placeholderText()) : 0;
    // Typed text asks for a width of 0, yet the height of one font line is checked either way,
    // since the input does not scroll up or down.
    return fits_line(describe_control(edit), QSize(width, metrics.height()), room);
}

// Other kinds, such as sliders, text edits and self-painted widgets, yield nothing here; they are
// still checked for cuts, touch height and overlaps.
QString text_fault(const QWidget *w) {
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        return label_fault(label);
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        return button_fault(button);
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
        return combo_fault(combo);
    }
    if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
        return line_edit_fault(edit);
    }
    return {};
}

// A box a control lies in: a parent, or the column of a painted line.
struct Room {
    QString name;
    QRect rect;            // global pixels
    bool scrolls = false;  // a scroll area's view
};

// The parents of `w` up to its window, the nearest first.
QList<Room> rooms_above(const QWidget *w) {
    QList<Room> rooms;
    for (const QWidget *parent = w->parentWidget(); parent; parent = parent->parentWidget()) {
        const QAbstractScrollArea *area = scroll_area_of_view(parent);
        // For a viewport the scroll area lends its name, as that is the widget a reader of the
        // fault can find, while the rectangle stays the viewport's.
        rooms.append({describe_control(area ? area : parent), global_rect(parent), area != nullptr});
        // The window itself is still added. A parent beyond it does not clip it, so the walk ends
        // there.
        if (parent->isWindow()) {
            break;
        }
    }
    return rooms;
}

// Where `what`, at `own`, is cut by one of the boxes it lies in (a scroll
// area's view may run on below and above it: that part scrolls), or
// nothing. `shown` becomes what is left in view.
std::optional<QString> cut_in(const QString &what, QRect own, const QList<Room> &rooms, QRect &shown) {
    // The rooms must come nearest first, because a scrolling one trims the box that the later ones
    // are tested against.
    shown = own;
    std::optional<QString> fault;
    for (const Room &room : rooms) {
        shown &= room.rect;
        const bool across = own.left() < room.rect.left() || own.right() > room.rect.right();
        const bool down = own.top() < room.rect.top() || own.bottom() > room.rect.bottom();
        // Only the first box that cuts is named, but the loop runs on, since shown has to be
        // narrowed by the outer boxes too.
        if (!fault && (across || (down && !room.scrolls))) {
            fault = QStringLiteral("%1 cut by %2: %3x%4 at %5,%6 in %7x%8")
                        .arg(what, room.name)
                        .arg(own.width())
                        .arg(own.height())
                        .arg(own.x() - room.rect.x())
                        .arg(own.y() - room.rect.y())
                        .arg(room.rect.width())
                        .arg(room.rect.height());
        }
        // With a view from 0 to 99 and a control from 80 to 139, no fault is noted and the control
        // is trimmed to end at 99, so a page around the view is not blamed for the scrolled part.
        // The width is not trimmed: sticking out sideways is a fault even in a scroll area.
        if (room.scrolls) {
            // Past the view only the part in view is the parents' business.
            own.setTop(std::max(own.top(), room.rect.top()));
            own.setBottom(std::min(own.bottom(), room.rect.bottom()));
        }
    }
    return fault;
}

std::optional<QString> cut_by_parent(const QWidget *w, QRect &shown) {
    return cut_in(describe_control(w), global_rect(w), rooms_above(w), shown);
}

// A painted line, told apart as a label would be.
QString describe_line(const CardRow *card, const CardRow::Text &line) {
    QString text = line.text;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Cut to 31 characters plus the ellipsis, so the result is 32 at most.
    if (text.size() > 32) {
        text = text.left(31) + QChar(0x2026);
    }
    return QStringLiteral("%1 (line of %2 \"%3\")").arg(line.name, describe_control(card), text);
}

// What a painted line needs to show its text whole in its box, as a
// label's text is checked.
QString line_fault(const CardRow *card, const CardRow::Text &line) {
    // Uses the line's own font and box, not the card's. Only the size of the box matters here, so
    // it can stay in the card's coordinates.
    if (line.text.isEmpty()) {
        return {};
    }
    int flags = Qt::TextExpandTabs;
    int width = 1 << 20;
    if (line.wrap) {
        flags |= Qt::TextWordWrap;
        width = line.rect.width();
    }
    const QSize need = QFontMetrics(line.font).boundingRect(QRect(0, 0, width, 1 << 20), flags, line.text).size();
    const QString cut = fits_line(describe_line(card, line), need, line.rect);
    if (!cut.isEmpty() || !line.wrap) {
        return cut;
    }
    return word_fault(describe_line(card, line), line.text, line.font, line.rect.width());
}

// The text a control shows, if it shows any.
QString shown_text(const QWidget *w) {
    // Also decides which controls are held to the minimum text size: an empty result exempts them.
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        return label->text();
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        return button->text();
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
        return combo->currentText();
    }
    if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
        // A placeholder counts as shown text, because it is what stands in the input while nothing
        // is typed.
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    }
    return {};
}

// Goes depth first, adding to both lists as it goes. The scope is walked through but never
// recorded itself, nor are its painted lines if it is a card.
void collect(const QWidget *w, const QWidget *scope, const QStringList &painted, QList<Control> &controls,
             QStringList &faults) {
    // Returning here leaves out the whole subtree, so "layout_ignore" on a container covers its
    // contents as well.
    if (w != scope && (w->isWindow() || !w->isVisible() || flagged(w, "layout_ignore"))) {
        return;
    }
    if (w != scope && is_control(w, painted)) {
        QRect shown;
        const std::optional<QString> cut = cut_by_parent(w, shown);
        // Tested before the cut is noted, so a control with nothing left in view brings no fault,
        // and its children are not visited.
        if (shown.isEmpty()) {
            return;  // scrolled out of view
        }
        if (cut) {
            faults.append(*cut);
        }
        // A cut control is kept in the list, so it can bring text, touch and overlap faults as
        // well.
        controls.append({w, shown});
    }
    if (const auto *card = qobject_cast<const CardRow *>(w); card && w != scope) {
        // Each line a card paints is checked as the label it stands for,
        // inside its column and the card.
        const QList<CardRow::Text> lines = card->texts();
        const QList<Room> above = rooms_above(card);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const CardRow::Text &line = lines.at(i);
            if (line.text.isEmpty()) {
                continue;
            }
            // A card gives its boxes in its own coordinates; cut_in() compares global ones.
            const auto global = [card](const QRect &rect) {
                return QRect(card->mapToGlobal(rect.topLeft()), rect.size());
            };
            QList<Room> rooms{{describe_control(card) + QStringLiteral(" column"), global(line.room)},
                              {describe_control(card), global_rect(card)}};
            // Column, card, then the card's parents: nearest first, as cut_in() needs.
            rooms.append(above);
            QRect shown;
            const std::optional<QString> cut = cut_in(describe_line(card, line), global(line.rect), rooms, shown);
            // Only this line is out of view; the ones after it may still show, so the loop goes
            // on.
            if (shown.isEmpty()) {
                continue;
            }
            if (cut) {
                faults.append(*cut);
            }
            // The index counts skipped lines too, as faults() uses it to look the line up in
            // texts() again. The card must therefore return the same lines throughout one check.
            controls.append({w, shown, int(i)});
        }
    }
    if (is_composite(w)) {
        return;
    }
    for (const QObject *child : w->children()) {
        // Layouts and other plain objects are children too; this test is what makes the cast
        // valid.
        if (child->isWidgetType()) {
            collect(static_cast<const QWidget *>(child), scope, painted, controls, faults);
        }
    }
}

}  // namespace

// Gives a form such as ok (QPushButton "Save"), with "-" for a widget without an object name and
// no quoted part when it shows no text. Line feeds become blanks to keep a fault on one line.
QString describe_control(const QWidget *widget) {
    if (!widget) {
        return QStringLiteral("(none)");
    }
    QString text = shown_text(widget);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > 32) {
        text = text.left(31) + QChar(0x2026);
    }
    const QString name = widget->objectName().isEmpty() ? QStringLiteral("-") : widget->objectName();
    const QString kind = QString::fromLatin1(widget->metaObject()->className());
    return text.isEmpty() ? QStringLiteral("%1 (%2)").arg(name, kind)
                          : QStringLiteral("%1 (%2 \"%3\")").arg(name, kind, text);
}

// An empty list means the scope passed. The faults come in a fixed order: windows, cuts, then text
// and touch height control by control, then overlaps.
QStringList LayoutCheck::faults(const QWidget *window, const QWidget *scope) const {
    QStringList found;
    if (!window || !scope) {
        // Reported as a fault so that a missing widget cannot pass for a clean result.
        return {QStringLiteral("nothing to check")};
    }
    // A hidden scope ends the check with this one line, since its geometry need not have been laid
    // out yet.
    if (!scope->isVisible()) {
        return {describe_control(scope) + QStringLiteral(" is not on display")};
    }
    const QRect app = global_rect(window);
    const QWidget *scope_window = scope->window();
    if (scope_window != window) {
        // On a phone a window of its own covers the app or is lost behind it.
        found.append(describe_control(scope_window) + QStringLiteral(" opens as a window of its own"));
    }
    // The position is relative to the app window: with the app 360x640 at 100,100 and a 400x200
    // window at 80,150, the line reads 400x200 at -20,50 over 360x640.
    if (scope_window != window && !app.contains(global_rect(scope_window))) {
        const QRect own = global_rect(scope_window);
        found.append(QStringLiteral("%1 lies outside the app window: %2x%3 at %4,%5 over %6x%7")
                         .arg(describe_control(scope_window))
                         .arg(own.width())
                         .arg(own.height())
                         .arg(own.x() - app.x())
                         .arg(own.y() - app.y())
                         .arg(app.width())
                         .arg(app.height()));
    }

    QList<Control> controls;
    collect(scope, scope, painted_controls, controls, found);
    // A control's name in a fault's line, a painted line's included.
    const auto name_of = [](const Control &c) {
        if (c.line >= 0) {
            const auto *card = static_cast<const CardRow *>(c.widget);
            return describe_line(card, card->texts().at(c.line));
        }
        return describe_control(c.widget);
    };
    for (const Control &c : std::as_const(controls)) {
        if (c.line >= 0) {
            const auto *card = static_cast<const CardRow *>(c.widget);
            const CardRow::Text line = card->texts().at(c.line);
            const QString fault = line_fault(card, line);
            if (!fault.isEmpty()) {
                found.append(fault);
            }
            // QFontInfo tells the size of the font really in use, also when it was set in points,
            // where QFont::pixelSize() would give -1. A minimum of 0 turns the test off.
            const int line_px = QFontInfo(line.font).pixelSize();
            if (min_text_px > 0 && line_px < min_text_px) {
                found.append(QStringLiteral("%1 is written %2 px high, under %3 to read")
                                 .arg(name_of(c))
                                 .arg(line_px)
                                 .arg(min_text_px));
            }
            // A painted line has no widget of its own to tap. If the card is itself a control, it
            // has a separate entry that goes through the checks below.
            continue;
        }
        const QString fault = text_fault(c.widget);
        if (!fault.isEmpty()) {
            found.append(fault);
        }
        const int text_px = QFontInfo(c.widget->font()).pixelSize();
        if (min_text_px > 0 && !shown_text(c.widget).isEmpty() && text_px < min_text_px) {
            found.append(QStringLiteral("%1 is written %2 px high, under %3 to read")
                             .arg(describe_control(c.widget))
                             .arg(text_px)
                             .arg(min_text_px));
        }
        // Takes the widget's full height, not the part in view, so a button half scrolled away is
        // not reported as too low.
        if (min_touch_height > 0 && is_tap_target(c.widget, painted_controls) &&
            c.widget->height() < min_touch_height) {
            found.append(QStringLiteral("%1 is %2 px high, under %3 to tap")
                             .arg(describe_control(c.widget))
                             .arg(c.widget->height())
                             .arg(min_touch_height));
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        // Starting past i compares each pair once and nothing with itself: 4 controls make 6
        // pairs.
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const Control &a = controls.at(i);
            const Control &b = controls.at(j);
            // A card's painted lines lie inside it as its labels lay
            // inside it, and must not overlap each other.
            if ((a.line < 0 && a.widget->isAncestorOf(b.widget)) || (b.line < 0 && b.widget->isAncestorOf(a.widget))) {
                // A child lies inside its parent by design. A painted line carries its card as
                // widget, so testing for a negative index keeps two lines of one card, or a line
                // and a child widget of the card, in the comparison.
                continue;
            }
            const QRect both = a.shown & b.shown;
            // Only the parts in view are compared, and both sides must exceed the slack: a shared
            // strip of 50x1 passes, one of 50x2 is reported.
            if (both.width() > SLACK && both.height() > SLACK) {
                found.append(QStringLiteral("%1 overlaps %2 by %3x%4 px")
                                 .arg(name_of(a), name_of(b))
                                 .arg(both.width())
                                 .arg(both.height()));
            }
        }
    }
    return found;
}
