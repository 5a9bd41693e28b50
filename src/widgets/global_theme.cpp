#include "widgets/global_theme.h"

#include "widgets/cached_shadow_effect.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>

namespace {

const QString SHADOW_HELPER_NAME = QStringLiteral("tovi_button_shadow");
const QString SHADOW_EFFECT_NAME = QStringLiteral("tovi_button_shadow_effect");

// Keeps a button's drop shadow in step with its hover and pressed state.
// A widget carries one graphics effect at a time, so while an entrance
// animation has put its own effect on the button the shadow waits, and it
// comes back on the first paint after that effect is gone. The shadow keeps
// its blurred picture: the decorations behind the buttons repaint every
// frame, and a plain drop shadow would blur the whole button each time.
class ButtonShadow : public QObject {
public:
    explicit ButtonShadow(QAbstractButton *button) : QObject(button), button_(button) {
        setObjectName(SHADOW_HELPER_NAME);
        button->installEventFilter(this);
        connect(button, &QAbstractButton::pressed, this, &ButtonShadow::sync);
        connect(button, &QAbstractButton::released, this, &ButtonShadow::sync);
        sync();
    }

    void sync() {
        if (!button_) {
            return;
        }
        QGraphicsEffect *current = button_->graphicsEffect();
        auto *shadow = qobject_cast<CachedShadowEffect *>(current);
        if (current && (!shadow || shadow->objectName() != SHADOW_EFFECT_NAME)) {
            return;  // an entrance's effect, or someone else's: leave it alone
        }
        if (!shadow) {
            shadow = new CachedShadowEffect(button_);
            shadow->setObjectName(SHADOW_EFFECT_NAME);
            shadow->setOffset(0, 0);
            button_->setGraphicsEffect(shadow);
        }
        const GlobalTheme::BoxStyle style = GlobalTheme::create_button_style(hovered_ || button_->isDown());
        shadow->setColor(style.shadow_color);
        shadow->setBlurRadius(GlobalTheme::shadow_blur_radius(style));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == button_) {
            switch (event->type()) {
            case QEvent::Enter:
            case QEvent::HoverEnter:
                hovered_ = true;
                sync();
                break;
            case QEvent::Leave:
            case QEvent::HoverLeave:
                hovered_ = false;
                sync();
                break;
            case QEvent::Paint:
                if (!button_->graphicsEffect()) {
                    // Not from inside the paint: changing the effect there
                    // would restart the painting of this very widget.
                    QMetaObject::invokeMethod(this, &ButtonShadow::sync, Qt::QueuedConnection);
                }
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAbstractButton> button_;
    bool hovered_ = false;
};

QString rule(const QString &selector, const QString &declarations) {
    return selector + QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
}

QString text_color_declaration() {
    return QStringLiteral("color: ") + GlobalTheme::css_color(GlobalTheme::COLOR_TEXT_WHITE) +
           QStringLiteral(";");
}

}  // namespace

GlobalTheme::BoxStyle GlobalTheme::create_button_style(bool is_hover) {
    BoxStyle style;
    style.fill = is_hover ? COLOR_ORANGE_BUTTON_HOVER : COLOR_ORANGE_BUTTON;
    style.border_width = 3;
    style.border_color = is_hover ? COLOR_ORANGE_BORDER_HOVER : COLOR_ORANGE_BORDER;
    style.corner_radius = 20;
    style.shadow_color = theme_detail::rgba(0, 0, 0, is_hover ? 0.4 : 0.3);
    style.shadow_size = is_hover ? 8 : 5;
    return style;
}

GlobalTheme::BoxStyle GlobalTheme::create_input_style(bool is_focus) {
    BoxStyle style;
    style.fill = is_focus ? COLOR_INPUT_FOCUS_BG : COLOR_INPUT_BG;
    style.border_width = 2;
    style.border_color = is_focus ? COLOR_INPUT_FOCUS_BORDER : COLOR_INPUT_BORDER;
    style.corner_radius = 15;
    return style;
}

QString GlobalTheme::css_color(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString GlobalTheme::style_declarations(const BoxStyle &style) {
    return QStringLiteral("background-color: %1; border: %2px solid %3; border-radius: %4px;")
        .arg(css_color(style.fill))
        .arg(style.border_width)
        .arg(css_color(style.border_color))
        .arg(style.corner_radius);
}

qreal GlobalTheme::shadow_blur_radius(const BoxStyle &style) {
    // The blur of the effect fades out over about half its radius, so twice
    // the size makes the shadow reach `shadow_size` pixels beyond the box.
    return 2.0 * style.shadow_size;
}

namespace {

QString button_sheet() {
    // Padding keeps the caption clear of the 20 px corners.
    const QString normal = GlobalTheme::style_declarations(GlobalTheme::create_button_style(false)) +
                           QLatin1Char(' ') + text_color_declaration() + QStringLiteral(" padding: 6px 18px;");
    const QString hover = GlobalTheme::style_declarations(GlobalTheme::create_button_style(true)) +
                          QLatin1Char(' ') + text_color_declaration();
    return rule(QStringLiteral("QAbstractButton"), normal) + rule(QStringLiteral("QAbstractButton:hover"), hover) +
           rule(QStringLiteral("QAbstractButton:pressed"), hover);
}

void give_shadow(QAbstractButton *button) {
    button->setAttribute(Qt::WA_Hover, true);
    if (auto *helper = button->findChild<QObject *>(SHADOW_HELPER_NAME, Qt::FindDirectChildrenOnly)) {
        delete helper;
    }
    new ButtonShadow(button);
}

}  // namespace

void GlobalTheme::apply_button_style(QAbstractButton *button) {
    if (!button) {
        return;
    }
    button->setStyleSheet(button_sheet());
    give_shadow(button);
}

void GlobalTheme::apply_button_style_under(QWidget *holder, const QList<QAbstractButton *> &buttons) {
    if (!holder) {
        return;
    }
    holder->setStyleSheet(button_sheet());
    for (QAbstractButton *button : buttons) {
        if (button) {
            give_shadow(button);
        }
    }
}

void GlobalTheme::apply_input_style(QLineEdit *line_edit) {
    if (!line_edit) {
        return;
    }
    // Padding keeps the text clear of the 15 px corners.
    const QString normal = style_declarations(create_input_style(false)) + QStringLiteral(" padding: 4px 12px;");
    const QString focus = style_declarations(create_input_style(true));
    line_edit->setStyleSheet(rule(QStringLiteral("QLineEdit"), normal) +
                             rule(QStringLiteral("QLineEdit:focus"), focus));
    // The text colours go through the palette, not the sheet: a sheet
    // `color` also forces the placeholder to that colour at half alpha, and
    // this Qt has no sheet property for the placeholder.
    QPalette palette = line_edit->palette();
    palette.setColor(QPalette::Text, COLOR_TEXT_WHITE);
    palette.setColor(QPalette::PlaceholderText, COLOR_TEXT_PLACEHOLDER);
    line_edit->setPalette(palette);
}
