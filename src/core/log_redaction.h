#pragma once

#include <QByteArray>
#include <QString>

// Text of a service reply as it may go into the console: the session token
// and every e-mail address and phone number the reply names (members
// "email" and "phone" at any depth) are replaced by placeholders.
QString redact_for_log(const QByteArray &body, const QString &token);
