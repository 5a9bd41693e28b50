#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

// The service's own payment page for external deposits: plain HTML that
// works without scripts, for development and demos. Every value it shows
// is escaped.
class PaymentPage {
public:
    enum class State { Open, Paid, Cancelled, Expired, Unknown };

    State state = State::Unknown;
    QString amount_text;   // e.g. "25.00"
    QString reference;
    QString method;
    QString page_path;     // "/pay/<token>", the forms post below it
    QString note;          // what just happened, if anything

    QByteArray render() const;
};

}  // namespace devserver
