/*
 * Shows one payment intent, with the exact amount and the wallet address to copy, and keeps asking
 * the service whether it was paid. The intent is read from the reply once, in the constructor, and
 * supplies both the texts and the reference id sent with each verification. The base class runs
 * the timer and the button, and on_answer turns the returned status into one of three outcomes.
 * Only "completed" ends the dialog; "failed" and the rest just change the status line.
 */
#include "screen/crypto_payment_dialog.h"

#include "core/app_context.h"
#include "core/global_translations.h"
#include "core/local_text.h"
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

// The payment is told in French in every language.
constexpr LocalText TEXTS[] = {
    {u"title", u"🪙 {currency} ({network})", u"", u"", u""},
    {u"amount_caption", u"Envoie EXACTEMENT :", u"", u"", u""},
    {u"copy_amount", u"📋 Copier le montant", u"", u"", u""},
    {u"amount_copied", u"✓ Copié", u"", u"", u""},
    {u"address_caption", u"À l'adresse :", u"", u"", u""},
    {u"copy_address", u"📋 Copier l'adresse", u"", u"", u""},
    {u"address_copied", u"✓ Copiée", u"", u"", u""},
    {u"waiting", u"⏳ En attente du paiement…", u"", u"", u""},
    {u"verify", u"🔄 J'ai payé — vérifier", u"", u"", u""},
    {u"expired", u"❌ Délai expiré. Si tu as payé, contacte le support.", u"", u"", u""},
    {u"not_yet", u"⏳ Pas encore reçu — vérification automatique en cours…", u"", u"", u""},
};

// The amount large and bold, the address in a smaller size that fits.
QLineEdit *shown_field(const QString &name, const QString &text, int pixels, QWidget *parent) {
    // The size decides height and weight together: 22 pixels gives a bold field at least 56 high,
    // 16 pixels a regular one of 48.
    QLineEdit *field = crypto_dialog::read_only_field(name, text, parent, pixels > 20 ? 56 : 48);
    screen_kit::set_font(field, pixels, pixels > 20);
    return field;
}

}  // namespace

// The base class is built before intent_, so it gets an empty title, and the real one is set in
// the body once the currency and network have been read.
CryptoPaymentDialog::CryptoPaymentDialog(AppContext &context, const QJsonObject &reply, QWidget *host)
    : CryptoWaitDialog(context, QStringLiteral("crypto_payment_dialog"), QString(), VERIFY_INTERVAL_MS,
                       VERIFY_TIMEOUT_SECONDS, host),
      intent_(crypto_rules::read_intent(reply)) {
    title_label()->setText(_text(QStringLiteral("title"), {{QStringLiteral("currency"), intent_.currency},
                                                           {QStringLiteral("network"), intent_.network}}));

    QVBoxLayout *column = content();
    column->addWidget(
        crypto_dialog::caption(QStringLiteral("amount_caption"), _text(QStringLiteral("amount_caption")), this));
    // The copy button below copies this field's text, so the player pastes pay_amount just as it
    // is shown.
    QLineEdit *amount = shown_field(QStringLiteral("amount_field"), intent_.pay_amount, 22, this);
    column->addWidget(amount);
    column->addWidget(crypto_dialog::copy_button(QStringLiteral("copy_amount_button"),
                                                 _text(QStringLiteral("copy_amount")), _text(QStringLiteral("amount_copied")),
                                                 amount, this));
    column->addWidget(crypto_dialog::caption(QStringLiteral("address_caption"), _text(QStringLiteral("address_caption")), this));
    QLineEdit *wallet = shown_field(QStringLiteral("wallet_field"), intent_.wallet_address, 16, this);
    column->addWidget(wallet);
    column->addWidget(crypto_dialog::copy_button(QStringLiteral("copy_address_button"),
                                                 _text(QStringLiteral("copy_address")), _text(QStringLiteral("address_copied")),
                                                 wallet, this));
    column->addWidget(crypto_dialog::note(QStringLiteral("hint_label"),
                                          crypto_rules::payment_hint(intent_, context_.translations), this));
    // This comes last because it puts the status line and button at the foot of the content and
    // starts the timer, after which answers can arrive.
    add_status_and_ask_button(_text(QStringLiteral("waiting")), QStringLiteral("verify_button"),
                              _text(QStringLiteral("verify")));
}

QString CryptoPaymentDialog::_text(const QString &key, const QHash<QString, QString> &values) const {
    return context_.translations.t(TEXTS, key, values);
}

QString CryptoPaymentDialog::ask_path() const { return QStringLiteral("/deposits/verify"); }

// The reference id is what ties a verification to this payment; it stays the same for as long as
// the dialog is open.
QJsonObject CryptoPaymentDialog::ask_body() const {
    return QJsonObject{{QStringLiteral("reference_id"), intent_.reference_id}};
}

// An answer that is not a JSON object changes nothing on screen. A missing status reads as an
// empty string and so counts as not yet received.
void CryptoPaymentDialog::on_answer(const ServiceReply &reply) {
    if (!reply.is_object())
        return;  // the next tick tries again
    const QString status = reply.object.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("completed")) {
        // One confirmation is told: the other verifications still on their
        // way would say it again before the dialog is gone.
        stop_asking();
        // The amount is handed on straight from the reply, without a check that the key is there.
        // The signal goes out before close_dialog, so directly connected slots still find the
        // dialog open.
        emit payment_completed(reply.object.value(QStringLiteral("amount")));
        close_dialog();
        return;
    }
    if (status == QLatin1String("failed")) {
        // Expired: the player is told, and the dialog goes on verifying in
        // case a late payment is credited after all.
        show_status(_text(QStringLiteral("expired")), GlobalTheme::COLOR_STATUS_RED);
    } else {
        // Reached for each status other than "completed" and "failed". It also takes the line from
        // the red expired text back to blue if a later answer no longer says "failed".
        show_status(_text(QStringLiteral("not_yet")), GlobalTheme::COLOR_STATUS_LIGHT_BLUE);
    }
}
