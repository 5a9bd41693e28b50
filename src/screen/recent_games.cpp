#include "screen/recent_games.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_theme.h"
#include "core/global_translations.h"
#include "core/http_request.h"
#include "core/json_util.h"
#include "core/page_animator.h"
#include "screen/ball_sort_game_opener.h"
#include "screen/recent_game_card.h"
#include "screen/screen_style.h"


#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QString CARD_NAME = QStringLiteral("recent_game_card");

const QColor PALE_GOLD(0xf5, 0xdc, 0x8c);
const QColor AMBER(0xff, 0xb0, 0x20);
const QColor BLUE(0x4d, 0xa6, 0xff);
const QColor GREEN(0x4c, 0xd9, 0x64);
const QColor RED(0xff, 0x4d, 0x5a);
const QColor YELLOW(0xff, 0xe1, 0x4d);
const QColor LIGHT_BLUE(0x9f, 0xd3, 0xff);
const QColor GREY(0xa6, 0xa6, 0xb8);

QColor state_color(RecentGameCard::State state) {
    switch (state) {
    case RecentGameCard::State::PendingMatch:
        return AMBER;
    case RecentGameCard::State::InProgress:
        return BLUE;
    case RecentGameCard::State::Completed:
        return GREEN;
    case RecentGameCard::State::Other:
        break;
    }
    return GlobalTheme::COLOR_TEXT_WHITE;
}

QColor outcome_color(RecentGameCard::Outcome outcome) {
    switch (outcome) {
    case RecentGameCard::Outcome::Won:
        return GREEN;
    case RecentGameCard::Outcome::Lost:
        return RED;
    case RecentGameCard::Outcome::Draw:
        return YELLOW;
    case RecentGameCard::Outcome::None:
        break;
    }
    return GlobalTheme::COLOR_TEXT_WHITE;
}

// Every card text carries what the service sent (names, ids, states), so
// none of it may be read as markup.
QLabel *card_label(const QString &name, const QString &text, const QColor &color, int pixel_size,
                   bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;%3 background: transparent;")
                             .arg(GlobalTheme::css_color(color))
                             .arg(pixel_size)
                             .arg(bold ? QStringLiteral(" font-weight: bold;") : QString()));
    return label;
}
}  // namespace

RecentGames::RecentGames(AppContext &context, QWidget *parent) : QWidget(parent), context_(context) {
    setObjectName(QString::fromLatin1(SCREEN_ID));
    _build();
    load_games();
}

void RecentGames::_build() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 60, 30, 40);
    layout->setSpacing(18);

    layout->addWidget(screen_style::screen_title(QStringLiteral("🎮 RECENT GAMES"), this));

    loading_label_ = new QLabel(this);
    loading_label_->setObjectName(QStringLiteral("loading_label"));
    loading_label_->setTextFormat(Qt::PlainText);
    loading_label_->setAlignment(Qt::AlignCenter);
    loading_label_->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;")
                                      .arg(GlobalTheme::css_color(GlobalTheme::COLOR_CYAN)));
    loading_label_->hide();
    layout->addWidget(loading_label_);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("game_scroll"));
    list_ = new QWidget(scroll);
    list_->setObjectName(QStringLiteral("game_list"));
    list_layout_ = new QVBoxLayout(list_);
    list_layout_->setContentsMargins(4, 4, 4, 4);
    list_layout_->setSpacing(14);
    list_layout_->addStretch(1);
    scroll->setWidget(list_);
    screen_style::apply_scroll_area(scroll);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    refresh_button_ = new QPushButton(QStringLiteral("🔄 REFRESH"), this);
    refresh_button_->setObjectName(QStringLiteral("refresh_button"));
    back_button_ = new QPushButton(context_.translations.t(QStringLiteral("back"), QStringLiteral("BACK")), this);
    back_button_->setObjectName(QStringLiteral("back_button"));
    for (QPushButton *button : {refresh_button_, back_button_}) {
        button->setMinimumHeight(70);
        screen_style::apply_button(button, 24);
        buttons->addWidget(button, 1);
    }
    connect(refresh_button_, &QPushButton::clicked, this, &RecentGames::load_games);
    connect(back_button_, &QPushButton::clicked, this,
            [this] { context_.session.safe_change_scene(QStringLiteral("screen/homePage")); });
    layout->addLayout(buttons);

    PageAnimator::fade_scale_in(this, 0.5);
}

void RecentGames::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    screen_style::paint_backdrop(painter, rect());
}

qint64 RecentGames::_player_id() const {
    const QJsonObject *user = context_.session.get_user();
    return user ? json_util::integer(user->value(QStringLiteral("id"))) : 0;
}

