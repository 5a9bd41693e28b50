#include "screen/crypto_address_dialog.h"

#include "core/app_context.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/service_request.h"
#include "wallet/crypto_rules.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text_or(const QJsonObject &object, const char *key, const QString &fallback) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? fallback : json_util::text(value);
}

}  // namespace

CryptoAddressDialog::CryptoAddressDialog(AppContext &context, const QJsonObject &reply, QWidget *host)
    : OverlayDialog(QStringLiteral("crypto_address_dialog"),
                    QStringLiteral("🪙 ") + text_or(reply, "currency", QStringLiteral("USDT")) + QStringLiteral(" · ") +
                        text_or(reply, "network", QString()),
                    host),
      context_(context), currency_(text_or(reply, "currency", QStringLiteral("USDT"))) {
    checks_ = new ServiceRequest(context_.config, &context_.session, this);
    checks_->set_timeout(CHECK_TIMEOUT_SECONDS);

    QVBoxLayout *column = content();
    column->addWidget(screen_kit::text_label(
        QStringLiteral("address_caption"), {18, true, GlobalTheme::COLOR_TEXT_WHITE, {}, true}, this,
        _text(QStringLiteral("crypto_your_address"), QStringLiteral("Your personal deposit address:"))));
    address_field_ = screen_kit::themed_field(QStringLiteral("address_field"), this);
    address_field_->setReadOnly(true);
    address_field_->setText(text_or(reply, "address", QString()));
    address_field_->setCursorPosition(0);
    screen_kit::set_min_height(address_field_, 48, true);
    column->addWidget(address_field_);
    copy_button_ = screen_kit::action_button(
        QStringLiteral("copy_button"),
        QStringLiteral("📋 ") + _text(QStringLiteral("crypto_copy"), QStringLiteral("Copy address")), this, 19, 52);
    connect(copy_button_, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(address_field_->text());
        copy_button_->setText(QStringLiteral("✓"));
    });
    column->addWidget(copy_button_);
    const QString rule = _text(QStringLiteral("crypto_rule"),
                               QStringLiteral("Send only {c} on {n}. Any amount is credited automatically: 1 {c} = "
                                              "{r} coins. Minimum {m} {c}."));
    column->addWidget(screen_kit::text_label(QStringLiteral("rule_label"), {15, false, GlobalTheme::COLOR_MUTED, {}, true},
                                             this, crypto_rules::fill_rule(rule, reply)));
    status_ = screen_kit::text_label(
        QStringLiteral("status_label"), {17, true, GlobalTheme::COLOR_STATUS_LIGHT_BLUE, {}, true}, this,
        QStringLiteral("⏳ ") + _text(QStringLiteral("crypto_waiting"),
                                     QStringLiteral("Waiting for your transfer (credited 1–3 min after confirmation)…")));
    column->addWidget(status_);
    check_button_ = screen_kit::action_button(
        QStringLiteral("check_button"),
        QStringLiteral("🔄 ") + _text(QStringLiteral("crypto_check"), QStringLiteral("I've sent it — check")), this, 19, 56);
    connect(check_button_, &QPushButton::clicked, this, &CryptoAddressDialog::check);
    column->addWidget(check_button_);

    opened_at_ = QDateTime::currentSecsSinceEpoch();
    check_timer_.setInterval(CHECK_INTERVAL_MS);
    connect(&check_timer_, &QTimer::timeout, this, &CryptoAddressDialog::check);
    check_timer_.start();
}

QString CryptoAddressDialog::_text(const QString &key, const QString &english) const {
    return context_.translations.t(key, english);
}

void CryptoAddressDialog::check() {
    // Every tick and every press sends one, even while another is on its
    // way; each answer updates the status line when it comes.
    checks_->post(QStringLiteral("/deposits/crypto/check"), QJsonObject(),
                  [this](const ServiceReply &reply) { _on_check(reply); });
}

void CryptoAddressDialog::_on_check(const ServiceReply &reply) {
    if (!reply.is_object())
        return;  // judged by its content alone; the next tick tries again
    const std::optional<QJsonObject> deposit =
        crypto_rules::deciding_deposit(reply.object.value(QStringLiteral("deposits")).toArray(), opened_at_);
    if (!deposit)
        return;
    const bool completed = deposit->value(QStringLiteral("status")).toString() == QLatin1String("completed");
    status_->setText(crypto_rules::arrival_status(
        *deposit, currency_,
        _text(QStringLiteral("crypto_below_min"), QStringLiteral("below the minimum, support will review it"))));
    screen_kit::set_text_colour(status_, completed ? GlobalTheme::COLOR_STATUS_GREEN : GlobalTheme::COLOR_STATUS_AMBER);
    refit();
    if (completed)
        emit arrival_completed();
}
