/*
 * Reads one service record into a DepositMethod and derives from its fields how the method is
 * paid. Everything is settled in from_json, so flow needs no further look at the record, which is
 * kept whole beside the fields.
 */
#include "wallet/deposit_method.h"

#include "core/json_util.h"

namespace {

QString text_or(const QJsonObject &record, const char *key, const QString &fallback) {
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? fallback : json_util::text(value);
}

}  // namespace

DepositMethod DepositMethod::from_json(const QJsonObject &record) {
    DepositMethod method;
    method.record = record;
    method.name = text_or(record, "name", QString());
    // Falls back to the name, which must already have been read. A display name sent as "" stays
    // empty here and is covered by label().
    method.display_name = text_or(record, "display_name", method.name);
    method.method_type = text_or(record, "method_type", QString());
    method.minimum_deposit = record.value(QLatin1String("minimum_deposit"));
    method.maximum_deposit = record.value(QLatin1String("maximum_deposit"));
    // The limits stay JSON values in whatever form they came; only a missing or null one becomes
    // 0.
    if (method.minimum_deposit.isUndefined() || method.minimum_deposit.isNull())
        method.minimum_deposit = 0;
    if (method.maximum_deposit.isUndefined() || method.maximum_deposit.isNull())
        method.maximum_deposit = 0;
    // toBool accepts only a JSON boolean: 1 or "true" would read as false.
    method.personal_address = record.value(QLatin1String("personal_address")).toBool(false);
    method.auto_confirm = record.value(QLatin1String("auto_confirm")).toBool(false);
    const QJsonValue rate = record.value(QLatin1String("exchange_rate"));
    // Numbers and strings are converted, other types give 0. A rate of 0 makes crypto_amount
    // return 0, so send_line leaves the amount out.
    method.exchange_rate = rate.isDouble() || rate.isString() ? json_util::real(rate, 0.0) : 0.0;
    method.currency = text_or(record, "currency", QStringLiteral("USDT"));
    method.network = text_or(record, "network", QString());
    method.wallet_address = text_or(record, "wallet_address", QString());
    method.instructions = text_or(record, "instructions", QString());
    return method;
}

// The order matters: a personal address wins whatever the type or auto_confirm say, and
// auto_confirm counts only for crypto methods.
DepositMethod::Flow DepositMethod::flow() const {
    if (personal_address)
        return Flow::PersonalAddress;
    if (!is_crypto())
        return Flow::External;
    return auto_confirm ? Flow::PaymentIntent : Flow::TransactionHash;
}
