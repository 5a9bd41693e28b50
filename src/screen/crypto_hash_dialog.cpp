#include "screen/crypto_hash_dialog.h"

#include "core/app_context.h"
#include "core/global_translations.h"
#include "wallet/crypto_rules.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QClipboard>
#include <QGuiApplication>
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
    column->addWidget(screen_kit::text_label(QStringLiteral("send_label"),
                                             {18, true, GlobalTheme::COLOR_TEXT_WHITE, {}, true}, this,
                                             crypto_rules::send_line(method, coins)));
    QLineEdit *wallet = screen_kit::themed_field(QStringLiteral("wallet_field"), this);
    wallet->setReadOnly(true);
    wallet->setText(method.wallet_address);
    wallet->setCursorPosition(0);
    screen_kit::set_min_height(wallet, 48, true);
    column->addWidget(wallet);
    QPushButton *copy = screen_kit::action_button(QStringLiteral("copy_button"), QStringLiteral("📋 Copy address"), this,
                                                  19, 52);
    connect(copy, &QPushButton::clicked, this, [copy, wallet] {
        QGuiApplication::clipboard()->setText(wallet->text());
        copy->setText(QStringLiteral("✓ Copied"));
    });
    column->addWidget(copy);
    if (!method.instructions.isEmpty())
        column->addWidget(screen_kit::text_label(QStringLiteral("instructions_label"),
                                                 {15, false, GlobalTheme::COLOR_MUTED, {}, true}, this,
                                                 method.instructions));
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
