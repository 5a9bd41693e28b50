/*
 * Builds the shared look from Qt style sheets, fonts and a painted gradient. The helpers style
 * widgets the caller already has, or create a title or message dialog under the given parent. The
 * dialog helper sends its buttons through the same button styling as the screens use.
 */
#include "screen/screen_style.h"

#include "core/global_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace screen_style {

QFont pixel_font(int pixels, bool bold, const QFont &base) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel *screen_title(const QString &text, QWidget *parent) {
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #ffe9a8; font-size: 40px; font-weight: bold;"));
    return title;
}

void apply_button(QAbstractButton *button, int font_px) {
    if (!button) {
        return;
    }
    GlobalTheme::apply_button_style(button);
    // Appended to what the theme just set, so this rule comes last; a size of 20 adds "font-size:
    // 20px".
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral("QAbstractButton { font-size: %1px; font-weight: bold; }\n").arg(font_px));
}

void apply_scroll_area(QScrollArea *area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    // Set the content widget and its object name before this call: a widget named "rows" makes the
    // selector "QScrollArea, #rows", so both turn transparent. With no widget yet, only the scroll
    // area is matched.
    const QString list = area->widget() ? QStringLiteral(", #") + area->widget()->objectName() : QString();
    area->setStyleSheet(QStringLiteral("QScrollArea%1 { background: transparent; }\n"
                                       "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                                       "QScrollBar::handle:vertical { background: rgba(157, 110, 230, 160);"
                                       " border-radius: 4px; min-height: 40px; }\n"
                                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
                                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                       " { background: transparent; }\n")
                            .arg(list));
}

void paint_backdrop(QPainter &painter, const QRect &rect) {
    // Runs straight down the left edge of `rect`, so the colours depend on its height and not on
    // its width.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, QColor(0x2d, 0x16, 0x5c));
    gradient.setColorAt(1.0, QColor(0x10, 0x0a, 0x2a));
    painter.fillRect(rect, gradient);
}

QMessageBox *open_message_dialog(QWidget *parent, const QString &object_name, const QString &title,
                                 const QString &text, QMessageBox::StandardButtons buttons) {
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, buttons, parent);
    box->setObjectName(object_name);
    box->setTextFormat(Qt::PlainText);
    // The box deletes itself on closing, so a caller must not keep the returned pointer past that
    // point.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setStyleSheet(QStringLiteral("QMessageBox { background-color: #22164a; border: 2px solid #7d4fd0; }\n"
                                      "QMessageBox QLabel { color: white; font-size: 22px; padding: 8px; }\n"));
    // The constructor has already made the standard buttons, so they can be sized and styled here,
    // before the box is shown.
    for (QAbstractButton *button : box->buttons()) {
        button->setMinimumSize(150, 56);
        apply_button(button, 20);
    }
    // Returns at once, without waiting for an answer; the caller learns the choice by connecting
    // to the returned box's signals.
    box->open();
    return box;
}

}  // namespace screen_style