void RecentGames::load_games() {
    // A newer list replaces an older one that is still on its way; the old
    // reply must not land on top of it.
    if (request_) {
        request_->disconnect(this);
        request_->deleteLater();
        request_ = nullptr;
    }
    loading_label_->setText(QStringLiteral("Loading recent games..."));
    loading_label_->show();
    _clear_cards();

    auto *request = new HttpRequest(this);
    context_.config.configure_http_request(*request);
    connect(request, &HttpRequest::request_completed, this,
            [this, request](int result, int status, const QStringList &, const QByteArray &body) {
                request->deleteLater();
                request_ = nullptr;
                _on_reply(result, status, body);
            });
    const HttpRequest::Error error = request->request(
        context_.config.get_api_url(QStringLiteral("/ball-sort/recent-games")),
        {QStringLiteral("Content-Type: application/json"),
         QStringLiteral("Authorization: Bearer ") + context_.session.get_token()},
        HttpRequest::Method::GET);
    if (error != HttpRequest::OK) {
        delete request;
        console::error(QStringLiteral("❌ Recent games request could not be sent (error %1)").arg(int(error)));
        loading_label_->setText(QStringLiteral("Failed to load games"));
        return;
    }
    request_ = request;
}

void RecentGames::_on_reply(int result, int status, const QByteArray &body) {
    loading_label_->hide();
    const auto reply = json_util::parse_object(body);
    if (result != HttpRequest::RESULT_SUCCESS || status != 200 || !reply) {
        _show_error(QStringLiteral("Server error"));
        return;
    }
    if (!reply->value(QStringLiteral("success")).toBool()) {
        _show_error(QStringLiteral("Failed to load games"));
        return;
    }
    _show_games(reply->value(QStringLiteral("games")).toArray());
}

void RecentGames::_clear_cards() {
    // Everything but the trailing stretch.
    while (list_layout_->count() > 1) {
        QLayoutItem *item = list_layout_->takeAt(0);
        delete item->widget();
        delete item;
    }
}

void RecentGames::_show_games(const QJsonArray &games) {
    _clear_cards();
    const qint64 player_id = _player_id();
    int shown = 0;
    for (const QJsonValue &value : games) {
        if (!value.isObject()) {
            continue;  // not a game entry
        }
        const RecentGameCard card = RecentGameCard::from_entry(value.toObject(), player_id);
        list_layout_->insertWidget(list_layout_->count() - 1, _make_card(card));
        ++shown;
    }
    if (shown == 0) {
        QLabel *empty = card_label(QStringLiteral("empty_label"), QStringLiteral("No recent games found"),
                                   GlobalTheme::COLOR_TEXT_LIGHT, 24, false, list_);
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(CARD_MIN_HEIGHT);
        list_layout_->insertWidget(0, empty);
    }
}

QFrame *RecentGames::_make_card(const RecentGameCard &card) {
    auto *frame = new QFrame(list_);
    frame->setObjectName(CARD_NAME);
    frame->setMinimumHeight(CARD_MIN_HEIGHT);
    frame->setStyleSheet(QStringLiteral("#recent_game_card { background-color: rgba(46, 22, 84, 235);"
                                        " border: 2px solid #7d4fd0; border-radius: 16px; }"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->addWidget(card_label(QStringLiteral("card_header"), card.header, PALE_GOLD, 24, true, frame), 1);
    QLabel *state = card_label(QStringLiteral("card_state"), card.state_text, state_color(card.state), 22, true, frame);
    state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(state);
    layout->addLayout(header);

    layout->addWidget(card_label(QStringLiteral("card_info"), card.info, GlobalTheme::COLOR_TEXT_WHITE, 20, false, frame));
    if (!card.time_line.isEmpty()) {
        layout->addWidget(card_label(QStringLiteral("card_time"), card.time_line, GREY, 17, false, frame));
    }
    if (!card.opponent_line.isEmpty()) {
        layout->addWidget(card_label(QStringLiteral("card_opponent"), card.opponent_line, LIGHT_BLUE, 17, false, frame));
    }
    if (!card.result_text.isEmpty()) {
        layout->addWidget(card_label(QStringLiteral("card_result"), card.result_text, outcome_color(card.outcome), 22,
                                     true, frame));
    }
    if (card.can_resume()) {
        auto *resume = new QPushButton(QStringLiteral("▶ RESUME"), frame);
        resume->setObjectName(QStringLiteral("resume_button"));
        resume->setMinimumHeight(54);
        screen_style::apply_button(resume, 20);
        connect(resume, &QPushButton::clicked, this, [this, card] { _resume(card); });
        layout->addWidget(resume, 0, Qt::AlignRight);
    }
    return frame;
}

void RecentGames::_resume(const RecentGameCard &card) {
    const bool matched = card.state == RecentGameCard::State::InProgress;
    if (!open_ball_sort_game(context_, card.game_id, card.level, card.play_price_id, matched)) {
        _show_error(QStringLiteral("Failed to load game scene"));
    }
}

void RecentGames::_show_error(const QString &text) {
    screen_style::open_message_dialog(this, QStringLiteral("error_dialog"), QStringLiteral("Error"), text);
}
