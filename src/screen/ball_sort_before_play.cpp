#include "screen/ball_sort_before_play.h"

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
#include "screen/game_format.h"
#include "screen/screen_style.h"


#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString STAKE_BUTTON_NAME = QStringLiteral("stake_button");

// A QPushButton reads "&" as a shortcut mark; a stake name is shown as the
// service wrote it.
QString literal_caption(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QColor half_brightness(const QColor &color) {
    return QColor::fromRgbF(color.redF() * 0.5f, color.greenF() * 0.5f, color.blueF() * 0.5f, color.alphaF());
}

// A stake the balance does not cover keeps its look, at half brightness.
QString disabled_rule() {
    GlobalTheme::BoxStyle style = GlobalTheme::create_button_style(false);
    style.fill = half_brightness(style.fill);
    style.border_color = half_brightness(style.border_color);
    return QStringLiteral("QAbstractButton:disabled { ") + GlobalTheme::style_declarations(style) +
           QStringLiteral(" color: ") + GlobalTheme::css_color(half_brightness(GlobalTheme::COLOR_TEXT_WHITE)) +
           QStringLiteral("; }\n");
}
}  // namespace

BallSortBeforePlay::BallSortBeforePlay(AppContext &context, QWidget *parent)
    : QWidget(parent), context_(context) {
    setObjectName(QString::fromLatin1(SCREEN_ID));
    _build();

    if (!context_.session.is_user_logged_in()) {
        // Not from inside the constructor: the host is still busy making
        // this screen and would show it over the login screen.
        QTimer::singleShot(0, this, [this] { context_.session.safe_change_scene(QStringLiteral("screen/loginPage")); });
        return;
    }
    const QJsonObject *user = context_.session.get_user();
    playable_balance_ = user ? json_util::real(user->value(QStringLiteral("played_balance"))) : 0.0;
    balance_label_->setText(context_.translations.t(QStringLiteral("available_balance")) + QLatin1Char(' ') +
                            game_format::decimal_number(playable_balance_) + QStringLiteral(" coins"));
    balance_label_->show();
    _load_prices();
}

void BallSortBeforePlay::_build() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 60, 40, 40);
    layout->setSpacing(20);

    title_ = screen_style::screen_title(QStringLiteral("🧩 SELECT STAKE"), this);
    layout->addWidget(title_);

    balance_label_ = new QLabel(this);
    balance_label_->setObjectName(QStringLiteral("balance_label"));
    balance_label_->setTextFormat(Qt::PlainText);
    balance_label_->setAlignment(Qt::AlignCenter);
    balance_label_->setStyleSheet(QStringLiteral("color: %1; font-size: 24px;")
                                      .arg(GlobalTheme::css_color(GlobalTheme::COLOR_TEXT_LIGHT)));
    balance_label_->hide();
    layout->addWidget(balance_label_);

    loading_label_ = new QLabel(this);
    loading_label_->setObjectName(QStringLiteral("loading_label"));
    loading_label_->setTextFormat(Qt::PlainText);
    loading_label_->setAlignment(Qt::AlignCenter);
    loading_label_->setWordWrap(true);
    loading_label_->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;")
                                      .arg(GlobalTheme::css_color(GlobalTheme::COLOR_CYAN)));
    loading_label_->hide();
    layout->addWidget(loading_label_);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("stake_scroll"));
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("stake_list"));
    stake_list_ = new QVBoxLayout(list);
    stake_list_->setContentsMargins(10, 10, 10, 10);
    stake_list_->setSpacing(18);
    stake_list_->addStretch(1);
    scroll->setWidget(list);
    screen_style::apply_scroll_area(scroll);
    layout->addWidget(scroll, 1);

    back_button_ = new QPushButton(context_.translations.t(QStringLiteral("back"), QStringLiteral("BACK")), this);
    back_button_->setObjectName(QStringLiteral("back_button"));
    back_button_->setMinimumHeight(70);
    screen_style::apply_button(back_button_, 24);
    connect(back_button_, &QPushButton::clicked, this,
            [this] { context_.session.safe_change_scene(QStringLiteral("screen/homePage")); });
    layout->addWidget(back_button_);

    PageAnimator::fade_scale_in(this, 0.5);
}

void BallSortBeforePlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    screen_style::paint_backdrop(painter, rect());
}

void BallSortBeforePlay::_load_prices() {
    _show_loading(QStringLiteral("Loading stakes..."));
    auto *request = new HttpRequest(this);
    context_.config.configure_http_request(*request);
    connect(request, &HttpRequest::request_completed, this,
            [this, request](int result, int status, const QStringList &, const QByteArray &body) {
                request->deleteLater();
                _on_prices_reply(result, status, body);
            });
    const HttpRequest::Error error =
        request->request(context_.config.get_api_url(QStringLiteral("/play-prices?rulo_id=2")),
                         {QStringLiteral("Content-Type: application/json")}, HttpRequest::Method::GET);
    if (error != HttpRequest::OK) {
        delete request;
        console::error(QStringLiteral("❌ Stake list request could not be sent (error %1)").arg(int(error)));
        _show_loading(context_.translations.t(QStringLiteral("failed_to_load_prices")));
    }
}

void BallSortBeforePlay::_on_prices_reply(int result, int status, const QByteArray &body) {
    _hide_loading();
    const auto reply = json_util::parse_object(body);
    if (result != HttpRequest::RESULT_SUCCESS || status != 200 || !reply) {
        _show_error(QStringLiteral("Server error"));
        return;
    }
    if (reply->value(QStringLiteral("success")).toBool()) {
        _show_stakes(reply->value(QStringLiteral("play_prices")).toArray());
    } else {
        _show_error(QStringLiteral("Failed to load prices"));
    }
}

void BallSortBeforePlay::_show_stakes(const QJsonArray &stakes) {
    for (const StakeButton &entry : std::as_const(stake_buttons_)) {
        delete entry.button;
    }
    stake_buttons_.clear();

    const QString disabled_look = disabled_rule();
    for (const QJsonValue &value : stakes) {
        if (!value.isObject()) {
            continue;  // not a stake: nothing to offer or to pay
        }
        const QJsonObject stake = value.toObject();
        const QString name = json_util::text(stake.value(QStringLiteral("name")));
        const double price = json_util::real(stake.value(QStringLiteral("price")));

        auto *button = new QPushButton(
            literal_caption(name + QLatin1Char('\n') + game_format::decimal_number(price) + QStringLiteral(" coins")));
        button->setObjectName(STAKE_BUTTON_NAME);
        button->setMinimumHeight(STAKE_BUTTON_MIN_HEIGHT);
        screen_style::apply_button(button, 26);
        button->setStyleSheet(button->styleSheet() + disabled_look);
        button->setEnabled(price <= playable_balance_ && !starting_game());
        connect(button, &QPushButton::clicked, this, [this, stake] { _select_stake(stake); });
        // Before the trailing stretch, so the list stays at the top.
        stake_list_->insertWidget(stake_list_->count() - 1, button);
        stake_buttons_.append({button, price});
    }
}

void BallSortBeforePlay::_select_stake(const QJsonObject &stake) {
    if (starting_game()) {
        return;  // one game at a time: a second start would charge a second stake
    }
    const qint64 play_price_id = json_util::integer(stake.value(QStringLiteral("id")));
    const QString name = json_util::text(stake.value(QStringLiteral("name")));

    if (confirm_dialog_) {
        confirm_dialog_->close();
    }
    QMessageBox *box = screen_style::open_message_dialog(
        this, QStringLiteral("stake_confirm_dialog"), QStringLiteral("Confirm"),
        QStringLiteral("Play Ball Sort Puzzle with %1 stake?\nLevel will be chosen automatically.").arg(name),
        QMessageBox::Ok | QMessageBox::Cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, box, play_price_id](QAbstractButton *button) {
        if (box->standardButton(button) == QMessageBox::Ok) {
            _start_game(play_price_id);
        }
    });
    confirm_dialog_ = box;
}

