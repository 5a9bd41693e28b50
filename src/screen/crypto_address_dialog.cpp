/*
 * Shows the player a deposit address taken from a service reply and watches for money arriving
 * there. The constructor fills the dialog from the reply, notes the opening time and finally adds
 * the status line and check button, which also starts the timer in the base class. Timer and
 * button both lead to a post to the check path, whose answer comes back to on_answer. There
 * crypto_rules picks the deposit that counts, judged against the opening time, and its status sets
 * the text and colour of the status line.
 */
#include "screen/crypto_address_dialog.h"

#include "core/app_context.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/service_request.h"
#include "wallet/crypto_rules.h"
#include "widgets/global_theme.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QJsonArray>
#include <QVBoxLayout>

namespace {

// A check that has had no answer in the half minute to the next one is
// given up.
constexpr int CHECK_INTERVAL_MS = 30'000;
constexpr double CHECK_TIMEOUT_SECONDS = 30.0;

// The marks around the dialog's words read the same in every language; the
// words themselves come from the shared table.
constexpr LocalText TEXTS[] = {
    {u"title", u"🪙 {currency} · {network}", u"", u"", u""},
    {u"copy", u"📋 {copy}", u"", u"", u""},
    {u"copied", u"✓", u"", u"", u""},
    {u"waiting", u"⏳ {waiting}", u"", u"", u""},
    {u"check", u"🔄 {check}", u"", u"", u""},
};

// The fallback stands in only for a missing or null value. An empty string in the reply is a value
// and is returned as it is.
QString text_or(const QJsonObject &object, const char *key, const QString &fallback) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? fallback : json_util::text(value);
}

}  // namespace

// The title and currency_ use the same fallback, so the heading and the later status lines name
// the same currency. A reply without a network leaves that part of the title empty.
CryptoAddressDialog::CryptoAddressDialog(AppContext &context, const QJsonObject &reply, QWidget *host)
    : CryptoWaitDialog(context, QStringLiteral("crypto_address_dialog"),
                       context.translations.t(TEXTS, QStringLiteral("title"),
                                              {{QStringLiteral("currency"), text_or(reply, "currency", QStringLiteral("USDT"))},
                                               {QStringLiteral("network"), text_or(reply, "network", QString())}}),
                       CHECK_INTERVAL_MS, CHECK_TIMEOUT_SECONDS, host),
      currency_(text_or(reply, "currency", QStringLiteral("USDT"))) {
    QVBoxLayout *column = content();
    column->addWidget(crypto_dialog::caption(
        QStringLiteral("address_caption"),
        _text(QStringLiteral("crypto_your_address"), QStringLiteral("Your personal deposit address:")), this));
    QLineEdit *address = crypto_dialog::read_only_field(QStringLiteral("address_field"),
                                                        text_or(reply, "address", QString()), this);
    column->addWidget(address);
    column->addWidget(crypto_dialog::copy_button(
        QStringLiteral("copy_button"),
        _marked(QStringLiteral("copy"), _text(QStringLiteral("crypto_copy"), QStringLiteral("Copy address"))),
        context_.translations.t(TEXTS, QStringLiteral("copied")), address, this));
    const QString rule = _text(QStringLiteral("crypto_rule"),
                               QStringLiteral("Send only {c} on {n}. Any amount is credited automatically: 1 {c} = "
                                              "{r} coins. Minimum {m} {c}."));
    column->addWidget(crypto_dialog::note(QStringLiteral("rule_label"), crypto_rules::fill_rule(rule, reply), this));
    // Whole seconds since the epoch, set before the timer starts below, so an answer is not judged
    // against the initial 0.
    opened_at_ = QDateTime::currentSecsSinceEpoch();
    add_status_and_ask_button(
        _marked(QStringLiteral("waiting"),
                _text(QStringLiteral("crypto_waiting"),
                      QStringLiteral("Waiting for your transfer (credited 1–3 min after confirmation)…"))),
        QStringLiteral("check_button"),
        _marked(QStringLiteral("check"), _text(QStringLiteral("crypto_check"), QStringLiteral("I've sent it — check"))));
}

// The key serves twice, as the row in TEXTS and as the name of the placeholder inside it: "copy"
// with the words "Copy address" gives "📋 Copy address". A new row must therefore name its
// placeholder after its key.
QString CryptoAddressDialog::_marked(const QString &key, const QString &words) const {
    return context_.translations.t(TEXTS, key, {{key, words}});
}

QString CryptoAddressDialog::_text(const QString &key, const QString &english) const {
    return context_.translations.t(key, english);
}

// ask_body is not overridden here, so the post carries an empty object.
QString CryptoAddressDialog::ask_path() const { return QStringLiteral("/deposits/crypto/check"); }

void CryptoAddressDialog::on_answer(const ServiceReply &reply) {
    if (!reply.is_object())
        return;  // judged by its content alone; the next tick tries again
    // A reply without a "deposits" array yields an empty one, and when no deposit is chosen the
    // status line keeps what it last said.
    const std::optional<QJsonObject> deposit =
        crypto_rules::deciding_deposit(reply.object.value(QStringLiteral("deposits")).toArray(), opened_at_);
    if (!deposit)
        return;
    // Only the exact word "completed" turns the line green and raises the signal; other statuses
    // show in amber.
    const bool completed = deposit->value(QStringLiteral("status")).toString() == QLatin1String("completed");
    show_status(crypto_rules::arrival_status(
                    *deposit, currency_,
                    _text(QStringLiteral("crypto_below_min"), QStringLiteral("below the minimum, support will review it")),
                    context_.translations),
                completed ? GlobalTheme::COLOR_STATUS_GREEN : GlobalTheme::COLOR_STATUS_AMBER);
    // The dialog stays open and goes on asking, so the signal can come again while the same
    // completed deposit is still the one chosen. Its receiver has to accept repeats.
    if (completed)
        emit arrival_completed();
}
