/*
 * Supplies the labels, read-only fields and copy buttons of the crypto dialogs, and the asking
 * loop shared by those that wait for a payment. A derived dialog fills its content first and then
 * calls add_status_and_ask_button, which creates the status line and starts the timer. From then
 * on timer and button both call ask, which posts to the derived path and passes the reply to
 * on_answer.
 */
#include "screen/crypto_dialog.h"

#include "core/app_context.h"
#include "core/service_request.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace crypto_dialog {

QLabel *caption(const QString &name, const QString &text, QWidget *parent) {
    return screen_kit::text_label(name, {18, true, GlobalTheme::COLOR_TEXT_WHITE, {}, true}, parent, text);
}

QLabel *note(const QString &name, const QString &text, QWidget *parent) {
    return screen_kit::text_label(name, {15, false, GlobalTheme::COLOR_MUTED, {}, true}, parent, text);
}

QLineEdit *read_only_field(const QString &name, const QString &text, QWidget *parent, int min_height) {
    QLineEdit *field = screen_kit::themed_field(name, parent);
    field->setReadOnly(true);
    field->setText(text);
    // setText leaves the cursor at the end, which would scroll a long address to its tail.
    field->setCursorPosition(0);
    screen_kit::set_min_height(field, min_height, true);
    return field;
}

QPushButton *copy_button(const QString &name, const QString &caption, const QString &done, QLineEdit *source,
                         QWidget *parent) {
    QPushButton *button = screen_kit::action_button(name, caption, parent, 19, 52);
    // The text is read at the click, not when the button is made, so `source` must live as long as
    // the button does.
    QObject::connect(button, &QPushButton::clicked, button, [button, source, done] {
        QGuiApplication::clipboard()->setText(source->text());
        button->setText(done);
    });
    return button;
}

}  // namespace crypto_dialog

CryptoWaitDialog::CryptoWaitDialog(AppContext &context, const QString &name, const QString &title, int interval_ms,
                                   double timeout_seconds, QWidget *host)
    : OverlayDialog(name, title, host), context_(context) {
    requests_ = new ServiceRequest(context_.config, &context_.session, this);
    requests_->set_timeout(timeout_seconds);
    // Only the interval is set here; the timer must not run before the status line exists.
    ask_timer_.setInterval(interval_ms);
    connect(&ask_timer_, &QTimer::timeout, this, &CryptoWaitDialog::ask);
}

void CryptoWaitDialog::add_status_and_ask_button(const QString &waiting, const QString &button_name,
                                                 const QString &button_caption) {
    status_ = screen_kit::text_label(QStringLiteral("status_label"),
                                     {17, true, GlobalTheme::COLOR_STATUS_LIGHT_BLUE, {}, true}, this, waiting);
    content()->addWidget(status_);
    QPushButton *button = screen_kit::action_button(button_name, button_caption, this, 19, 56);
    connect(button, &QPushButton::clicked, this, &CryptoWaitDialog::ask);
    content()->addWidget(button);
    // Started last because show_status uses status_ without a check. The first timed question
    // comes one full interval later.
    ask_timer_.start();
}

void CryptoWaitDialog::ask() {
    requests_->post(ask_path(), ask_body(), [this](const ServiceReply &reply) { on_answer(reply); });
}

void CryptoWaitDialog::show_status(const QString &text, const QColor &colour) {
    status_->setText(text);
    screen_kit::set_text_colour(status_, colour);
    // The new text may need a different amount of room than the old one.
    refit();
}

// Stopping the timer alone would still let calls already sent reach on_answer.
void CryptoWaitDialog::stop_asking() {
    ask_timer_.stop();
    requests_->cancel();
}
