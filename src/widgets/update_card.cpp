/*
 * Lays a dimmed cover over its parent with a centred panel of labels and buttons, and passes
 * button clicks on as signals. The constructor builds the panel from the given texts; an event
 * filter keeps the cover at the parent's size, and each resize or show places the panel anew.
 * While shown, the card holds the keyboard grab, so key presses arrive at the card itself, which
 * works the focused button on their behalf. It neither hides nor deletes itself after a choice.
 */
#include "widgets/update_card.h"

#include "widgets/notice_style.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr double REQUIRED_DIM_OPACITY = 0.94;
constexpr double OPTIONAL_DIM_OPACITY = 0.70;

QLabel *make_label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Titles and notes may come from the service: plain text only.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(notice_style::css(colour)));
    return label;
}

// The primary button is filled with the accent colour; the other is only an outline, and fills
// with the line colour while pressed.
QPushButton *make_button(const QString &text, bool primary, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setFont(notice_style::bold_font(16));
    button->setMinimumHeight(50);
    button->setCursor(Qt::PointingHandCursor);
    const QColor pressed = primary ? notice_style::ACCENT.darker(120) : notice_style::LINE;
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px;"
                       " padding: 0 18px; }"
                       "QPushButton:pressed { background: %4; }")
            .arg(notice_style::css(primary ? notice_style::TEXT : notice_style::SECONDARY_TEXT),
                 primary ? notice_style::css(notice_style::ACCENT) : QStringLiteral("transparent"),
                 notice_style::css(primary ? notice_style::ACCENT : notice_style::LINE),
                 notice_style::css(pressed)));
    return button;
}

}  // namespace

UpdateCard::UpdateCard(bool required, const Texts &texts, QWidget *parent)
    : QWidget(parent), required_(required) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("update_card_panel"));
    // The rule names the panel's object name so that it does not reach the labels and buttons
    // inside, which would each get a border too.
    panel_->setStyleSheet(QStringLiteral("#update_card_panel { background: %1; border: 1px solid %2;"
                                         " border-radius: 22px; }")
                              .arg(notice_style::css(notice_style::PANEL_BACKGROUND),
                                   notice_style::css(notice_style::LINE)));

    auto *column = new QVBoxLayout(panel_);
    column->setContentsMargins(26, 26, 26, 24);
    column->setSpacing(12);

    auto *arrow = make_label(QStringLiteral("⬆"), notice_style::bold_font(44), notice_style::ACCENT, panel_);
    column->addWidget(arrow);

    title_ = make_label(texts.title, notice_style::bold_font(22), notice_style::TEXT, panel_);
    column->addWidget(title_);

    body_ = make_label(texts.body, notice_style::plain_font(15), notice_style::SECONDARY_TEXT, panel_);
    column->addWidget(body_);

    if (!texts.notes.isEmpty()) {
        QColor notes_colour = notice_style::TEXT;
        notes_colour.setAlphaF(0.8f);
        notes_ = make_label(texts.notes, notice_style::plain_font(14), notes_colour, panel_);
        // Replaces the centring every label gets from make_label.
        notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(notes_);
    }

    column->addSpacing(6);
    update_ = make_button(texts.update, true, panel_);
    connect(update_, &QPushButton::clicked, this, &UpdateCard::update_requested);
    column->addWidget(update_);

    // A required card has no such button at all, hence the null check where Tab is handled.
    if (!required_) {
        later_ = make_button(texts.later, false, panel_);
        connect(later_, &QPushButton::clicked, this, &UpdateCard::later_requested);
        column->addWidget(later_);
    }

    // Qt does not resize a child along with its parent, so the card watches for it. The parent is
    // used here and below without a check and must not be null.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

bool UpdateCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void UpdateCard::place_panel() {
    // A card 400 wide gives a panel of 344, one of 1000 is held to 520, and one of 340 is raised
    // from 284 to 320, leaving 10 on each side.
    const int width = std::clamp(this->width() - 2 * SIDE_MARGIN, MIN_WIDTH, MAX_WIDTH);
    // The labels wrap, so the height follows from the width chosen above.
    const int wanted = panel_->hasHeightForWidth() ? panel_->heightForWidth(width) : panel_->sizeHint().height();
    // At most what the margins leave, 544 of 600, and not below zero on a very low card.
    const int height = std::min(wanted, std::max(this->height() - 2 * SIDE_MARGIN, 0));
    panel_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void UpdateCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QColor dim = notice_style::DIM;
    dim.setAlphaF(required_ ? REQUIRED_DIM_OPACITY : OPTIONAL_DIM_OPACITY);
    painter.fillRect(rect(), dim);
}

void UpdateCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place_panel();
}

void UpdateCard::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    place_panel();
    // Keys would otherwise still reach whatever had focus on the screen
    // below (a text field, a focused button).
    grabKeyboard();
    // Return pressed straight away therefore means update; keyPressEvent asks for the focused
    // widget to find its button.
    update_->setFocus();
}

void UpdateCard::hideEvent(QHideEvent *event) {
    // Pairs with the grab in showEvent: without it the hidden card would go on taking the keys.
    releaseKeyboard();
    QWidget::hideEvent(event);
}

// The dim swallows everything that is not meant for the card's buttons.
void UpdateCard::mousePressEvent(QMouseEvent *event) { event->accept(); }
// An ignored mouse or wheel event would go on to the parent; accepting it ends its way here.
void UpdateCard::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void UpdateCard::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void UpdateCard::wheelEvent(QWheelEvent *event) { event->accept(); }

void UpdateCard::keyPressEvent(QKeyEvent *event) {
    // With the keyboard grabbed, the card's own buttons are worked from here.
    if (!event->isAutoRepeat()) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            // The focus may lie on something other than a button of the panel; the cast and the
            // ancestor check then leave the key without effect. Repeats of a held key do not get
            // this far, so one press is one click.
            if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && panel_->isAncestorOf(button)) {
                button->click();
            }
        } else if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            // With two buttons, Tab and Backtab both mean the other one. On a required card the
            // focus stays where it is.
            if (later_) {
                (focusWidget() == later_ ? update_ : later_)->setFocus();
            }
        }
    }
    // Unhandled keys such as Escape are accepted too, so they do not travel on to the parent.
    event->accept();
}

void UpdateCard::keyReleaseEvent(QKeyEvent *event) { event->accept(); }
