#pragma once

#include "screen/screen_base.h"
#include "wallet/deposit_method.h"

#include <QJsonArray>
#include <QList>
#include <QPointer>

class ChoiceCard;
class FloatingSigns;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
class ScrollingList;
class ServiceRequest;
struct ServiceReply;

// Where the player adds coins: a transfer from the withdrawable balance,
// the external methods the service offers for the chosen country (paid on
// a page in the browser), and the crypto methods with their dialogs; below
// them the player's past deposits. The service decides every amount that
// is credited; the screen only asks and shows.
class DepositPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::DEPOSIT;
    static constexpr double ADDRESS_TIMEOUT_SECONDS = 15.0;
    static constexpr double INTENT_TIMEOUT_SECONDS = 10.0;
    static constexpr double SUBMIT_TIMEOUT_SECONDS = 10.0;

    explicit DepositPage(AppContext &context, QWidget *parent = nullptr);

    void load_deposit_methods();
    void load_deposit_history();
    void display_methods();

    // The crypto flows.
    void request_personal_address(const DepositMethod &method);
    void request_crypto_intent(const DepositMethod &method, double amount);
    void show_crypto_dialog(const DepositMethod &method, double amount);

    QString selected_method() const { return selected_method_; }
    QString selected_country() const { return selected_country_; }
    QString detected_country() const { return detected_country_; }
    const QList<DepositMethod> &deposit_methods() const { return deposit_methods_; }
    FloatingSigns *decoration() const { return decoration_; }

private:
    void _build();
    void _on_methods(const ServiceReply &reply);
    void _on_history(const ServiceReply &reply);
    void _on_deposit_pressed();
    void _choose(const QString &name);
    void _choose_country(int index);
    const DepositMethod *_method(const QString &name) const;
    void transfer_withdraw_to_played(double amount);
    void make_deposit_request(const DepositMethod &method, double amount);
    void submit_crypto_deposit(const DepositMethod &method, double amount, const QString &hash);
    void _set_processing(bool processing);
    void _clear_choice();
    void _set_methods_note(const QString &text, const QColor &colour);
    void _show_success(const QString &text);
    double _real_balance() const;
    QString _text(const QString &key) const;
    QString _t(const QString &key, const QString &english) const;

    QString selected_method_;
    QList<DepositMethod> deposit_methods_;
    QString selected_country_;
    QString detected_country_;

    FloatingSigns *decoration_ = nullptr;
    QLineEdit *amount_field_ = nullptr;
    QWidget *methods_area_ = nullptr;
    QVBoxLayout *methods_column_ = nullptr;
    QButtonGroup *choices_ = nullptr;
    QWidget *history_box_ = nullptr;
    QVBoxLayout *history_column_ = nullptr;
    ScrollingList *scroll_ = nullptr;
    QPushButton *deposit_button_ = nullptr;
    QPushButton *back_button_ = nullptr;

    // Methods and history are not guarded: several may be in flight after
    // quick changes of country, and whichever answers last is shown.
    ServiceRequest *methods_ = nullptr;
    ServiceRequest *history_ = nullptr;
    ServiceRequest *payments_ = nullptr;  // transfer, external deposit, intent, hash
    ServiceRequest *addresses_ = nullptr;
    ServiceRequest *intents_ = nullptr;
    ServiceRequest *submissions_ = nullptr;
};
