/*
 * Makes and styles the controls of the screens, and keeps their sizes in step with a scale given
 * to a screen's root. Sizes are handed over in design pixels; follow_scale turns them into window
 * pixels at once and leaves a follower on the control, which apply_scale finds and runs again when
 * the root's scale changes. Dialogs are message boxes drawn on a dim layer inside their screen:
 * make_dialog joins the two, and the box's show, resize and style events lead back to the layer's
 * `fit`, which sizes and centres it.
 */
#include "widgets/screen_kit.h"

#include "widgets/cached_face_button.h"
#include "widgets/global_theme.h"
#include "widgets/measured_label.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <optional>

namespace screen_kit {

namespace {

// Halves the three colour channels and keeps the alpha, so a translucent colour gets darker but no
// more see-through.
QColor half_brightness(const QColor &color) {
    return QColor::fromRgbF(color.redF() * 0.5f, color.greenF() * 0.5f, color.blueF() * 0.5f, color.alphaF());
}

const char *const SCALE_PROPERTY = "tovi_screen_scale";

// The objects that have been given a scale, and theirs. Every control asks
// for its scale when it is made, walking up to its screen; a look-up by
// address at each step keeps a list of hundreds of cards quick to build.
QHash<const QObject *, double> &scaled_roots() {
    // There is no lock on the table: it is for the GUI thread, like the widgets it lists.
    static QHash<const QObject *, double> roots;
    return roots;
}

// The scale of the nearest object at or above `object` that has one.
std::optional<double> scale_above(const QObject *object) {
    const QHash<const QObject *, double> &roots = scaled_roots();
    if (roots.isEmpty()) {
        return std::nullopt;
    }
    // The walk begins at the object itself and stops at the first hit, so a scaled root inside
    // another one answers for what it holds.
    for (const QObject *o = object; o; o = o->parent()) {
        const auto found = roots.constFind(o);
        if (found != roots.constEnd()) {
            return *found;
        }
    }
    return std::nullopt;
}
// Carries the width asked for in the dialog's spec from make_dialog to DialogLayer::fit.
const char *const DIALOG_WIDTH_PROPERTY = "tovi_dialog_width";
// Design pixels, used when the spec gives no width above zero.
constexpr int DIALOG_WIDTH = 560;

// What follows the scale of the screen it sits in.
class ScaleFollower : public QObject {
public:
    ScaleFollower(QObject *owner, std::function<void(const ScreenScale &)> apply)
        : QObject(owner), apply_(std::move(apply)) {
        // The class has no Q_OBJECT, so to findChildren it is just a QObject: the name alone picks
        // the followers out in apply_scale. No other kind of object may carry this name, or it
        // would be cast to a follower.
        setObjectName(QStringLiteral("scale_follower"));
        // A control made before it has a place takes the scale of the
        // screen it is put into. One made in its screen has that scale
        // already (a screen's scale reaches all it holds), and is spared
        // the watching of all its events.
        if (placed(owner)) {
            // It stays a named child of its owner, so apply_scale still reaches it; only a change
            // of parent goes unnoticed from here on.
            return;
        }
        if (qobject_cast<QLayout *>(owner)) {
            // A layout is told nothing when it is put into a widget or into
            // another layout, and one is mostly given its margins before it
            // is put in place: it takes the scale of where it stands on the
            // loop's next turn, before its screen's first frame.
            QMetaObject::invokeMethod(this, [this] { apply_(scale_of(parent())); }, Qt::QueuedConnection);
        } else {
            owner->installEventFilter(this);
        }
    }

