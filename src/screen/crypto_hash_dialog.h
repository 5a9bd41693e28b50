#pragma once

#include "wallet/deposit_method.h"
#include "widgets/overlay_dialog.h"

class GlobalTranslations;
class QLineEdit;
struct AppContext;

// A crypto method paid into its shared wallet: what to send and where, and
// the field for the transaction hash. A hash shorter than
// crypto_rules::HASH_MIN_LENGTH is refused in place; a long enough one
// closes the dialog and is handed to the screen, which submits it.
// Closing it any other way sends nothing.
class CryptoHashDialog : public OverlayDialog {
    Q_OBJECT
public:
    CryptoHashDialog(AppContext &context, const DepositMethod &method, double coins, QWidget *host);

    QLineEdit *hash_field() const { return hash_field_; }
    void confirm();

signals:
    void hash_submitted(const QString &hash);

private:
    const GlobalTranslations &texts_;
    QLineEdit *hash_field_ = nullptr;
};
