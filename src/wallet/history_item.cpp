/*
 * Turns one transaction record into the texts, icon and colour names of a history item. The type
 * is looked at first, since it sets the tone and may flip the amount's sign; the signed amount
 * then decides the text and its ink. Date and status are worked out independently of both, and
 * whatever the record does not settle keeps the defaults declared in the struct.
 */
#include "wallet/history_item.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/game_format.h"

using wallet_ink::Ink;
using wallet_ink::Tone;

HistoryItem HistoryItem::from_record(const QJsonObject &record, const GlobalTranslations &texts) {
    HistoryItem item;
    const QString type = json_util::text(record.value(QStringLiteral("type")));
    double amount = json_util::real(record.value(QStringLiteral("amount")));
    if (type == QLatin1String("game")) {
        // A game that brought exactly 0 takes the loss tone, matching the red ink it gets below.
        item.tone = amount > 0 ? Tone::GameGain : Tone::GameLoss;
        item.icon = QStringLiteral("▶");
    } else if (type == QLatin1String("deposit")) {
        item.tone = Tone::Deposit;
        item.icon = QStringLiteral("↑");
    } else if (type == QLatin1String("withdraw")) {
        item.tone = Tone::Withdraw;
        item.icon = QStringLiteral("↓");
        // Must happen before the amount is worded: a withdrawal of 20 becomes -20 and so takes the
        // red branch without a plus sign.
        amount = -amount;
    }
    item.description = json_util::text(record.value(QStringLiteral("description")));

    const QString coins = QLatin1Char(' ') + texts.t(QStringLiteral("coins"), QStringLiteral("coins"));
    // Only gains get an explicit plus and green ink; 0 is shown unsigned in red.
    if (amount > 0) {
        item.amount_text = QLatin1Char('+') + game_format::decimal_number(amount) + coins;
        item.amount_ink = Ink::Green;
    } else {
        item.amount_text = game_format::decimal_number(amount) + coins;
        item.amount_ink = Ink::Red;
    }

    const QString created = json_util::text(record.value(QStringLiteral("created_at")));
    const qsizetype t = created.indexOf(QLatin1Char('T'));
    // Without a "T" the whole text is kept, so a plain date is shown as it came.
    item.date = t < 0 ? created : created.left(t);

    struct Status {
        const char *word;
        const char *mark;
        const char *key;
        const char *english;
        Ink ink;
    };
    static const Status STATUSES[] = {
        {"completed", "✅ ", "completed", "Completed", Ink::Green},
        {"pending", "⌛ ", "pending", "Pending", Ink::Amber},
        {"cancelled", "❌ ", "cancelled", "Cancelled", Ink::Red},
        {"failed", "❌ ", "failed", "Failed", Ink::Red},
    };
    const QString status = json_util::text(record.value(QStringLiteral("status")));
    // The comparison is exact and case-sensitive. With no match the status text stays empty and
    // its ink stays None.
    for (const Status &known : STATUSES) {
        if (status == QLatin1String(known.word)) {
            // The marks lie outside Latin-1 and have to be decoded as UTF-8; the keys and English
            // words are plain ASCII, so QLatin1String is enough for them.
            item.status_text = QString::fromUtf8(known.mark) +
                               texts.t(QLatin1String(known.key), QLatin1String(known.english));
            item.status_ink = known.ink;
        }
    }
    return item;
}
