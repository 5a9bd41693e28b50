#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One entry of the service's "methods" list, with the defaults the deposit
// screen reads it by. Crypto methods carry their currency, network, rate
// and wallet too; the rest of the record is kept as it came.
class DepositMethod {
public:
    QString name;
    QString display_name;
    QString method_type;
    QJsonValue minimum_deposit;
    QJsonValue maximum_deposit;
    bool personal_address = false;
    bool auto_confirm = false;
    // Coins per unit of the currency; 0 when absent, null or not a number.
    double exchange_rate = 0.0;
    QString currency;
    QString network;
    QString wallet_address;
    QString instructions;
    QJsonObject record;

    static DepositMethod from_json(const QJsonObject &record);

    bool is_crypto() const { return method_type == QLatin1String("crypto"); }
    // "display_name", else "name".
    QString label() const { return display_name.isEmpty() ? name : display_name; }

    // The ways a chosen method is paid, decided by its record alone.
    enum class Flow { External, PersonalAddress, PaymentIntent, TransactionHash };
    Flow flow() const;
};
