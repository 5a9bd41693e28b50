#pragma once

#include "wallet/crypto_rules.h"
#include "widgets/overlay_dialog.h"

#include <QJsonValue>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class ServiceRequest;
struct AppContext;
struct ServiceReply;

// A payment intent, from its reply: the exact amount to send and where,
// in French in every language, verified every VERIFY_INTERVAL_MS and on the
// confirm button. "completed" ends it; "failed" (expired) keeps it open and
// verifying. The timer and the verifications are the dialog's: closing it
// ends both, and an answer that comes later changes nothing.
class CryptoPaymentDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int VERIFY_INTERVAL_MS = 20'000;
    static constexpr double VERIFY_TIMEOUT_SECONDS = 20.0;

    CryptoPaymentDialog(AppContext &context, const QJsonObject &intent_reply, QWidget *host);

    void verify();
    QTimer &verify_timer() { return verify_timer_; }
    QLabel *status_label() const { return status_; }
    const crypto_rules::Intent &intent() const { return intent_; }

signals:
    // The service reports the payment completed, with the coins credited;
    // the dialog closes right after.
    void payment_completed(const QJsonValue &amount);

private:
    void _on_crypto_verify_done(const ServiceReply &reply);

    AppContext &context_;
    crypto_rules::Intent intent_;
    QLabel *status_ = nullptr;
    ServiceRequest *verifications_ = nullptr;
    QTimer verify_timer_;
};