    // Whether `object` sits in something that has been given a scale.
    static bool placed(const QObject *object) { return scale_above(object).has_value(); }
    void apply(const ScreenScale &scale) const { apply_(scale); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // ParentChange arrives once the new parent is in place, so the walk up from here already
        // meets the new screen.
        if (event->type() == QEvent::ParentChange && watched == parent()) {
            apply_(scale_of(watched));
        }
        return false;
    }

private:
    std::function<void(const ScreenScale &)> apply_;
};

// The text size is part of the sheet, so the sheet has to be built again for each scale. In both
// looks the border goes through QColor::name, which drops the alpha and gives an opaque line.
QString dialog_sheet(DialogLook look, const ScreenScale &scale) {
    const int text_px = scale.font_px(30);
    if (look == DialogLook::Game) {
        return QStringLiteral("QMessageBox { background-color: %1; border: 2px solid %3; border-radius: 12px; }"
                              " QLabel { color: %2; font-size: %4px; padding: 4px; }")
            .arg(GlobalTheme::css_color(GlobalTheme::COLOR_PANEL_BG),
                 GlobalTheme::css_color(GlobalTheme::COLOR_TEXT_WHITE), GlobalTheme::COLOR_VIOLET_BORDER.name())
            .arg(text_px);
    }
    return QStringLiteral("QMessageBox { background-color: %1; border: 2px solid %2; border-radius: 12px; }\n"
                          "QMessageBox QLabel { color: white; font-size: %3px; padding: 4px; }\n")
        .arg(GlobalTheme::COLOR_DIALOG_BG.name(), GlobalTheme::COLOR_VIOLET_BORDER.name())
        .arg(text_px);
}

// Both looks share the caption size and the touch height; only the Screen look also asks for a
// least width, so that short captions do not make narrow buttons.
void style_dialog_button(QAbstractButton *button, DialogLook look) {
    apply_action_look(button, 28);
    if (look == DialogLook::Screen) {
        follow_scale(button, [button](const ScreenScale &scale) { button->setMinimumWidth(scale.px(150)); });
    }
    set_min_height(button, 72, true);
}

// The dim layer a dialog is drawn on, inside the screen that opened it: it
// covers the screen (taps on it go nowhere), shows and hides with its
// dialog, and keeps the dialog centred and no wider than the window allows.
class DialogLayer : public QWidget {
public:
    DialogLayer(QWidget *screen, QMessageBox *box) : QWidget(screen), box_(box) {
        setObjectName(QStringLiteral("dialog_layer"));
        // A plain QWidget subclass does not paint its style sheet's background without this
        // attribute. The sheet is tied to the object name, so the dim colour does not spread to
        // the dialog inside.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#dialog_layer { background-color: rgba(0, 0, 0, 150); }"));
        // An explicit hide is remembered: without it the layer would appear together with the
        // screen when the screen is first shown.
        hide();
        // As a child the dialog is part of the window, not one of its own.
        box->setParent(this);
        // The layer is the dialog's parent, yet it must not outlive it: a dialog deleted on close
        // takes its layer along. The other way round, a deleted screen takes both, as its
        // children.
        connect(box, &QObject::destroyed, this, &QObject::deleteLater);
        screen->installEventFilter(this);
    }

