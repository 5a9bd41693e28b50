#include "widgets/overlay_dialog.h"

#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Design pixels of the sizing rule, but the scroll bar's width, which its
// style sheet gives in window pixels.
constexpr int SIDE_ROOM = 12;  // screen left free around the panel
constexpr int CLOSE_SIZE = 48;
constexpr int HEADER_SPACING = 8;
constexpr int SCROLL_BAR = 8;  // the kit's slim bar

}  // namespace

OverlayDialog::OverlayDialog(const QString &name, const QString &title, QWidget *host) : QWidget(host) {
    setObjectName(name);
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    hide();

    panel_ = new QFrame(this);
    panel_->setObjectName(name + QStringLiteral("_panel"));
    panel_->setStyleSheet(QStringLiteral("#%1 { background-color: %2; border: 2px solid %3; border-radius: 18px; }")
                              .arg(panel_->objectName(), GlobalTheme::css_color(GlobalTheme::COLOR_DIALOG_BG),
                                   GlobalTheme::css_color(GlobalTheme::COLOR_VIOLET_BORDER)));
    auto *column = new QVBoxLayout(panel_);
    screen_kit::set_margins(column, {16, 12, 12, 16}, 10);

    auto *header = new QHBoxLayout;
    screen_kit::set_margins(header, {}, HEADER_SPACING);
    title_ = screen_kit::text_label(name + QStringLiteral("_title"),
                                    {21, true, GlobalTheme::COLOR_TITLE_GOLD, Qt::AlignLeft | Qt::AlignVCenter, true},
                                    panel_, title);
    close_button_ = new QPushButton(QStringLiteral("✕"), panel_);
    close_button_->setObjectName(QStringLiteral("close_button"));
    screen_kit::set_font(close_button_, 22, true);
    screen_kit::follow_scale(close_button_, [this](const ScreenScale &scale) {
        const int size = scale.touch_px(CLOSE_SIZE);
        close_button_->setFixedSize(size, size);
        screen_kit::apply_filled_look(close_button_, GlobalTheme::COLOR_TILE, size / 2);
    });
    connect(close_button_, &QPushButton::clicked, this, &OverlayDialog::close_dialog);
    header->addWidget(title_, 1);
    header->addWidget(close_button_, 0, Qt::AlignTop);
    column->addLayout(header);

    scroll_ = new QScrollArea(panel_);
    auto *body = new QWidget(scroll_);
    body->setObjectName(name + QStringLiteral("_body"));
    content_ = new QVBoxLayout(body);
    screen_kit::set_margins(content_, {0, 0, 4, 0}, 12);
    scroll_->setWidget(body);
    // After setWidget: the kit's look names the column, so it too stays clear.
    screen_kit::apply_scroll_area(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    host->installEventFilter(this);
    // A new scale sizes the contents again; the panel is fitted to them once
    // they have their new sizes.
    screen_kit::follow_scale(this, [this](const ScreenScale &) {
        if (isVisible()) {
            QMetaObject::invokeMethod(this, &OverlayDialog::refit, Qt::QueuedConnection);
        }
    });
}

void OverlayDialog::open() {
    place();
    show();
    raise();
    setFocus();
}

void OverlayDialog::close_dialog() {
    if (closing_)
        return;
    closing_ = true;
    hide();
    emit closed();
    deleteLater();
}

void OverlayDialog::place() {
    QWidget *host = parentWidget();
    if (!host)
        return;
    setGeometry(host->rect());
    const ScreenScale scale = screen_kit::scale_of(this);
    const int side = scale.px(SIDE_ROOM);
    const int room = std::max(0, width() - 2 * side);
    // On a small phone, where text stops shrinking, the panel keeps a
    // width of its own that the text can wrap in.
    const int panel_width = std::min(std::max(scale.px(MAX_PANEL_WIDTH), MIN_PANEL_WIDTH), room);
    // As tall as the content asks, within the screen; the content scrolls
    // beyond that.
    const QMargins margins = panel_->layout()->contentsMargins();
    // The column is laid out beside the slim scroll bar.
    const int inner = panel_width - margins.left() - margins.right() - 2 * scroll_->frameWidth() - SCROLL_BAR;
    const int body = content_->hasHeightForWidth() ? content_->totalHeightForWidth(inner)
                                                   : content_->totalSizeHint().height();
    const int close = close_button_->width();
    const int header = std::max(title_->heightForWidth(inner - close - scale.px(HEADER_SPACING)), close);
    const int wanted = margins.top() + margins.bottom() + header + panel_->layout()->spacing() + body +
                       2 * scroll_->frameWidth() + 8;
    const int panel_height = std::min(height() - 2 * side, wanted);
    panel_->setGeometry((width() - panel_width) / 2, (height() - panel_height) / 2, panel_width, panel_height);
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        close_dialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), GlobalTheme::COLOR_DIM);
}

// A tap on the dimmed screen around the panel is taken, not passed on.
void OverlayDialog::mousePressEvent(QMouseEvent *event) { event->accept(); }
