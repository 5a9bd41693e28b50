#pragma once

#include "screen/crypto_dialog.h"
#include "wallet/crypto_rules.h"

#include <QHash>
#include <QJsonValue>

// A payment intent, from its reply: the exact amount to send and where,
// in French in every language, verified every 20 seconds and on the
// confirm button. "completed" ends it; "failed" (expired) keeps it open and
// verifying.
class CryptoPaymentDialog : public CryptoWaitDialog {
    Q_OBJECT
public:
    CryptoPaymentDialog(AppContext &context, const QJsonObject &intent_reply, QWidget *host);

    void verify() { ask(); }
    QTimer &verify_timer() { return ask_timer(); }
    const crypto_rules::Intent &intent() const { return intent_; }

signals:
    // The service reports the payment completed, with the coins credited;
    // the dialog closes right after.
    void payment_completed(const QJsonValue &amount);

private:
    QString ask_path() const override;
    QJsonObject ask_body() const override;
    void on_answer(const ServiceReply &reply) override;
    QString _text(const QString &key, const QHash<QString, QString> &values = {}) const;

    crypto_rules::Intent intent_;
};