    void show_over_screen() {
        // Resizes of the screen are ignored while the layer is hidden, so its size is taken again
        // at every showing.
        setGeometry(parentWidget()->rect());
        show();
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent()) {
            // The layer follows the screen it covers; its own resize fits
            // the dialog again.
            if (event->type() == QEvent::Resize && isVisible()) {
                setGeometry(parentWidget()->rect());
                fit();
            }
            return false;
        }
        return false;
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void resizeEvent(QResizeEvent *) override { fit(); }

private:
public:
    void fit() {
        // Sizing the box below sends it a resize event, whose handler calls back into this method;
        // `fitting_` stops that loop. A hidden layer is not measured, since showing it brings a
        // new fit anyway.
        if (!box_ || fitting_ || !isVisible()) {
            return;
        }
        fitting_ = true;
        const ScreenScale scale = scale_of(this);
        // The space between side margins of 36 design pixels, at least 1. Where px(36) is 36, a
        // layer 720 wide leaves 648.
        const int room = std::max(1, width() - 2 * scale.px(36));
        // The object name is the one QMessageBox itself gives its text label. Without wrapping, a
        // long text would ask for its full length on one line.
        if (auto *text = box_->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            text->setWordWrap(true);
        }
        if (auto *row = box_->findChild<QDialogButtonBox *>()) {
            // Laid flat first, so that the hint measures the buttons side by side even if the last
            // fit stacked them. With a room of 648 and px(40) giving 40, a row wider than 608 is
            // stacked.
            row->setOrientation(Qt::Horizontal);
            if (row->sizeHint().width() > room - scale.px(40)) {
                row->setOrientation(Qt::Vertical);
            }
        }
        QLayout *layout = box_->layout();
        // Lifts the fixed size left by an earlier fit, which would otherwise hold the box while it
        // is measured anew.
        box_->setMinimumSize(0, 0);
        box_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const int drawn = box_->property(DIALOG_WIDTH_PROPERTY).toInt();
        const int wanted = scale.px(drawn > 0 ? drawn : DIALOG_WIDTH);
        // The layout's least width may push the box past the wanted one, but never past the room:
        // wanted 560 and least 600 give 600 in a room of 648, and 400 in a room of 400.
        int w = std::min(room, std::max(layout ? layout->minimumSize().width() : 0, wanted));
        w = std::min(w, room);
        // The height comes after the width because wrapped text grows taller as the box gets
        // narrower.
        int h = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(w)
                                                      : (layout ? layout->totalSizeHint().height() : box_->height());
        h = std::min(h, std::max(1, height() - 2 * scale.px(36)));
        box_->setFixedSize(w, h);
        box_->move((width() - w) / 2, (height() - h) / 2);
        if (layout) {
            // Places the text and buttons in the new size now instead of waiting for a later
            // layout request.
            layout->activate();
        }
        fitting_ = false;
    }

private:
    // The box can be gone before the layer, whose own deletion is put off by deleteLater; the
    // pointer then reads null and `fit` does nothing.
    QPointer<QMessageBox> box_;
    bool fitting_ = false;
};

// A message box that shows and hides its dim layer with itself.
class LayeredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    void set_layer(DialogLayer *layer) { layer_ = layer; }
    // The message box sizes itself to the screen of the device, not to the
    // window it is in, whenever it shows or its style or font changes; it
    // gets the window's measure back each time.
    void showEvent(QShowEvent *event) override {
        QMessageBox::showEvent(event);
        refit();
    }
    void changeEvent(QEvent *event) override {
        QMessageBox::changeEvent(event);
        refit();
    }
    void resizeEvent(QResizeEvent *event) override {
        QMessageBox::resizeEvent(event);
        refit();
    }
    // The layer is shown before the box, because a child cannot become visible inside a hidden
    // parent and `fit` does nothing on a hidden layer. On hiding, the box goes first and the dim
    // after it.
    void setVisible(bool visible) override {
        if (visible && layer_) {
            layer_->show_over_screen();
        }
        QMessageBox::setVisible(visible);
        if (layer_) {
            if (visible) {
                layer_->fit();
            } else {
                layer_->hide();
            }
        }
    }

private:
    void refit() {
        // Style and resize events also come while the box is being built, before it has a layer or
        // is shown; those are passed over.
        if (layer_ && isVisible()) {
            layer_->fit();
        }
    }
    QPointer<DialogLayer> layer_;
};

}  // namespace

// Runs `apply` at once with the owner's present scale, then keeps it for later ones. The follower
// is the owner's child, so `apply` may hold a bare pointer to the owner. Calls add up rather than
// replace each other: two that set the same property on one owner both run on a new scale, the
// later one last. `apply` must not be empty.
void follow_scale(QObject *owner, std::function<void(const ScreenScale &scale)> apply) {
    if (!owner) {
        return;
    }
    apply(scale_of(owner));
    new ScaleFollower(owner, std::move(apply));
}

// Gives `root` a scale and passes it to every follower below, however deep. Followers under a
// nested root get it too, so a nested root with a scale of its own has to be scaled after the
// outer one.
void apply_scale(QWidget *root, const ScreenScale &scale) {
    if (!root) {
        return;
    }
    root->setProperty(SCALE_PROPERTY, scale.factor());
    // Connected once per root, however often its scale changes. The entry must go with the object,
    // since the table is keyed by address and a new object at the same address would inherit the
    // old scale.
    if (!scaled_roots().contains(root)) {
        QObject::connect(root, &QObject::destroyed, [root] { scaled_roots().remove(root); });
    }
    // Entered before the followers run, so a callback that asks scale_of gets the new scale.
    scaled_roots().insert(root, scale.factor());
    // The list is made before the first callback runs, so callbacks may add followers but must not
    // delete others that are still waiting in it.
    for (const ScaleFollower *follower : root->findChildren<ScaleFollower *>(QStringLiteral("scale_follower"))) {
        follower->apply(scale);
    }
}

