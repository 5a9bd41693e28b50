#pragma once

#include "screen/screen_base.h"

#include <QTimer>

class FloatingSigns;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class ServiceRequest;
struct ServiceReply;

// Creates a ToviRulo account (screen/registerPage): country, phone, e-mail,
// password and an optional referral code, checked on the device
// (register_form), sent once to "/register"; the session the service gives
// back is stored and the home screen opens.
class RegisterPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::REGISTER;
    static constexpr int ERROR_VISIBLE_MS = 5000;
    static constexpr double FADE_SECONDS = 0.6;

    explicit RegisterPage(AppContext &context, QWidget *parent = nullptr);

    bool is_sending() const { return sending_; }
    // Hides the error line when it runs out; every showing restarts it.
    QTimer *error_hide_timer() { return &error_hide_timer_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _apply_texts();
    void _choose_country(int index);
    void _on_register_pressed();
    void _on_reply(const ServiceReply &reply);
    void _end_sending();
    void _show_error(const QString &message);
    // A field whose placeholder text would be cut (a narrow phone, a long
    // translation) shows it as a wrapped hint above the field instead.
    QLineEdit *_hinted_field(const QString &name, Qt::InputMethodHints hints, QWidget *parent, QLayout *column);
    // `<key>_label`, then the hinted field `<key>_field` under it, in `column`.
    QLineEdit *_labelled_field(const QString &key, Qt::InputMethodHints hints, QWidget *parent, QLayout *column,
                               QLabel **label);
    void _set_hint(QLineEdit *field, const QString &text);
    void _fit_hint(QLineEdit *field);

    struct Hint {
        QLineEdit *field = nullptr;
        QLabel *label = nullptr;
        QString text;
    };
    QList<Hint> hints_;

    FloatingSigns *decoration_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *country_label_ = nullptr;
    QComboBox *country_picker_ = nullptr;
    QLabel *phone_label_ = nullptr;
    QLabel *prefix_box_ = nullptr;
    QLineEdit *phone_field_ = nullptr;
    QLabel *email_label_ = nullptr;
    QLineEdit *email_field_ = nullptr;
    QLabel *password_label_ = nullptr;
    QLineEdit *password_field_ = nullptr;
    QLabel *referral_label_ = nullptr;
    QLineEdit *referral_field_ = nullptr;
    QLabel *error_label_ = nullptr;
    QPushButton *register_button_ = nullptr;
    QPushButton *back_button_ = nullptr;
    QVariantAnimation *title_glow_ = nullptr;
    QTimer error_hide_timer_{this};
    ServiceRequest *request_ = nullptr;
    bool sending_ = false;
};
