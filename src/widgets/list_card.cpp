#include "widgets/list_card.h"

#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QLabel>
#include <QVBoxLayout>

ListCard::ListCard(const QString &name, QWidget *parent) : QFrame(parent) {
    setObjectName(name);
    setStyleSheet(QStringLiteral("#%1 { background-color: %2; border: 2px solid %3; border-radius: 16px; }")
                      .arg(name, GlobalTheme::css_color(GlobalTheme::COLOR_CARD_BG),
                           GlobalTheme::css_color(GlobalTheme::COLOR_VIOLET_BORDER)));
    column_ = new QVBoxLayout(this);
    screen_kit::follow_scale(this, [this](const ScreenScale &) { _apply_sizes(); });
}

void ListCard::_apply_sizes() {
    const ScreenScale scale = screen_kit::scale_of(this);
    setMinimumHeight(min_height_ > 0 ? scale.px(min_height_) : 0);
    column_->setContentsMargins(scale.px(padding_.left()), scale.px(padding_.top()), scale.px(padding_.right()),
                                scale.px(padding_.bottom()));
    column_->setSpacing(scale.px(spacing_));
}

void ListCard::set_min_height(int design_px) {
    min_height_ = design_px;
    _apply_sizes();
}

void ListCard::set_padding(const QMargins &design_margins, int design_spacing) {
    padding_ = design_margins;
    if (design_spacing >= 0) {
        spacing_ = design_spacing;
    }
    _apply_sizes();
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
