#pragma once

#include "screen/crypto_dialog.h"

// The player's own deposit address, from an address reply: copy it, read
// the rule, and wait for the arrival, checked every half minute and on the
// confirm button. A deposit seen from LOOK_BACK before the dialog opened
// decides the status line.
class CryptoAddressDialog : public CryptoWaitDialog {
    Q_OBJECT
public:
    CryptoAddressDialog(AppContext &context, const QJsonObject &address_reply, QWidget *host);

    void check() { ask(); }
    QTimer &check_timer() { return ask_timer(); }
    qint64 opened_at() const { return opened_at_; }

signals:
    // A completed deposit was seen: the screen reloads its history.
    void arrival_completed();

private:
    QString ask_path() const override;
    void on_answer(const ServiceReply &reply) override;
    QString _text(const QString &key, const QString &english) const;
    // `words` (a shared text) in the mark its own row `key` puts round it.
    QString _marked(const QString &key, const QString &words) const;

    QString currency_;
    qint64 opened_at_ = 0;
};
