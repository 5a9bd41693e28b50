#include "widgets/screen_kit.h"

#include "widgets/global_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace screen_kit {

namespace {

QColor half_brightness(const QColor &color) {
    return QColor::fromRgbF(color.redF() * 0.5f, color.greenF() * 0.5f, color.blueF() * 0.5f, color.alphaF());
}

QString dialog_sheet(DialogLook look) {
    if (look == DialogLook::Game) {
        return QStringLiteral("QMessageBox { background-color: %1; } QLabel { color: %2; font-size: 22px; }")
            .arg(GlobalTheme::css_color(GlobalTheme::COLOR_PANEL_BG),
                 GlobalTheme::css_color(GlobalTheme::COLOR_TEXT_WHITE));
    }
    return QStringLiteral("QMessageBox { background-color: %1; border: 2px solid %2; }\n"
                          "QMessageBox QLabel { color: white; font-size: 22px; padding: 8px; }\n")
        .arg(GlobalTheme::COLOR_DIALOG_BG.name(), GlobalTheme::COLOR_VIOLET_BORDER.name());
}

void style_dialog_button(QAbstractButton *button, DialogLook look) {
    if (look == DialogLook::Game) {
        button->setMinimumHeight(52);
        GlobalTheme::apply_button_style(button);
        return;
    }
    button->setMinimumSize(150, 56);
    apply_action_look(button, 20);
}

}  // namespace

QFont pixel_font(int pixels, bool bold, const QFont &base) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void set_text_colour(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel *text_label(const QString &name, const TextLook &look, QWidget *parent, const QString &text) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    if (look.alignment) {
        label->setAlignment(look.alignment);
    }
    label->setWordWrap(look.wrap);
    if (look.pixels > 0) {
        label->setFont(pixel_font(look.pixels, look.bold));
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

QString disabled_rule() {
    GlobalTheme::BoxStyle style = GlobalTheme::create_button_style(false);
    style.fill = half_brightness(style.fill);
    style.border_color = half_brightness(style.border_color);
    return QStringLiteral("QAbstractButton:disabled { ") + GlobalTheme::style_declarations(style) +
           QStringLiteral(" color: ") + GlobalTheme::css_color(half_brightness(GlobalTheme::COLOR_TEXT_WHITE)) +
           QStringLiteral("; }\n");
}

QPushButton *themed_button(const QString &name, const QString &caption, const ButtonLook &look, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(look.min_width, look.min_height);
    button->setFont(pixel_font(look.font_px, true, button->font()));
    if (look.hand_cursor) {
        button->setCursor(Qt::PointingHandCursor);
    }
    GlobalTheme::apply_button_style(button);
    if (look.dims_when_disabled) {
        button->setStyleSheet(button->styleSheet() + disabled_rule());
    }
    return button;
}

void apply_action_look(QAbstractButton *button, int font_px) {
    if (!button) {
        return;
    }
    GlobalTheme::apply_button_style(button);
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral("QAbstractButton { font-size: %1px; font-weight: bold; }\n").arg(font_px));
}

QPushButton *action_button(const QString &name, const QString &caption, QWidget *parent, int font_px,
                           int min_height) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumHeight(min_height);
    apply_action_look(button, font_px);
    return button;
}

QPushButton *tile_button(const QString &name, const QString &caption, const QColor &fill, const QColor &border,
                         QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumHeight(84);
    button->setFont(pixel_font(28, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 3px solid %2; border-radius: 22px;"
                       " color: white; }"
                       " QPushButton:hover, QPushButton:pressed { background-color: %3; }")
            .arg(GlobalTheme::css_color(fill), GlobalTheme::css_color(border),
                 GlobalTheme::css_color(fill.lighter(125))));
    return button;
}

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
    button->setFont(pixel_font(24));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none;"
                                         " background: transparent; padding: 6px; }"
                                         " QPushButton:pressed { color: white; }")
                              .arg(GlobalTheme::css_color(GlobalTheme::COLOR_LINK_BLUE)));
    return button;
}

QString literal_caption(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QLineEdit *themed_field(const QString &name, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMinimumHeight(68);
    field->setFont(pixel_font(26));
    GlobalTheme::apply_input_style(field);
    return field;
}

void apply_scroll_area(QScrollArea *area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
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

QMessageBox *make_dialog(QWidget *parent, const DialogSpec &spec, QList<QPushButton *> *buttons) {
    const QMessageBox::StandardButtons standard =
        spec.buttons.isEmpty() ? spec.standard : QMessageBox::StandardButtons(QMessageBox::NoButton);
    auto *box = new QMessageBox(QMessageBox::NoIcon, spec.title, QString(), standard, parent);
    box->setObjectName(spec.name);
    box->setTextFormat(Qt::PlainText);
    box->setText(spec.text);
    if (!spec.reusable) {
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    box->setStyleSheet(dialog_sheet(spec.look));
    QList<QPushButton *> custom;
    for (const DialogButton &entry : spec.buttons) {
        QPushButton *button = box->addButton(entry.caption, entry.role);
        style_dialog_button(button, spec.look);
        custom.append(button);
    }
    if (spec.buttons.isEmpty()) {
        for (QAbstractButton *button : box->buttons()) {
            style_dialog_button(button, spec.look);
        }
    }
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
    box->open();
    return box;
}

}  // namespace screen_kit
