/*
 * Turns one JSON withdrawal record into ready display text, a colour and a cancel flag, in a
 * single pass that keeps no state. The status word alone decides the status text, the ink and
 * whether cancelling is offered, so the three stay in step.
 */
#include "wallet/withdrawal_item.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/game_format.h"

using wallet_ink::Ink;

WithdrawalItem WithdrawalItem::from_record(const QJsonObject &record, const GlobalTranslations &texts) {
    WithdrawalItem item;
    item.id = json_util::integer(record.value(QStringLiteral("id")));
    item.method_line =
        QStringLiteral("📱 ") + json_util::text(record.value(QStringLiteral("method_name"))).toUpper();
    item.amount_text = game_format::decimal_number(json_util::real(record.value(QStringLiteral("amount")))) +
                       QLatin1Char(' ') + texts.t(QStringLiteral("coins"), QStringLiteral("coins"));
    item.phone_line = QStringLiteral("📞 ") + json_util::text(record.value(QStringLiteral("phone_number")));
    // Ten characters cover the date part of a timestamp written year-month-day. left() returns a
    // shorter text whole, so an empty one leaves just the icon.
    item.date_line =
        QStringLiteral("🗓 ") + json_util::text(record.value(QStringLiteral("created_at"))).left(10);

    // The comparison is exact and case-sensitive: "Pending" matches no branch, and the item then
    // keeps its defaults of empty text, Ink::None and no cancelling.
    const QString status = json_util::text(record.value(QStringLiteral("status")));
    if (status == QLatin1String("pending")) {
        item.status_text = QStringLiteral("⌛ ") + texts.t(QStringLiteral("pending"), QStringLiteral("Pending"));
        item.status_ink = Ink::Yellow;
        item.can_cancel = true;
    } else if (status == QLatin1String("completed")) {
        item.status_text =
            QStringLiteral("✅ ") + texts.t(QStringLiteral("completed"), QStringLiteral("Completed"));
        item.status_ink = Ink::Green;
    } else if (status == QLatin1String("cancelled")) {
        item.status_text =
            QStringLiteral("❌ ") + texts.t(QStringLiteral("cancelled"), QStringLiteral("Cancelled"));
        item.status_ink = Ink::Red;
    }
    return item;
}
