#include "screen/start_page.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/global_theme.h"
#include "core/global_translations.h"
#include "core/http_request.h"
#include "core/page_animator.h"
#include "screen/screen_style.h"
#include "widgets/floating_signs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {

using screen_style::pixel_font;

constexpr int SIGN_COUNT = 25;
constexpr double FADE_SECONDS = 0.5;
constexpr int BUTTON_HEIGHT = 84;

QLabel *centred_label(const QString &name, int pixels, bool bold, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(pixel_font(pixels, bold));
    return label;
}

QPushButton *menu_button(const QString &name, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMinimumHeight(BUTTON_HEIGHT);
    button->setFont(pixel_font(30, true));
    button->setCursor(Qt::PointingHandCursor);
    GlobalTheme::apply_button_style(button);
    return button;
}

}  // namespace

StartPage::StartPage(AppContext &context, QWidget *parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("screen/startPage"));
    GlobalSession &session = context_.session;
    if (session.is_user_logged_in() && !session.get_token().isEmpty()) {
        console::print(QStringLiteral("User is logged in"));
        console::print(QStringLiteral("Verifying token with server..."));
        _verify_token();
        return;
    }
    console::print(QStringLiteral("User not logged in, showing start page"));
    _setup_menu();
}

void StartPage::_setup_menu() {
    decoration_ = new FloatingSigns(this);
    decoration_->set_backdrop(FloatingSigns::Backdrop::Vertical, QColor(38, 20, 84), QColor(10, 8, 30));
    QRandomGenerator random(QRandomGenerator::global()->generate());
    decoration_->set_sprites(FloatingSigns::money_signs(SIGN_COUNT, random));

    menu_ = new QWidget(this);
    menu_->setObjectName(QStringLiteral("start_menu"));
    auto *screen_layout = new QVBoxLayout(this);
    screen_layout->setContentsMargins(0, 0, 0, 0);
    screen_layout->addWidget(menu_);

    auto *column = new QVBoxLayout(menu_);
    column->setContentsMargins(64, 48, 64, 48);
    column->setSpacing(18);
    column->addStretch(3);

    title_ = centred_label(QStringLiteral("title"), 64, true, menu_);
    decoration_->attach_hue_cycle(title_);
    subtitle_ = centred_label(QStringLiteral("subtitle"), 28, false, menu_);
    subtitle_->setStyleSheet(QStringLiteral("color: rgb(220, 220, 255);"));
    prize_ = centred_label(QStringLiteral("cash_prize"), 34, true, menu_);
    prize_->setStyleSheet(QStringLiteral("color: rgb(255, 215, 64);"));
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addSpacing(8);
    column->addWidget(prize_);
    column->addStretch(2);

    auto *language_row = new QHBoxLayout;
    language_row->setSpacing(16);
    language_label_ = new QLabel(menu_);
    language_label_->setObjectName(QStringLiteral("language_label"));
    language_label_->setTextFormat(Qt::PlainText);
    language_label_->setFont(pixel_font(26, true));
    language_label_->setStyleSheet(QStringLiteral("color: white;"));
    language_picker_ = new QComboBox(menu_);
    language_picker_->setObjectName(QStringLiteral("language_picker"));
    language_picker_->setFont(pixel_font(26, false));
    language_picker_->setMinimumHeight(60);
    language_picker_->setStyleSheet(
        QStringLiteral("QComboBox { %1 color: white; padding: 4px 16px; }"
                       " QComboBox::drop-down { border: none; width: 36px; }"
                       " QComboBox QAbstractItemView { background: rgb(40, 28, 80); color: white;"
                       " selection-background-color: rgb(247, 148, 31); }")
            .arg(GlobalTheme::style_declarations(GlobalTheme::create_input_style())));
    for (const auto &entry : GlobalTranslations::LANGUAGES) {
        language_picker_->addItem(entry.display_name.toString(), entry.code.toString());
    }
    language_picker_->setCurrentIndex(context_.translations.language_index());
    language_row->addStretch(1);
    language_row->addWidget(language_label_);
    language_row->addWidget(language_picker_, 2);
    language_row->addStretch(1);
    column->addLayout(language_row);
    column->addSpacing(20);

    start_button_ = menu_button(QStringLiteral("start_button"), menu_);
    settings_button_ = menu_button(QStringLiteral("settings_button"), menu_);
    exit_button_ = menu_button(QStringLiteral("exit_button"), menu_);
    column->addWidget(start_button_);
    column->addWidget(settings_button_);
    column->addWidget(exit_button_);
    column->addStretch(3);

    _apply_texts();

    connect(language_picker_, &QComboBox::currentIndexChanged, this, &StartPage::_on_language_chosen);
    connect(start_button_, &QPushButton::clicked, this, &StartPage::_on_start_pressed);
    connect(settings_button_, &QPushButton::clicked, this,
            [this] { _go_to(QStringLiteral("screen/settingsPage")); });
    connect(exit_button_, &QPushButton::clicked, this, [] { QCoreApplication::quit(); });

    PageAnimator::fade_scale_in(this, FADE_SECONDS);
}

