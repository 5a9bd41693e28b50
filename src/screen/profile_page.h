#pragma once

#include "screen/screen_base.h"

#include <QHash>
#include <QJsonObject>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ScrollingList;
class ServiceRequest;
struct ServiceReply;
struct UserProfile;

// The signed-in player's account as the service knows it now
// (screen/profilePage): identity, balances, game statistics and the
// referral programme, with copy buttons and a password change. The profile
// is only shown, never written into the session. All its texts are
// English.
class ProfilePage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::PROFILE;
    static constexpr int TOAST_MS = 2000;
    static constexpr double FADE_SECONDS = 0.5;

    explicit ProfilePage(AppContext &context, QWidget *parent = nullptr);

    // The profile of the last good reply; empty before one came.
    const QJsonObject &profile() const { return profile_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _load_profile();
    void _on_profile(const UserProfile &profile);
    void _show_line(const QString &name, const QString &text, const QColor &colour);
    void _build_sections();
    QVBoxLayout *_add_section(const QString &name, const QString &title);
    void _add_row(QVBoxLayout *section, const QString &name, const QString &label, const QString &value,
                  const QColor &colour, bool copyable);
    void _copy(const QString &text, const QString &toast);
    void _change_password();
    void _on_password_changed(const ServiceReply &reply);
    void _toast(const QString &text);
    QString _text(const QString &key, const QHash<QString, QString> &values = {}) const;

    ScrollingList *column_ = nullptr;
    ServiceRequest *profile_request_ = nullptr;
    ServiceRequest *password_request_ = nullptr;
    QJsonObject profile_;
    QLineEdit *current_field_ = nullptr;
    QLineEdit *new_field_ = nullptr;
    QLineEdit *confirm_field_ = nullptr;
    QPushButton *change_button_ = nullptr;
};
