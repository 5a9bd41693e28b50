#include "screen/crypto_hash_dialog.h"

#include "core/app_context.h"
#include "core/global_translations.h"
#include "screen/crypto_dialog.h"
#include "wallet/crypto_rules.h"
#include "widgets/screen_kit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString dialog_title(const DepositMethod &method) {
    const QString shown = method.record.value(QStringLiteral("display_name")).toString();
    return QStringLiteral("🪙 ") + (shown.isEmpty() ? method.currency : shown);
}

}  // namespace

CryptoHashDialog::CryptoHashDialog(AppContext &context, const DepositMethod &method, double coins, QWidget *host)
    : OverlayDialog(QStringLiteral("crypto_hash_dialog"), dialog_title(method), host) {
    QVBoxLayout *column = content();
    column->addWidget(crypto_dialog::caption(QStringLiteral("send_label"), crypto_rules::send_line(method, coins), this));
    QLineEdit *wallet = crypto_dialog::read_only_field(QStringLiteral("wallet_field"), method.wallet_address, this);
    column->addWidget(wallet);
    column->addWidget(crypto_dialog::copy_button(QStringLiteral("copy_button"), QStringLiteral("📋 Copy address"),
                                                 QStringLiteral("✓ Copied"), wallet, this));
    if (!method.instructions.isEmpty())
        column->addWidget(crypto_dialog::note(QStringLiteral("instructions_label"), method.instructions, this));
    hash_field_ = screen_kit::themed_field(QStringLiteral("hash_field"), this);
    hash_field_->setPlaceholderText(QStringLiteral("Transaction hash (TxID)"));
    screen_kit::set_min_height(hash_field_, 48, true);
    screen_kit::set_font(hash_field_, 16);
    column->addWidget(hash_field_);
    QPushButton *submit = screen_kit::action_button(
        QStringLiteral("submit_button"),
        QStringLiteral("✅ ") + context.translations.t(QStringLiteral("deposit_button"), QStringLiteral("Deposit")), this,
        20, 56);
    connect(submit, &QPushButton::clicked, this, &CryptoHashDialog::confirm);
    connect(hash_field_, &QLineEdit::returnPressed, this, &CryptoHashDialog::confirm);
    column->addWidget(submit);
}

void CryptoHashDialog::confirm() {
    const std::optional<QString> hash = crypto_rules::accepted_hash(hash_field_->text());
    if (!hash) {
        hash_field_->clear();
        hash_field_->setPlaceholderText(QStringLiteral("Paste the full transaction hash"));
        return;
    }
    emit hash_submitted(*hash);
    close_dialog();
}
