#pragma once

#include "core/service_request.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

// What GET "/users/profile" completed with, read once for the screens that
// ask for it: the account's fields and the two balances they carry, beside
// the reply itself for a screen that shows its status.
struct UserProfile {
    // Each balance only when the fields really carry it: a number, or text
    // holding one. Anything else (absent, null, "", "lots", true) is no
    // balance, so a record is never set to 0 by a field the service did
    // not fill.
    struct Balances {
        std::optional<double> played;
        std::optional<double> real;

        static Balances in(const QJsonObject &fields);
    };

    ServiceReply reply;
    // Status 200 and a JSON object.
    bool ok = false;
    // The account's fields: the member "user" when the reply has that key,
    // otherwise the reply itself. Empty unless ok.
    QJsonObject fields;
    // Read from `fields`.
    Balances balances;

    static UserProfile from_reply(const ServiceReply &reply);

    using Done = std::function<void(const UserProfile &profile)>;
    // Sends the call on the caller's request object, with its policy and
    // lifetime; answers as ServiceRequest::get does, and `done` runs when
    // the request's handler would.
    static bool fetch(ServiceRequest &request, Done done);
};
