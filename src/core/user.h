#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <functional>

class Config;
class QObject;
struct LoginResult;

// The account as the game service describes it.
class User {
public:
    QString id;
    QString username;
    QString email;
    QString password;
    QString country_code;
    QString phone;
    QString country;
    QString created_at;
    QString last_login;
    qint64 wins = 0;
    qint64 losses = 0;
    qint64 draws = 0;
    double real_balance = 0.0;
    double played_balance = 0.0;
    qint64 pt_competition = 0;

    explicit User(QString id = {}, QString username = {}, QString password = {}, QString phone = {},
                  QString country = {});

    static User from_dict(const QJsonObject &data);
    // The session form: no "email" and no "country_code".
    QJsonObject to_dict() const;

    qint64 get_total_games() const { return wins + losses + draws; }
    double get_win_rate() const;
    void update_last_login();

    using LoginDone = std::function<void(const LoginResult &)>;

    // Signs in with an e-mail address or phone number. The request is a child
    // of `owner`: if the owner goes away first, `done` is never called.
    // Completes exactly once otherwise, with success or the error text.
    static void login(Config &config, QObject *owner, const QString &identifier,
                      const QString &password, LoginDone done);

    static QString now_text();
};

Q_DECLARE_METATYPE(User)

// What a sign-in completes with: the account and token, or the error text.
struct LoginResult {
    bool success = false;
    User user;
    QString token;
    QString error;
};
