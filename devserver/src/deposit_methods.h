#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace devserver {

// One way of paying money in, as the service offers it. Amounts are whole
// hundredths of a coin; crypto amounts are whole millionths of a unit.
struct DepositMethod {
    enum class Flow {
        External,  // a payment page, paid in the browser
        Address,   // the player's own deposit address; any amount from a minimum
        Intent,    // an exact amount to a shared wallet, its decimals identify it
        Hash,      // paid to a shared wallet, the player submits the hash
    };

    QString name;
    QString display_name;
    QString method_type;
    // ISO codes where the method is offered; empty: everywhere.
    QStringList countries;
    qint64 minimum_cents = 0;
    qint64 maximum_cents = 0;
    Flow flow = Flow::External;
    // Crypto methods only.
    QString currency;
    QString network;
    QString instructions;
    qint64 rate_cents = 0;       // hundredths of a coin credited per unit
    qint64 minimum_micros = 0;   // smallest arrival credited automatically
    int intent_minutes = 30;     // how long a payment intent waits

    bool is_crypto() const { return flow != Flow::External; }
    bool offered_in(const QString &country) const;
};

// The catalogue of deposit methods: the built-in set, or one read from a
// JSON file, so that a deployment decides what each country is offered.
class DepositMethods {
public:
    static DepositMethods defaults();
    // The file holds {"methods": [...]} with the members of the replies
    // plus "countries" and, for crypto methods, "flow" ("address",
    // "intent" or "hash"), "exchange_rate", "minimum_crypto" and
    // "expires_in_minutes". Answers nullopt and the reason when it is unfit.
    static std::optional<DepositMethods> from_json(const QByteArray &json, QString *error);

    QList<DepositMethod> offered_in(const QString &country) const;
    const DepositMethod *find(const QString &name) const;
    const QList<DepositMethod> &all() const { return methods_; }

    // The country an account is in, as an ISO code, from what registration
    // stored (a country name or code, and a dial prefix); "" when unknown.
    static QString country_of_account(const QString &country, const QString &dial_code);
    // A query or body country: "" (let the service decide), or two letters.
    static std::optional<QString> normalise_country(const QString &text);

private:
    QList<DepositMethod> methods_;
};

}  // namespace devserver
