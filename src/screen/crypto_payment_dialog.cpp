#include "screen/crypto_payment_dialog.h"

#include "core/service_request.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A verification that has had no answer by the next one is given up.
constexpr int VERIFY_INTERVAL_MS = 20'000;
constexpr double VERIFY_TIMEOUT_SECONDS = 20.0;

// The amount large and bold, the address in a smaller size that fits.
QLineEdit *shown_field(const QString &name, const QString &text, int pixels, QWidget *parent) {
    QLineEdit *field = crypto_dialog::read_only_field(name, text, parent, pixels > 20 ? 56 : 48);
    screen_kit::set_font(field, pixels, pixels > 20);
    return field;
}

}  // namespace

CryptoPaymentDialog::CryptoPaymentDialog(AppContext &context, const QJsonObject &reply, QWidget *host)
    : CryptoWaitDialog(context, QStringLiteral("crypto_payment_dialog"), QString(), VERIFY_INTERVAL_MS,
                       VERIFY_TIMEOUT_SECONDS, host),
      intent_(crypto_rules::read_intent(reply)) {
    title_label()->setText(QStringLiteral("🪙 ") + intent_.currency + QStringLiteral(" (") + intent_.network +
                           QStringLiteral(")"));

    QVBoxLayout *column = content();
    column->addWidget(
        crypto_dialog::caption(QStringLiteral("amount_caption"), QStringLiteral("Envoie EXACTEMENT :"), this));
    QLineEdit *amount = shown_field(QStringLiteral("amount_field"), intent_.pay_amount, 22, this);
    column->addWidget(amount);
    column->addWidget(crypto_dialog::copy_button(QStringLiteral("copy_amount_button"),
                                                 QStringLiteral("📋 Copier le montant"), QStringLiteral("✓ Copié"),
                                                 amount, this));
    column->addWidget(crypto_dialog::caption(QStringLiteral("address_caption"), QStringLiteral("À l'adresse :"), this));
    QLineEdit *wallet = shown_field(QStringLiteral("wallet_field"), intent_.wallet_address, 16, this);
    column->addWidget(wallet);
    column->addWidget(crypto_dialog::copy_button(QStringLiteral("copy_address_button"),
                                                 QStringLiteral("📋 Copier l'adresse"), QStringLiteral("✓ Copiée"),
                                                 wallet, this));
    column->addWidget(crypto_dialog::note(QStringLiteral("hint_label"), crypto_rules::payment_hint(intent_), this));
    add_status_and_ask_button(QStringLiteral("⏳ En attente du paiement…"), QStringLiteral("verify_button"),
                              QStringLiteral("🔄 J'ai payé — vérifier"));
}

QString CryptoPaymentDialog::ask_path() const { return QStringLiteral("/deposits/verify"); }

QJsonObject CryptoPaymentDialog::ask_body() const {
    return QJsonObject{{QStringLiteral("reference_id"), intent_.reference_id}};
}

void CryptoPaymentDialog::on_answer(const ServiceReply &reply) {
    if (!reply.is_object())
        return;  // the next tick tries again
    const QString status = reply.object.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("completed")) {
        // One confirmation is told: the other verifications still on their
        // way would say it again before the dialog is gone.
        stop_asking();
        emit payment_completed(reply.object.value(QStringLiteral("amount")));
        close_dialog();
        return;
    }
    if (status == QLatin1String("failed")) {
        // Expired: the player is told, and the dialog goes on verifying in
        // case a late payment is credited after all.
        show_status(QStringLiteral("❌ Délai expiré. Si tu as payé, contacte le support."), GlobalTheme::COLOR_STATUS_RED);
    } else {
        show_status(QStringLiteral("⏳ Pas encore reçu — vérification automatique en cours…"),
                    GlobalTheme::COLOR_STATUS_LIGHT_BLUE);
    }
}
