/*
 * Reads a profile reply into the account's fields and its two optional balances, and wraps the
 * caller's completion so that it receives that result. A reply that is not ok keeps only the reply
 * itself.
 */
#include "models/user_profile.h"

#include "core/json_util.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

std::optional<double> carried(const QJsonObject &fields, const QString &key) {
    const QJsonValue value = fields.value(key);
    if (!value.isDouble() && !value.isString()) {
        return std::nullopt;
    }
    // NaN as the fallback keeps a failed reading apart from a true zero: "0" gives 0, while "lots"
    // gives NaN and ends as no balance.
    const double amount = json_util::real(value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(amount)) {
        return std::nullopt;
    }
    return amount;
}

}  // namespace

UserProfile::Balances UserProfile::Balances::in(const QJsonObject &fields) {
    return {carried(fields, QStringLiteral("played_balance")), carried(fields, QStringLiteral("real_balance"))};
}

UserProfile UserProfile::from_reply(const ServiceReply &reply) {
    UserProfile profile;
    profile.reply = reply;
    profile.ok = reply.ok() && reply.is_object();
    if (!profile.ok) {
        return profile;
    }
    const QString user = QStringLiteral("user");
    // A "user" key holding something other than an object gives empty fields, not the whole reply;
    // ok stays true and both balances are absent.
    profile.fields = reply.object.contains(user) ? reply.object.value(user).toObject() : reply.object;
    profile.balances = Balances::in(profile.fields);
    return profile;
}

bool UserProfile::fetch(ServiceRequest &request, Done done) {
    return request.get(QStringLiteral("/users/profile"),
                       [done = std::move(done)](const ServiceReply &reply) { done(from_reply(reply)); });
}
