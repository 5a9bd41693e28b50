/*
 * Tells the player what to send to a shared wallet and collects the transaction hash that proves
 * it. The constructor lays out the amount line, the wallet address with its copy button, any
 * instructions and the hash field, all from the given deposit method. The submit button and the
 * Return key both end in confirm, which either refuses the hash and keeps the dialog open, or
 * emits it and closes. No request is made here.
 */
#include "screen/crypto_hash_dialog.h"

#include "core/app_context.h"
#include "core/global_translations.h"
#include "core/local_text.h"
#include "screen/crypto_dialog.h"
#include "wallet/crypto_rules.h"
#include "widgets/screen_kit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog's own words read the same in every language; the deposit
// button's word comes from the shared table.
constexpr LocalText TEXTS[] = {
    {u"title", u"🪙 {name}", u"", u"", u""},
    {u"copy", u"📋 Copy address", u"", u"", u""},
    {u"copied", u"✓ Copied", u"", u"", u""},
    {u"hash_hint", u"Transaction hash (TxID)", u"", u"", u""},
    {u"hash_too_short", u"Paste the full transaction hash", u"", u"", u""},
    {u"submit", u"✅ {deposit}", u"", u"", u""},
};

// A display name that is missing, empty or not a string falls back to the currency: "Bitcoin"
// gives "🪙 Bitcoin", while an empty name with currency "BTC" gives "🪙 BTC".
QString dialog_title(const DepositMethod &method, const GlobalTranslations &texts) {
    const QString shown = method.record.value(QStringLiteral("display_name")).toString();
    return texts.t(TEXTS, QStringLiteral("title"), {{QStringLiteral("name"), shown.isEmpty() ? method.currency : shown}});
}

}  // namespace

// The base class is built before texts_, so the title has to take the translations from the
// context. texts_ is a reference, and the translations must outlive the dialog.
CryptoHashDialog::CryptoHashDialog(AppContext &context, const DepositMethod &method, double coins, QWidget *host)
    : OverlayDialog(QStringLiteral("crypto_hash_dialog"), dialog_title(method, context.translations), host),
      texts_(context.translations) {
    QVBoxLayout *column = content();
    column->addWidget(crypto_dialog::caption(QStringLiteral("send_label"), crypto_rules::send_line(method, coins, texts_),
                                             this));
    QLineEdit *wallet = crypto_dialog::read_only_field(QStringLiteral("wallet_field"), method.wallet_address, this);
    column->addWidget(wallet);
    column->addWidget(crypto_dialog::copy_button(QStringLiteral("copy_button"), texts_.t(TEXTS, QStringLiteral("copy")),
                                                 texts_.t(TEXTS, QStringLiteral("copied")), wallet, this));
    // Without instructions the note is left out altogether, so no empty label takes up room.
    if (!method.instructions.isEmpty())
        column->addWidget(crypto_dialog::note(QStringLiteral("instructions_label"), method.instructions, this));
    hash_field_ = screen_kit::themed_field(QStringLiteral("hash_field"), this);
    hash_field_->setPlaceholderText(texts_.t(TEXTS, QStringLiteral("hash_hint")));
    screen_kit::set_min_height(hash_field_, 48, true);
    screen_kit::set_font(hash_field_, 16);
    column->addWidget(hash_field_);
    QPushButton *submit = screen_kit::action_button(
        QStringLiteral("submit_button"),
        texts_.t(TEXTS, QStringLiteral("submit"),
                 {{QStringLiteral("deposit"), texts_.t(QStringLiteral("deposit_button"), QStringLiteral("Deposit"))}}),
        this, 20, 56);
    connect(submit, &QPushButton::clicked, this, &CryptoHashDialog::confirm);
    connect(hash_field_, &QLineEdit::returnPressed, this, &CryptoHashDialog::confirm);
    column->addWidget(submit);
}

void CryptoHashDialog::confirm() {
    // What is sent on is the value accepted_hash returns, not the raw text of the field.
    const std::optional<QString> hash = crypto_rules::accepted_hash(hash_field_->text());
    if (!hash) {
        // A placeholder shows only while the field is empty, so the refused text has to go for the
        // message to be seen.
        hash_field_->clear();
        hash_field_->setPlaceholderText(texts_.t(TEXTS, QStringLiteral("hash_too_short")));
        return;
    }
    // Emitted before closing, so directly connected slots run while the dialog is still open.
    emit hash_submitted(*hash);
    close_dialog();
}
