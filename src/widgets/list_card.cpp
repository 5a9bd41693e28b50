#include "widgets/list_card.h"

#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

ListCard::ListCard(const QString &name, QWidget *parent)
    : ListCard(name, Tint{GlobalTheme::COLOR_CARD_BG, GlobalTheme::COLOR_VIOLET_BORDER, 2}, parent) {}

ListCard::ListCard(const QString &name, const Tint &tint, QWidget *parent) : QFrame(parent) {
    setObjectName(name);
    // A style sheet set again is parsed and polished again: the card is
    // made with its look.
    setStyleSheet(sheet(name, tint));
    column_ = new QVBoxLayout(this);
    screen_kit::follow_scale(this, [this](const ScreenScale &) { _apply_sizes(); });
}

QString ListCard::sheet(const QString &name, const Tint &tint) {
    return QStringLiteral("#%1 { background-color: %2; border: %3px solid %4; border-radius: 16px; }")
        .arg(name, GlobalTheme::css_color(tint.fill), QString::number(tint.border_px),
             GlobalTheme::css_color(tint.border.isValid() ? tint.border : GlobalTheme::COLOR_VIOLET_BORDER));
}

namespace {

// A card's face, never shown: the style sheet paints a card's look from it
// onto a widget that paints the look of a card without being one.
class CardFace : public QFrame {
public:
    using QFrame::initStyleOption;
};

}  // namespace

void ListCard::paint_face(QPainter &painter, const QWidget *on, const Tint &tint) {
    // One face per look, kept while the application runs: a face's style
    // sheet is parsed and polished once, not once per card.
    static QHash<QString, CardFace *> faces;
    // Faces outlive the application they were made in (a widget is not
    // deleted after it): a later application makes its own.
    static QList<CardFace *> retired;
    static bool watching = false;
    if (!watching) {
        watching = true;
        QObject::connect(qApp, &QObject::destroyed, [] {
            retired.append(faces.values());
            faces.clear();
            watching = false;
        });
    }
    const QString look = sheet(QStringLiteral("card_face"), tint);
    CardFace *&face = faces[look];
    if (!face) {
        face = new CardFace;
        face->setObjectName(QStringLiteral("card_face"));
        face->setAttribute(Qt::WA_DontShowOnScreen);
        face->setStyleSheet(look);
        face->ensurePolished();
    }
    face->resize(on->size());
    QStyle *style = face->style();
    // As a styled frame paints itself: its background, then its frame.
    QStyleOption background;
    background.initFrom(on);
    painter.save();
    style->drawPrimitive(QStyle::PE_Widget, &background, &painter, face);
    painter.restore();
    QStyleOptionFrame frame;
    face->initStyleOption(&frame);
    frame.state = background.state | (frame.state & (QStyle::State_Sunken | QStyle::State_Raised));
    frame.direction = background.direction;
    frame.rect = on->rect();
    frame.fontMetrics = background.fontMetrics;
    frame.palette = background.palette;
    frame.styleObject = background.styleObject;
    painter.save();
    style->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, face);
    painter.restore();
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
    setStyleSheet(sheet(objectName(), {fill, border, border_px}));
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