// A null object, or one with no scaled root above it, gets the default ScreenScale.
ScreenScale scale_of(const QObject *widget) {
    const std::optional<double> factor = scale_above(widget);
    return factor ? ScreenScale(*factor) : ScreenScale();
}

void set_margins(QLayout *layout, const QMargins &margins, int spacing) {
    follow_scale(layout, [layout, margins, spacing](const ScreenScale &scale) {
        layout->setContentsMargins(scale.px(margins.left()), scale.px(margins.top()), scale.px(margins.right()),
                                   scale.px(margins.bottom()));
        // A negative spacing leaves the layout's own spacing alone; zero is a real value and is
        // set.
        if (spacing >= 0) {
            layout->setSpacing(scale.px(spacing));
        }
    });
}

void set_fixed_height(QWidget *widget, int height) {
    follow_scale(widget, [widget, height](const ScreenScale &scale) { widget->setFixedHeight(scale.px(height)); });
}

void set_min_height(QWidget *widget, int height, bool tap_target) {
    follow_scale(widget, [widget, height, tap_target](const ScreenScale &scale) {
        widget->setMinimumHeight(tap_target ? scale.touch_px(height) : scale.px(height));
    });
}

void set_font(QWidget *widget, int pixels, bool bold) {
    follow_scale(widget, [widget, pixels, bold](const ScreenScale &scale) {
        // The widget's font is read anew each time, so family and style set since then are kept
        // and only size and weight change.
        widget->setFont(pixel_font(scale.font_px(pixels), bold, widget->font()));
    });
}

// The pixel size replaces any point size in `base` and must be above zero, as QFont refuses other
// values.
QFont pixel_font(int pixels, bool bold, const QFont &base) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Sets the palette only, so a `color` rule in a style sheet that covers the widget wins over it.
void set_text_colour(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel *text_label(const QString &name, const TextLook &look, QWidget *parent, const QString &text) {
    // Its measures are kept: lists ask for them over and over.
    auto *label = new MeasuredLabel(parent);
    label->setObjectName(name);
    // Text that looks like markup is shown as typed instead of being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    // Parts of the look left unset change nothing: no alignment keeps the label's own, a size of
    // zero leaves the font unscaled, and an invalid colour leaves the palette.
    if (look.alignment) {
        label->setAlignment(look.alignment);
    }
    label->setWordWrap(look.wrap);
    if (look.pixels > 0) {
        // A copy, since `look` may be a temporary that is gone when the next scale arrives.
        const TextLook kept = look;
        follow_scale(label, [label, kept](const ScreenScale &scale) {
            label->setFont(pixel_font(scale.font_px(kept.pixels), kept.bold));
        });
    }
    if (look.colour.isValid()) {
        set_text_colour(label, look.colour);
    }
    if (!text.isEmpty()) {
        label->setText(text);
    }
    return label;
}

QLabel *screen_title(const QString &text, QWidget *parent) {
    return text_label(QStringLiteral("title"), {40, true, GlobalTheme::COLOR_TITLE_GOLD, Qt::AlignCenter}, parent,
                      text);
}

// Takes the theme's button box and halves its fill, border and text colours: a channel at 200
// becomes 100.
QString disabled_rule() {
    GlobalTheme::BoxStyle style = GlobalTheme::create_button_style(false);
    style.fill = half_brightness(style.fill);
    style.border_color = half_brightness(style.border_color);
    return QStringLiteral("QAbstractButton:disabled { ") + GlobalTheme::style_declarations(style) +
           QStringLiteral(" color: ") + GlobalTheme::css_color(half_brightness(GlobalTheme::COLOR_TEXT_WHITE)) +
           QStringLiteral("; }\n");
}

QPushButton *themed_button(const QString &name, const QString &caption, const ButtonLook &look, QWidget *parent) {
    auto *button = look.kept_face ? new CachedFaceButton(literal_caption(caption), parent)
                                  : new QPushButton(literal_caption(caption), parent);
    button->setObjectName(name);
    const ButtonLook kept = look;
    follow_scale(button, [button, kept](const ScreenScale &scale) {
        button->setMinimumSize(scale.px(kept.min_width), scale.touch_px(kept.min_height));
        button->setFont(pixel_font(scale.font_px(kept.font_px), true, button->font()));
    });
    if (look.hand_cursor) {
        button->setCursor(Qt::PointingHandCursor);
    }
    if (!look.styled_by_holder) {
        GlobalTheme::apply_button_style(button);
    }
    if (look.dims_when_disabled) {
        // Has to follow the theme's styling: setStyleSheet replaces the whole sheet, so the rule
        // is added to what is there. Styling the button again later drops it.
        button->setStyleSheet(button->styleSheet() + disabled_rule());
    }
    return button;
}

void apply_action_look(QAbstractButton *button, int font_px) {
    if (!button) {
        return;
    }
    GlobalTheme::apply_button_style(button);
    // The caption size goes on the font, which follows the scale, not in
    // the style sheet, where a size would stay in window pixels.
    follow_scale(button, [button, font_px](const ScreenScale &scale) {
        button->setFont(pixel_font(scale.font_px(font_px), true, button->font()));
    });
}

QPushButton *action_button(const QString &name, const QString &caption, QWidget *parent, int font_px,
                           int min_height) {
    auto *button = new QPushButton(literal_caption(caption), parent);
    button->setObjectName(name);
    set_min_height(button, min_height, true);
    apply_action_look(button, font_px);
    return button;
}

QPushButton *tile_button(const QString &name, const QString &caption, const QColor &fill, const QColor &border,
                         QWidget *parent) {
    // Tiles lie over the moving decoration, and their faces show it
    // through: a kept face spares shaping the caption at every frame.
    auto *button = new CachedFaceButton(literal_caption(caption), parent);
    button->setObjectName(name);
    set_min_height(button, 84, true);
    set_font(button, 28, true);
    button->setCursor(Qt::PointingHandCursor);
    // The border and corner sizes here are window pixels and stay the same at every scale; the
    // height and caption above follow it.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 3px solid %2; border-radius: 22px;"
                       " color: white; }"
                       " QPushButton:hover, QPushButton:pressed { background-color: %3; }")
            .arg(GlobalTheme::css_color(fill), GlobalTheme::css_color(border),
                 GlobalTheme::css_color(fill.lighter(125))));
    return button;
}

