#pragma once

#include "widgets/overlay_dialog.h"

#include <QJsonObject>
#include <QTimer>

class QColor;
class QLabel;
class QLineEdit;
class QPushButton;
class ServiceRequest;
struct AppContext;
struct ServiceReply;

// The parts the crypto dialogs are built from, so the address, the amount
// and the notes read the same in each.
namespace crypto_dialog {

// A bold white caption over the part it names.
QLabel *caption(const QString &name, const QString &text, QWidget *parent);
// A note in the muted grey: the rule, the hint, the instructions.
QLabel *note(const QString &name, const QString &text, QWidget *parent);
// An address or an amount to copy, shown from its start and not editable.
QLineEdit *read_only_field(const QString &name, const QString &text, QWidget *parent, int min_height = 48);
// A button that copies `source` to the clipboard and then says `done`.
QPushButton *copy_button(const QString &name, const QString &caption, const QString &done, QLineEdit *source,
                         QWidget *parent);

}  // namespace crypto_dialog

// A crypto dialog that waits for the service to see a payment: it asks
// every `interval_ms` and whenever its ask button is pressed, each call on
// its own (a press while one is on its way sends another), and tells the
// answers in its status line. The timer and the calls are the dialog's:
// closing it ends both, and an answer that comes later changes nothing.
class CryptoWaitDialog : public OverlayDialog {
    Q_OBJECT
public:
    // Asks the service now.
    void ask();
    QLabel *status_label() const { return status_; }

protected:
    CryptoWaitDialog(AppContext &context, const QString &name, const QString &title, int interval_ms,
                     double timeout_seconds, QWidget *host);

    // The status line, saying it waits, and the button that asks at once,
    // at the foot of the content; from here on the timer asks as well.
    void add_status_and_ask_button(const QString &waiting, const QString &button_name, const QString &button_caption);
    void show_status(const QString &text, const QColor &colour);
    // No more asking: the timer stops and the calls on their way are dropped.
    void stop_asking();
    QTimer &ask_timer() { return ask_timer_; }

    // Where each call goes and what it carries, and what its answer does.
    virtual QString ask_path() const = 0;
    virtual QJsonObject ask_body() const { return {}; }
    virtual void on_answer(const ServiceReply &reply) = 0;

    AppContext &context_;

private:
    ServiceRequest *requests_ = nullptr;
    QLabel *status_ = nullptr;
    QTimer ask_timer_;
};
