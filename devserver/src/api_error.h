#pragma once

#include <QJsonObject>
#include <QString>
#include <stdexcept>

namespace devserver {

// A request the service will not act on (malformed, unauthorised, unknown
// id). Handlers throw it; the router turns it into the reply
// {"success": false, "message": ...} with its status, and the request's
// database transaction is rolled back, so nothing it began is kept.
struct ApiError {
    int status;
    QString message;
};

// A failure of the service itself (the database refused a statement).
// Never caused by the content of a request.
class ServiceFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace devserver