// Normal, hover and pressed states get the same box, so the button does not change under the
// finger. `radius` is in window pixels and the sheet is replaced whole, so a caller may call again
// at each scale, as OverlayDialog does with half its close button's size to make it round.
void apply_filled_look(QPushButton *button, const QColor &fill, int radius) {
    const QString box = QStringLiteral("background-color: %1; border: 2px solid %2; border-radius: %3px;"
                                       " color: white; padding: 4px 10px;")
                            .arg(GlobalTheme::css_color(fill), GlobalTheme::css_color(fill.lighter(140)))
                            .arg(radius);
    button->setStyleSheet(
        QStringLiteral("QPushButton { %1 } QPushButton:hover { %1 } QPushButton:pressed { %1 }").arg(box));
}

QPushButton *link_button(const QString &name, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    set_font(button, 24);
    set_min_height(button, 0, true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none;"
                                         " background: transparent; padding: 6px; }"
                                         " QPushButton:pressed { color: white; }")
                              .arg(GlobalTheme::css_color(GlobalTheme::COLOR_LINK_BLUE)));
    return button;
}

// Doubles each ampersand so that Qt shows it instead of taking it for a shortcut mark: "A & B"
// becomes "A && B". caption_of undoes it.
QString literal_caption(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QString caption_of(const QAbstractButton *button) {
    if (!button) {
        return {};
    }
    // "&&" shows as "&"; a lone "&" marks a shortcut and is not shown.
    const QString text = button->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and takes the character after it: "A && B" gives "A & B" and "&Open"
        // gives "Open". An ampersand at the very end has nothing after it and is kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown += text.at(i);
    }
    return shown;
}

void set_caption(QAbstractButton *button, const QString &text) {
    if (button) {
        button->setText(literal_caption(text));
    }
}

QLineEdit *themed_field(const QString &name, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    set_min_height(field, 68, true);
    set_font(field, 26);
    GlobalTheme::apply_input_style(field);
    return field;
}

