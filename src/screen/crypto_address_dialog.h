#pragma once

#include "widgets/overlay_dialog.h"

#include <QJsonObject>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class ServiceRequest;
struct AppContext;
struct ServiceReply;

// The player's own deposit address, from an address reply: copy it, read
// the rule, and wait for the arrival, checked every CHECK_INTERVAL_MS and on
// the confirm button. A deposit seen from LOOK_BACK before the dialog
// opened decides the status line. The timer and the checks are the
// dialog's: closing it ends both, and a check answered later changes
// nothing.
class CryptoAddressDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int CHECK_INTERVAL_MS = 30'000;
    static constexpr double CHECK_TIMEOUT_SECONDS = 30.0;

    CryptoAddressDialog(AppContext &context, const QJsonObject &address_reply, QWidget *host);

    void check();
    QTimer &check_timer() { return check_timer_; }
    qint64 opened_at() const { return opened_at_; }
    QLabel *status_label() const { return status_; }

signals:
    // A completed deposit was seen: the screen reloads its history.
    void arrival_completed();

private:
    void _on_check(const ServiceReply &reply);
    QString _text(const QString &key, const QString &english) const;

    AppContext &context_;
    QString currency_;
    QLineEdit *address_field_ = nullptr;
    QPushButton *copy_button_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *check_button_ = nullptr;
    ServiceRequest *checks_ = nullptr;
    QTimer check_timer_;
    qint64 opened_at_ = 0;
};
