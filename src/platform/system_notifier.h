#pragma once

#include <QString>

class QObject;

// The phone's own notifications, as the poller uses them: made with no
// arguments, attached to its owner once at start (where it may set up its
// channel), then asked to post one notification per new notice.
class SystemNotifier {
public:
    virtual ~SystemNotifier() = default;
    virtual void attach(QObject &owner) = 0;
    virtual void show_notification(const QString &title, const QString &body) = 0;
};
