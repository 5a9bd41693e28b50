#include "screen/crypto_payment_dialog.h"

#include "core/app_context.h"
#include "core/service_request.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *copy_button(const QString &name, const QString &caption, const QString &done, QLineEdit *source,
                         QWidget *parent) {
    QPushButton *button = screen_kit::action_button(name, caption, parent, 19, 52);
    QObject::connect(button, &QPushButton::clicked, button, [button, source, done] {
        QGuiApplication::clipboard()->setText(source->text());
        button->setText(done);
    });
    return button;
}

QLineEdit *read_only_field(const QString &name, const QString &text, int pixels, QWidget *parent) {
    QLineEdit *field = screen_kit::themed_field(name, parent);
    field->setReadOnly(true);
    field->setText(text);
    field->setCursorPosition(0);
    screen_kit::set_font(field, pixels, pixels > 20);
    screen_kit::set_min_height(field, pixels > 20 ? 56 : 48, true);
    return field;
}

}  // namespace

CryptoPaymentDialog::CryptoPaymentDialog(AppContext &context, const QJsonObject &reply, QWidget *host)
    : OverlayDialog(QStringLiteral("crypto_payment_dialog"), QString(), host), context_(context),
      intent_(crypto_rules::read_intent(reply)) {
    title_label()->setText(QStringLiteral("🪙 ") + intent_.currency + QStringLiteral(" (") + intent_.network +
                           QStringLiteral(")"));
    verifications_ = new ServiceRequest(context_.config, &context_.session, this);
    verifications_->set_timeout(VERIFY_TIMEOUT_SECONDS);

    const screen_kit::TextLook caption{18, true, GlobalTheme::COLOR_TEXT_WHITE, {}, true};
    QVBoxLayout *column = content();
    column->addWidget(screen_kit::text_label(QStringLiteral("amount_caption"), caption, this,
                                             QStringLiteral("Envoie EXACTEMENT :")));
    QLineEdit *amount = read_only_field(QStringLiteral("amount_field"), intent_.pay_amount, 22, this);
    column->addWidget(amount);
    column->addWidget(copy_button(QStringLiteral("copy_amount_button"), QStringLiteral("📋 Copier le montant"),
                                  QStringLiteral("✓ Copié"), amount, this));
    column->addWidget(
        screen_kit::text_label(QStringLiteral("address_caption"), caption, this, QStringLiteral("À l'adresse :")));
    QLineEdit *wallet = read_only_field(QStringLiteral("wallet_field"), intent_.wallet_address, 16, this);
    column->addWidget(wallet);
    column->addWidget(copy_button(QStringLiteral("copy_address_button"), QStringLiteral("📋 Copier l'adresse"),
                                  QStringLiteral("✓ Copiée"), wallet, this));
    column->addWidget(screen_kit::text_label(QStringLiteral("hint_label"), {15, false, GlobalTheme::COLOR_MUTED, {}, true},
                                             this, crypto_rules::payment_hint(intent_)));
    status_ = screen_kit::text_label(QStringLiteral("status_label"),
                                     {17, true, GlobalTheme::COLOR_STATUS_LIGHT_BLUE, {}, true}, this,
                                     QStringLiteral("⏳ En attente du paiement…"));
    column->addWidget(status_);
    QPushButton *confirm = screen_kit::action_button(QStringLiteral("verify_button"),
                                                     QStringLiteral("🔄 J'ai payé — vérifier"), this, 19, 56);
    connect(confirm, &QPushButton::clicked, this, &CryptoPaymentDialog::verify);
    column->addWidget(confirm);

    verify_timer_.setInterval(VERIFY_INTERVAL_MS);
    connect(&verify_timer_, &QTimer::timeout, this, &CryptoPaymentDialog::verify);
    verify_timer_.start();
}

void CryptoPaymentDialog::verify() {
    verifications_->post(QStringLiteral("/deposits/verify"),
                         QJsonObject{{QStringLiteral("reference_id"), intent_.reference_id}},
                         [this](const ServiceReply &reply) { _on_crypto_verify_done(reply); });
}

void CryptoPaymentDialog::_on_crypto_verify_done(const ServiceReply &reply) {
    if (!reply.is_object())
        return;  // the next tick tries again
    const QString status = reply.object.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("completed")) {
        verify_timer_.stop();
        // One confirmation is told: the other verifications still on their
        // way would say it again before the dialog is gone.
        verifications_->cancel();
        emit payment_completed(reply.object.value(QStringLiteral("amount")));
        close_dialog();
        return;
    }
    if (status == QLatin1String("failed")) {
        // Expired: the player is told, and the dialog goes on verifying in
        // case a late payment is credited after all.
        status_->setText(QStringLiteral("❌ Délai expiré. Si tu as payé, contacte le support."));
        screen_kit::set_text_colour(status_, GlobalTheme::COLOR_STATUS_RED);
    } else {
        status_->setText(QStringLiteral("⏳ Pas encore reçu — vérification automatique en cours…"));
        screen_kit::set_text_colour(status_, GlobalTheme::COLOR_STATUS_LIGHT_BLUE);
    }
    refit();
}
