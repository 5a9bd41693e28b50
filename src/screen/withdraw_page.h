#pragma once

#include "screen/screen_base.h"

#include <QJsonArray>
#include <QList>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ScrollingList;
class ServiceRequest;
struct ServiceReply;
struct WithdrawalItem;

// Cashing out from the withdrawable balance to a phone number: the payout
// methods the service offers, the amount and the number, and the player's
// last withdrawals, of which a pending one can be cancelled.
//
// The withdraw button and each cancel button send one request and stay off
// until its answer (or its failure to start): a double tap would otherwise
// ask for two payouts, or cancel twice.
class WithdrawPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::WITHDRAW;

    explicit WithdrawPage(AppContext &context, QWidget *parent = nullptr);

    // Screen state, as the service last described it.
    std::optional<qint64> selected_method;
    QString selected_method_name;
    QJsonArray available_methods;
    QJsonArray user_withdrawals;

    void load_methods();
    void load_user_withdrawals();
    void reload_user_data();

private:
    void _build();
    void _refill_balance();
    double _balance() const;
    void _rebuild_methods();
    void _choose(qint64 id, const QString &name);
    void _paint_choice();
    void _on_withdraw();
    void _on_withdraw_reply(const ServiceReply &reply);
    void _rebuild_list();
    QWidget *_make_item(const WithdrawalItem &item);
    void _cancel(qint64 id, QPushButton *button);
    void _show_message(const QString &text);

    QLabel *balance_label_ = nullptr;
    QWidget *methods_area_ = nullptr;
    QVBoxLayout *methods_column_ = nullptr;
    QList<QPushButton *> method_buttons_;
    QLineEdit *amount_field_ = nullptr;
    QLineEdit *phone_field_ = nullptr;
    QPushButton *withdraw_button_ = nullptr;
    // The list's header and items, under the form in the one scrolling
    // column.
    QList<QWidget *> list_widgets_;
    ScrollingList *scroll_ = nullptr;

    ServiceRequest *methods_request_ = nullptr;
    ServiceRequest *withdraw_request_ = nullptr;
    ServiceRequest *list_request_ = nullptr;
    ServiceRequest *profile_request_ = nullptr;
    ServiceRequest *cancel_request_ = nullptr;
};
