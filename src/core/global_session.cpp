#include "core/global_session.h"

#include "core/console.h"
#include "core/encrypted_file.h"
#include "core/json_util.h"
#include "core/screen_host.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QWidget>

namespace {
constexpr int DISPLAY_NAME_LIMIT = 20;

// The first `limit` characters, counting a character outside the basic
// plane once, so an address is never cut in the middle of one.
QString first_characters(const QString &text, int limit) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (count == limit) {
            return text.left(i);
        }
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return text;
}

}  // namespace

GlobalSession::GlobalSession(QString data_dir, QString pass_phrase, QObject *parent)
    : QObject(parent), data_dir_(std::move(data_dir)), pass_phrase_(std::move(pass_phrase)) {}

QString GlobalSession::session_file_path() const {
    return QDir(data_dir_).filePath(QStringLiteral("session.save"));
}

QString GlobalSession::session_pass_phrase(const QString &device_id, const QString &app_name,
                                           const QString &fixed_word) {
    const QString name = app_name.isEmpty() ? QStringLiteral("tovi") : app_name;
    const QByteArray joined = (device_id + QLatin1Char(':') + name + QLatin1Char(':') + fixed_word).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex());
}

void GlobalSession::save_session(const QJsonObject &user_data, const QString &token) {
    current_user_ = user_data;
    auth_token_ = token;
    is_logged_in_ = true;

    _write_file();
    emit session_saved();
    emit user_changed(user());
}

void GlobalSession::_write_file() {
    const QJsonObject stored{{QStringLiteral("user"), current_user_ ? *current_user_ : QJsonObject()},
                             {QStringLiteral("token"), auth_token_}};
    QDir().mkpath(data_dir_);
    if (encrypted_file::write(session_file_path(), pass_phrase_,
                              QJsonDocument(stored).toJson(QJsonDocument::Compact))) {
        console::print(QStringLiteral("Session saved successfully"));
    } else {
        // The player stays signed in for this run only; say so, or a lost
        // sign-in at the next start has no trace.
        console::error(QStringLiteral("Session could not be saved: ") + session_file_path());
    }
}

bool GlobalSession::load_session() {
    const auto plain = encrypted_file::read(session_file_path(), pass_phrase_);
    if (!plain) {
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*plain, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    const QJsonObject stored = doc.object();
    const QJsonValue stored_user = stored.value(QStringLiteral("user"));
    const QJsonValue token = stored.value(QStringLiteral("token"));
    // A file of the wrong shape is damaged; restoring half of it would leave
    // a session that no screen expects.
    if ((!stored_user.isUndefined() && !stored_user.isObject()) || (!token.isUndefined() && !token.isString())) {
        return false;
    }
    current_user_ = stored_user.toObject();
    auth_token_ = token.toString();
    is_logged_in_ = true;
    console::print(QStringLiteral("Session loaded successfully"));
    emit user_changed(user());
    return true;
}

void GlobalSession::clear_session() {
    current_user_.reset();
    auth_token_.clear();
    is_logged_in_ = false;
    if (QFile::exists(session_file_path()) && QFile::remove(session_file_path())) {
        console::print(QStringLiteral("Session cleared"));
    }
    emit session_cleared();
    emit user_changed(User());
}

QString GlobalSession::get_display_name() const {
    if (current_user_) {
        if (current_user_->contains(QStringLiteral("email"))) {
            const QString email = json_util::text(current_user_->value(QStringLiteral("email")));
            return email.isEmpty() ? QStringLiteral("Guest") : first_characters(email, DISPLAY_NAME_LIMIT);
        }
        if (current_user_->contains(QStringLiteral("phone"))) {
            return json_util::text(current_user_->value(QStringLiteral("phone")));
        }
    }
    return QStringLiteral("Guest");
}

void GlobalSession::set_user_data(const QJsonObject &user_data) {
    current_user_ = user_data;
    emit user_changed(user());
}

User GlobalSession::user() const { return current_user_ ? User::from_dict(*current_user_) : User(); }

bool GlobalSession::update_balances(std::optional<double> played, std::optional<double> real, Keep keep) {
    if (!is_logged_in_ || !current_user_ || (!played && !real)) {
        return false;
    }
    if (played) {
        current_user_->insert(QStringLiteral("played_balance"), *played);
    }
    if (real) {
        current_user_->insert(QStringLiteral("real_balance"), *real);
    }
    if (keep == Keep::AlsoInFile) {
        _write_file();
        emit session_saved();
    }
    emit user_changed(user());
    return true;
}

void GlobalSession::safe_change_scene(const QString &screen_id) {
    if (!host_) {
        console::error(QStringLiteral("Cannot change screen to ") + screen_id +
                       QStringLiteral(": no screen tree"));
        return;
    }
    if (!host_->change_screen(screen_id)) {
        console::error(QStringLiteral("Cannot change screen: no screen with id ") + screen_id);
    }
}

void GlobalSession::present_screen(QWidget *screen) {
    if (!host_) {
        console::error(QStringLiteral("Cannot show a screen: no screen tree"));
        delete screen;
        return;
    }
    host_->present_screen(screen);
}

void GlobalSession::set_session_meta(const QString &key, const QVariant &value) {
    session_meta_.insert(key, value);
}

QVariant GlobalSession::get_session_meta(const QString &key, const QVariant &default_value) const {
    return session_meta_.value(key, default_value);
}
