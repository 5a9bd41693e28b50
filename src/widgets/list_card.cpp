#include "widgets/list_card.h"

#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QLabel>
#include <QVBoxLayout>

ListCard::ListCard(const QString &name, QWidget *parent) : QFrame(parent) {
    setObjectName(name);
    setMinimumHeight(MIN_HEIGHT);
    setStyleSheet(QStringLiteral("#%1 { background-color: %2; border: 2px solid %3; border-radius: 16px; }")
                      .arg(name, GlobalTheme::css_color(GlobalTheme::COLOR_CARD_BG),
                           GlobalTheme::css_color(GlobalTheme::COLOR_VIOLET_BORDER)));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(20, 14, 20, 14);
    column_->setSpacing(6);
}

void ListCard::set_tint(const QColor &fill, const QColor &border, int border_px) {
    setStyleSheet(QStringLiteral("#%1 { background-color: %2; border: %3px solid %4; border-radius: 16px; }")
                      .arg(objectName(), GlobalTheme::css_color(fill))
                      .arg(border_px)
                      .arg(GlobalTheme::css_color(border.isValid() ? border : GlobalTheme::COLOR_VIOLET_BORDER)));
}

QLabel *ListCard::line_label(const QString &name, const QString &text, const QColor &colour, int pixels, bool bold,
                             QWidget *parent) {
    return screen_kit::text_label(name, {pixels, bold, colour, {}, true}, parent, text);
}

QLabel *ListCard::add_line(const QString &name, const QString &text, const QColor &colour, int pixels, bool bold) {
    QLabel *label = line_label(name, text, colour, pixels, bold, this);
    column_->addWidget(label);
    return label;
}
