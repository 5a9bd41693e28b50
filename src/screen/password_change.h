#pragma once

#include <QByteArray>
#include <QString>

class GlobalTranslations;

// The profile screen's password change, widget-free: the checks before
// anything is sent and the toast a reply ends in.
namespace password_change {

// The toast of the first check that fails, or "" when the change may be
// sent. Every field is taken trimmed.
QString first_problem(const QString &current, const QString &fresh, const QString &confirm,
                      const GlobalTranslations &texts);

struct Outcome {
    bool changed = false;
    QString toast;
};
// `result` is the transport result (HttpRequest::Result).
Outcome read_reply(int result, int status, const QByteArray &body, const GlobalTranslations &texts);

}  // namespace password_change
