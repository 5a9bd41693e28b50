#include "widgets/ball_sort_result_dialog.h"

#include "ballsort/ball_sort_result.h"
#include "widgets/global_theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int PANEL_WIDTH = 520;
constexpr int MIN_PANEL_WIDTH = 280;
constexpr int SIDE_ROOM = 16;
constexpr int TITLE_PIXELS = 30;

QString css(const QColor &colour) { return GlobalTheme::css_color(colour); }
}  // namespace

BallSortResultDialog::BallSortResultDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("result_dialog"));
    setWindowTitle(BallSortResult::title());
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("result_panel"));
    panel_->setStyleSheet(QStringLiteral("#result_panel { background-color: rgb(14, 24, 72);"
                                         " border: 4px solid rgb(255, 200, 40); border-radius: 24px; }"));
    panel_->setFixedWidth(PANEL_WIDTH);
    outer->addWidget(panel_);

    auto *column = new QVBoxLayout(panel_);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(4);

    title_ = new QLabel(BallSortResult::title(), panel_);
    title_->setObjectName(QStringLiteral("result_title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: bold;")
                              .arg(css(GlobalTheme::COLOR_TEXT_WHITE))
                              .arg(TITLE_PIXELS));
    column->addWidget(title_);

    lines_ = new QVBoxLayout();
    lines_->setSpacing(2);
    column->addLayout(lines_);

    continue_button_ = new QPushButton(QStringLiteral("CONTINUE"), panel_);
    continue_button_->setObjectName(QStringLiteral("continue_button"));
    continue_button_->setMinimumSize(240, 64);
    QFont caption = continue_button_->font();
    caption.setPixelSize(26);
    caption.setBold(true);
    continue_button_->setFont(caption);
    continue_button_->setFocusPolicy(Qt::NoFocus);
    GlobalTheme::apply_button_style(continue_button_);
    column->addSpacing(12);
    column->addWidget(continue_button_, 0, Qt::AlignHCenter);
    connect(continue_button_, &QPushButton::clicked, this, [this] {
        accept();
        emit continue_pressed();
    });
}

void BallSortResultDialog::set_result(const BallSortResult &result) {
    while (QLayoutItem *item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ResultLine &line : result.lines()) {
        auto *label = new QLabel(line.text, panel_);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QString style = QStringLiteral("font-size: %1px;").arg(line.pixel_size);
        if (line.colour.isValid()) {
            style += QStringLiteral(" color: %1;").arg(css(line.colour));
        }
        if (line.kind == ResultLine::Kind::Headline) {
            style += QStringLiteral(" font-weight: bold;");
        }
        label->setStyleSheet(style);
        lines_->addWidget(label);
    }
    adjustSize();
}

QStringList BallSortResultDialog::line_texts() const {
    QStringList texts;
    for (int i = 0; i < lines_->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(lines_->itemAt(i)->widget())) {
            texts.append(label->text());
        }
    }
    return texts;
}

void BallSortResultDialog::open_centred() {
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    // A narrow phone gets a narrower panel, never one wider than its screen.
    panel_->setFixedWidth(host ? std::min(PANEL_WIDTH, std::max(MIN_PANEL_WIDTH, host->width() - 2 * SIDE_ROOM))
                               : PANEL_WIDTH);
    adjustSize();
    if (host) {
        const QPoint centre = host->mapToGlobal(host->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
    open();
}