void StartPage::_apply_texts() {
    const GlobalTranslations &tr = context_.translations;
    title_->setText(tr.t(QStringLiteral("title")));
    subtitle_->setText(tr.t(QStringLiteral("subtitle")));
    prize_->setText(tr.t(QStringLiteral("cash_prize")));
    language_label_->setText(tr.t(QStringLiteral("language")));
    start_button_->setText(tr.t(QStringLiteral("start_game")));
    settings_button_->setText(tr.t(QStringLiteral("settings")));
    exit_button_->setText(tr.t(QStringLiteral("exit")));
}

void StartPage::_on_language_chosen(int index) {
    const QString code = language_picker_->itemData(index).toString();
    if (code.isEmpty()) {
        return;
    }
    context_.translations.set_language(code);
    _apply_texts();
}

void StartPage::_on_start_pressed() {
    if (verifying_) {
        return;  // one check at a time; its reply decides the next screen
    }
    const GlobalSession &session = context_.session;
    if (session.is_user_logged_in() && !session.get_token().isEmpty()) {
        console::print(QStringLiteral("User has token, verifying..."));
        _verify_token();
        return;
    }
    console::print(QStringLiteral("No valid token, going to login page"));
    _go_to(QStringLiteral("screen/loginPage"));
}

void StartPage::_verify_token() {
    auto *request = new HttpRequest(this);
    context_.config.configure_http_request(*request);
    connect(request, &HttpRequest::request_completed, this,
            [this, request](int result, int status, const QStringList &, const QByteArray &body) {
                request->deleteLater();
                verifying_ = false;
                _on_verify_completed(result, status, body);
            });
    const QStringList headers{QStringLiteral("Content-Type: application/json"),
                              QStringLiteral("Authorization: Bearer ") + context_.session.get_token()};
    verifying_ = true;
    if (request->request(context_.config.get_api_url(QStringLiteral("/auth/verify")), headers) !=
        HttpRequest::OK) {
        verifying_ = false;
        delete request;
        _reject_session(QStringLiteral("Failed to send verification request"));
    }
}

void StartPage::_on_verify_completed(int result, int status, const QByteArray &body) {
    console::print(QStringLiteral("Verification response code: ") + QString::number(status));
    QString shown = QString::fromUtf8(body);
    const QString token = context_.session.get_token();
    if (!token.isEmpty()) {
        // A service that echoes the token must not put it in the log.
        shown.replace(token, QStringLiteral("[token]"));
    }
    console::print(QStringLiteral("Verification response body: ") + shown);

    // A body that is JSON but not an object (an array, say) did parse: it is
    // a refusal like any other reply without "success" true.
    QJsonParseError parse_error{};
    const QJsonDocument document = result == HttpRequest::RESULT_SUCCESS
                                       ? QJsonDocument::fromJson(body, &parse_error)
                                       : QJsonDocument();
    if (document.isNull() || parse_error.error != QJsonParseError::NoError) {
        _reject_session(QStringLiteral("Failed to parse verification response"));
        return;
    }
    const QJsonObject reply = document.object();
    if (status == 200 && reply.value(QStringLiteral("success")) == QJsonValue(true)) {
        console::print(QStringLiteral("Token valid, navigating to home page"));
        _go_to(QStringLiteral("screen/homePage"));
        return;
    }
    _reject_session(QStringLiteral("Token invalid/expired, navigating to login page"));
}

void StartPage::_reject_session(const QString &reason) {
    console::print(reason);
    context_.session.clear_session();
    _go_to(QStringLiteral("screen/loginPage"));
}

void StartPage::_go_to(const QString &screen_id) {
    QMetaObject::invokeMethod(
        this, [this, screen_id] { context_.session.safe_change_scene(screen_id); }, Qt::QueuedConnection);
}