void apply_scroll_area(QScrollArea *area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    // The sheet names the content widget by its object name, so that widget must be set and named
    // before this call; without one only the area itself is made clear.
    const QString list = area->widget() ? QStringLiteral(", #") + area->widget()->objectName() : QString();
    area->setStyleSheet(QStringLiteral("QScrollArea%1 { background: transparent; }\n"
                                       "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                                       "QScrollBar::handle:vertical { background: %2;"
                                       " border-radius: 4px; min-height: 40px; }\n"
                                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
                                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                       " { background: transparent; }\n")
                            .arg(list, GlobalTheme::css_color(GlobalTheme::COLOR_SCROLL_HANDLE)));
}

// Styles the bars in both directions and, unlike apply_scroll_area, leaves the frame, the
// background and the scroll bar policies alone.
void apply_slim_scroll_bars(QAbstractScrollArea *area) {
    area->setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                                       "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }\n"
                                       "QScrollBar::handle { background: %1; border-radius: 4px; min-height: 40px;"
                                       " min-width: 40px; }\n"
                                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n"
                                       "QAbstractScrollArea::corner { background: transparent; }\n")
                            .arg(GlobalTheme::css_color(GlobalTheme::COLOR_SCROLL_HANDLE)));
}

QMessageBox *make_dialog(QWidget *parent, const DialogSpec &spec, QList<QPushButton *> *buttons) {
    // Buttons listed in the spec take the place of the standard set; the two are never mixed.
    const QMessageBox::StandardButtons standard =
        spec.buttons.isEmpty() ? spec.standard : QMessageBox::StandardButtons(QMessageBox::NoButton);
    auto *box = new LayeredMessageBox(QMessageBox::NoIcon, spec.title, QString(), standard, parent);
    box->setObjectName(spec.name);
    box->setProperty(DIALOG_WIDTH_PROPERTY, spec.width);
    box->setTextFormat(Qt::PlainText);
    box->setText(spec.text);
    // Otherwise closing deletes the box, and its layer and the button pointers handed out go with
    // it. A reusable box stays until its owner deletes it.
    if (!spec.reusable) {
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (parent) {
        // The layer's constructor moves the box from `parent` into the layer. Without a parent
        // there is no layer, and the box remains a window of its own.
        box->set_layer(new DialogLayer(parent, box));
    }
    const DialogLook look = spec.look;
    // A new sheet reaches the box as a style change, so a dialog that is open is fitted again at
    // the new scale.
    follow_scale(box, [box, look](const ScreenScale &scale) { box->setStyleSheet(dialog_sheet(look, scale)); });
    QList<QPushButton *> custom;
    for (const DialogButton &entry : spec.buttons) {
        QPushButton *button = box->addButton(literal_caption(entry.caption), entry.role);
        style_dialog_button(button, spec.look);
        // Kept in the spec's order, which the default and escape indexes below count in;
        // QMessageBox arranges the buttons on screen by role.
        custom.append(button);
    }
    if (spec.buttons.isEmpty()) {
        for (QAbstractButton *button : box->buttons()) {
            style_dialog_button(button, spec.look);
        }
    }
    // An index out of range is passed over, and so is any index when standard buttons are used,
    // since `custom` is then empty.
    if (spec.default_button >= 0 && spec.default_button < custom.size()) {
        box->setDefaultButton(custom.at(spec.default_button));
    }
    if (spec.escape_button >= 0 && spec.escape_button < custom.size()) {
        box->setEscapeButton(custom.at(spec.escape_button));
    }
    if (buttons) {
        *buttons = custom;
    }
    return box;
}

QMessageBox *open_dialog(QWidget *parent, const DialogSpec &spec, QList<QPushButton *> *buttons) {
    QMessageBox *box = make_dialog(parent, spec, buttons);
    // Returns without waiting for an answer; the caller learns it from the box's signals.
    box->open();
    return box;
}

DialogSpec game_question(const QString &name, const QString &text, const QString &act, const QString &stay) {
    DialogSpec spec;
    spec.name = name;
    spec.text = text;
    spec.buttons = {{act, QMessageBox::AcceptRole}, {stay, QMessageBox::RejectRole}};
    // Index 1 is the `stay` button: Enter and Escape both keep things as they are, and `act` has
    // to be chosen on purpose.
    spec.default_button = 1;
    spec.escape_button = 1;
    spec.look = DialogLook::Game;
    return spec;
}

}  // namespace screen_kit
