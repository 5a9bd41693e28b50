#pragma once

#include "core/user.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

class ScreenHost;
class QWidget;

// The signed-in player (record and token), the in-memory session meta and
// the screen switch. The record and token are also kept in an encrypted
// file; a launch never reads it back.
class GlobalSession : public QObject {
    Q_OBJECT
public:
    // `pass_phrase` opens the session file; see session_pass_phrase().
    GlobalSession(QString data_dir, QString pass_phrase, QObject *parent = nullptr);

    void save_session(const QJsonObject &user_data, const QString &token);
    bool load_session();
    void clear_session();

    // The signed-in player's record as the screens read it: names, wins
    // and both balances. A default User when nobody is signed in.
    // `user_changed` follows every change made through this class.
    User user() const;
    // The balances the service reported (either may be missing) go into
    // the record; false, changing nothing, when nobody is signed in or
    // neither is given.
    // With `Keep::AlsoInFile` the session file is written as well (after a
    // withdrawal or a transfer the next start shows the same balances).
    enum class Keep { InMemory, AlsoInFile };
    bool update_balances(std::optional<double> played, std::optional<double> real, Keep keep = Keep::InMemory);

    // The live record in the service's own form, shared by every screen: a
    // change through this pointer is seen by everyone at once but tells
    // nobody; prefer update_balances. nullptr when nobody signed in.
    QJsonObject *get_user() { return current_user_ ? &*current_user_ : nullptr; }
    const QJsonObject *get_user() const { return current_user_ ? &*current_user_ : nullptr; }
    QString get_token() const { return auth_token_; }
    bool is_user_logged_in() const { return is_logged_in_; }
    // The token of a signed-in player; "" when nobody is signed in.
    QString signed_in_token() const { return is_logged_in_ ? auth_token_ : QString(); }
    QString get_display_name() const;
    void set_user_data(const QJsonObject &user_data);

    // Used by the game screen's debug test hook only.
    void set_auth_token(const QString &token) { auth_token_ = token; }

    void set_screen_host(ScreenHost *host) { host_ = host; }
    ScreenHost *screen_host() const { return host_; }
    void safe_change_scene(const QString &screen_id);
    void present_screen(QWidget *screen);

    void set_session_meta(const QString &key, const QVariant &value);
    QVariant get_session_meta(const QString &key, const QVariant &default_value = {}) const;

    QString session_file_path() const;

    static QString session_pass_phrase(const QString &device_id, const QString &app_name,
                                       const QString &fixed_word);

signals:
    void session_saved();
    // The record changed: signed in, refreshed, or signed out (then a
    // default User).
    void user_changed(const User &user);
    void session_cleared();

private:
    void _write_file();

    QString data_dir_;
    QString pass_phrase_;
    std::optional<QJsonObject> current_user_;
    QString auth_token_;
    bool is_logged_in_ = false;
    QHash<QString, QVariant> session_meta_;
    ScreenHost *host_ = nullptr;
};