void BallSortBeforePlay::_start_game(qint64 play_price_id) {
    if (starting_game()) {
        return;
    }
    _show_loading(QStringLiteral("Finding match..."));

    auto *request = new HttpRequest(this);
    context_.config.configure_http_request(*request);
    connect(request, &HttpRequest::request_completed, this,
            [this, request, play_price_id](int, int status, const QStringList &, const QByteArray &body) {
                request->deleteLater();
                start_request_ = nullptr;
                _set_stakes_enabled(true);
                _on_start_reply(status, body, play_price_id);
            });
    const QByteArray payload =
        QJsonDocument(QJsonObject{{QStringLiteral("play_price_id"), play_price_id}}).toJson(QJsonDocument::Compact);
    const HttpRequest::Error error = request->request(
        context_.config.get_api_url(QStringLiteral("/ball-sort/start")),
        {QStringLiteral("Content-Type: application/json"),
         QStringLiteral("Authorization: Bearer ") + context_.session.get_token()},
        HttpRequest::Method::POST, payload);
    if (error != HttpRequest::OK) {
        // Nothing went out, so no game was started and nothing was paid;
        // no answer will come, so the player must not be left waiting.
        delete request;
        _hide_loading();
        console::error(QStringLiteral("[START_GAME] Request could not be sent (error %1)").arg(int(error)));
        _show_error(QStringLiteral("Failed to start game"));
        return;
    }
    start_request_ = request;
    _set_stakes_enabled(false);
}

void BallSortBeforePlay::_on_start_reply(int status, const QByteArray &body, qint64 play_price_id) {
    _hide_loading();
    console::print(QStringLiteral("[START_GAME] Response code: ") + QString::number(status));
    console::print(QStringLiteral("[START_GAME] Body: ") + QString::fromUtf8(body));

    const auto reply = json_util::parse_object(body);
    if (status != 200 || !reply) {
        _show_error(QStringLiteral("Server error: ") + QString::number(status));
        return;
    }
    if (!reply->value(QStringLiteral("success")).toBool()) {
        const QString message = json_util::text(reply->value(QStringLiteral("message")));
        _show_error(message.isEmpty() ? QStringLiteral("Failed to start game") : message);
        return;
    }

    const qint64 game_id = json_util::integer(reply->value(QStringLiteral("game_id")));
    const bool matched = reply->value(QStringLiteral("matched")).toBool(false);
    const int level = int(json_util::integer(reply->value(QStringLiteral("level")), 1));
    console::print(QStringLiteral("[START_GAME] Received game_id=%1, matched=%2, level=%3")
                       .arg(game_id)
                       .arg(matched ? QStringLiteral("true") : QStringLiteral("false"))
                       .arg(level));
    if (game_id <= 0) {
        // A game the service did not name cannot be played or shown.
        _show_error(QStringLiteral("Failed to start game"));
        return;
    }
    if (!open_ball_sort_game(context_, game_id, level, play_price_id, matched)) {
        _show_error(QStringLiteral("Failed to load game scene"));
    }
}

void BallSortBeforePlay::_set_stakes_enabled(bool on) {
    for (const StakeButton &entry : std::as_const(stake_buttons_)) {
        entry.button->setEnabled(on && entry.price <= playable_balance_);
    }
}

void BallSortBeforePlay::_show_loading(const QString &text) {
    loading_label_->setText(text);
    loading_label_->show();
}

void BallSortBeforePlay::_hide_loading() { loading_label_->hide(); }

void BallSortBeforePlay::_show_error(const QString &text) {
    screen_style::open_message_dialog(this, QStringLiteral("error_dialog"), QStringLiteral("Error"), text);
}
