#pragma once

#include <QString>

// A screen that shows notices in a panel of its own rather than under the
// app's floating notification: the notification poller hands them to it.
class NotificationTarget {
public:
    virtual ~NotificationTarget() = default;
    virtual void show_notification(const QString &message, double duration_seconds) = 0;
};
