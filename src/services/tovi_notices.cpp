#include "services/tovi_notices.h"

#include "build_settings.h"
#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/game_screen_info.h"
#include "core/global_session.h"
#include "core/global_translations.h"
#include "core/ini_file.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "core/screen_host.h"
#include "platform/push_addon.h"
#include "platform/url_opener.h"
#include "widgets/notice_banner.h"
#include "widgets/overlay_layer.h"
#include "widgets/update_card.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>

#include <array>

namespace {

constexpr int BANNER_SIDE_MARGIN = 12;
constexpr int BANNER_TOP_MARGIN = 14;
constexpr int BANNER_SPACING = 8;

const QString UPDATE_SECTION = QStringLiteral("update");
const QString DISMISSED_KEY = QStringLiteral("dismissed_build");
const QString PUSH_SECTION = QStringLiteral("push");
const QString TOKEN_KEY = QStringLiteral("token");

constexpr std::array<LocalText, 7> TEXT{{
    {u"channel", u"Game results", u"Résultats des parties", u"Rezilta pati yo", u"Resultados de partidas"},
    {u"req_title", u"Update required", u"Mise à jour obligatoire", u"Ou dwe mete ajou",
     u"Actualización obligatoria"},
    {u"req_body",
     u"This version of {app} is no longer supported. Install the new version to keep playing.",
     u"Cette version de {app} n'est plus prise en charge. Installez la nouvelle version pour continuer à jouer.",
     u"Vèsyon {app} sa a pa mache ankò. Enstale nouvo vèsyon an pou w kontinye jwe.",
     u"Esta versión de {app} ya no es compatible. Instala la nueva versión para seguir jugando."},
    {u"opt_title", u"New version available", u"Nouvelle version disponible", u"Gen yon nouvo vèsyon",
     u"Nueva versión disponible"},
    {u"opt_body", u"{app} {v} is ready. Update now for the latest improvements.",
     u"{app} {v} est prête. Mettez à jour pour profiter des dernières améliorations.",
     u"{app} {v} pare. Mete ajou kounye a pou w jwenn dènye amelyorasyon yo.",
     u"{app} {v} está lista. Actualiza para tener las últimas mejoras."},
    {u"update", u"Update", u"Mettre à jour", u"Mete ajou", u"Actualizar"},
    {u"later", u"Later", u"Plus tard", u"Pita", u"Más tarde"},
}};

bool is_true(const QJsonValue &value) { return value.isBool() && value.toBool(); }

// "data" of a notice: an object, or text holding one; anything else is empty.
QJsonObject notice_data(const QJsonValue &value) {
    if (value.isObject()) {
        return value.toObject();
    }
    if (value.isString()) {
        return json_util::parse_object(value.toString().toUtf8()).value_or(QJsonObject());
    }
    return {};
}

}  // namespace

ToviNotices::PushProject ToviNotices::PushProject::from_build() {
    return {QString::fromUtf8(build_settings::firebase_app_id), QString::fromUtf8(build_settings::firebase_api_key),
            QString::fromUtf8(build_settings::firebase_project), QString::fromUtf8(build_settings::firebase_sender)};
}

ToviNotices::ToviNotices(AppContext &context, OverlayLayer &overlay, QObject *parent)
    : QObject(parent), context_(context), overlay_(&overlay), push_project_(PushProject::from_build()) {
    using Policy = ServiceRequest::Policy;
    update_call_ = new ServiceRequest(context_.config, &context_.session, this, Policy::OneAtATime);
    notices_call_ = new ServiceRequest(context_.config, &context_.session, this, Policy::OneAtATime);
    push_call_ = new ServiceRequest(context_.config, &context_.session, this, Policy::Parallel);
    read_call_ = new ServiceRequest(context_.config, &context_.session, this, Policy::FireAndForget);
    overlay.installEventFilter(this);

    poll_timer_.setInterval(qRound(POLL_SECONDS * 1000));
    connect(&poll_timer_, &QTimer::timeout, this, &ToviNotices::poll_notices);

    start_timer_.setSingleShot(true);
    start_timer_.setInterval(qRound(START_DELAY_SECONDS * 1000));
    connect(&start_timer_, &QTimer::timeout, this, [this] {
        check_update();
        poll_notices();
    });

    push_ = context_.push;
    if (push_) {
        connect(push_, &PushAddon::token, this, &ToviNotices::_on_push_token);
        connect(push_, &PushAddon::token_error, this,
                [](const QString &error) { console::warn(QStringLiteral("ToviPush: ") + error); });
    }
}

// Waiters of an unfinished withdrawal are not called: at this point the run
// is ending and whatever asked may already be gone. The banners and the card
// are this service's own, even though the layer holds them.
ToviNotices::~ToviNotices() {
    delete update_card_.data();
    for (const QPointer<NoticeBanner> &banner : std::as_const(banners_)) {
        delete banner.data();
    }
}

void ToviNotices::start() {
    poll_timer_.start();
    start_timer_.start();
}

void ToviNotices::on_app_resumed() {
    // The first check is still to come; a resume before it adds nothing.
    if (start_timer_.isActive()) {
        return;
    }
    check_update();
    poll_notices();
}

void ToviNotices::on_application_state_changed(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        on_app_resumed();
    }
}

QString ToviNotices::display_name() {
    QStringList words = QString::fromLatin1(APP_SLUG).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (QString &word : words) {
        word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

QString ToviNotices::lookup_text(const QString &language, const QString &key,
                                 const QHash<QString, QString> &values) {
    return LocalText::fill(LocalText::lookup(TEXT, key, language).value_or(key), values);
}

QString ToviNotices::_language() const { return context_.translations.get_current_language(); }

QString ToviNotices::_text(const QString &key, const QHash<QString, QString> &values) const {
    return context_.translations.t(TEXT, key, values);
}

QString ToviNotices::_session_token() const {
    return context_.session.is_user_logged_in() ? context_.session.get_token() : QString();
}

QString ToviNotices::push_file_path() const {
    return QDir(context_.data_dir).filePath(QString::fromLatin1(PUSH_FILE));
}

QString ToviNotices::dismiss_file_path() const {
    return QDir(context_.data_dir).filePath(QString::fromLatin1(DISMISS_FILE));
}

void ToviNotices::_call(ServiceRequest &channel, HttpRequest::Method method, const QString &path,
                        const std::optional<QJsonObject> &body, ReplyHandler handler) {
    channel.call(method, path, body, [handler](const ServiceReply &reply) {
        handler(reply.is_object() ? reply.object : QJsonObject());
    });
}

// --- Update check -------------------------------------------------------

void ToviNotices::check_update() {
    if (is_checking() || blocked_) {
        return;
    }
    const QString path = QStringLiteral("/public/app-update?app=%1&build=%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(APP_SLUG))))
                             .arg(APP_BUILD);
    _call(*update_call_, HttpRequest::Method::GET, path, std::nullopt, [this](const QJsonObject &reply) {
        _on_update_reply(reply);
        emit update_check_finished();
    });
}

void ToviNotices::_on_update_reply(const QJsonObject &reply) {
    if (blocked_ || !is_true(reply.value(QLatin1String("success")))) {
        return;
    }
    const QJsonValue url = reply.value(QLatin1String("download_url"));
    if (url.isUndefined() || url.isNull()) {
        return;
    }
    const QString download_url = json_util::text(url);
    const QString version = json_util::text(reply.value(QLatin1String("latest_version")));
    const QString notes = json_util::text(reply.value(QLatin1String("notes")));

    if (is_true(reply.value(QLatin1String("required")))) {
        _show_update_card(true, download_url, version, notes, 0);
        return;
    }
    if (is_true(reply.value(QLatin1String("available")))) {
        const qint64 build = json_util::integer(reply.value(QLatin1String("latest_build")), 0);
        if (!_is_dismissed(build)) {
            _show_update_card(false, download_url, version, notes, build);
        }
    }
}

std::optional<qint64> ToviNotices::_dismissed_build() const {
    const std::optional<QString> value = ini_file::read_value(dismiss_file_path(), UPDATE_SECTION, DISMISSED_KEY);
    if (!value) {
        return std::nullopt;
    }
    return json_util::integer(QJsonValue(*value), 0);
}

bool ToviNotices::_is_dismissed(qint64 build) const {
    const std::optional<qint64> dismissed = _dismissed_build();
    return dismissed && *dismissed >= build;
}

void ToviNotices::_show_update_card(bool required, const QString &download_url, const QString &version,
                                    const QString &notes, qint64 build) {
    if (!overlay_) {
        return;
    }
    _remove_update_card();
    if (required) {
        blocked_ = true;
    }
    const QHash<QString, QString> values{{QStringLiteral("app"), display_name()}, {QStringLiteral("v"), version}};
    UpdateCard::Texts texts;
    texts.title = _text(required ? QStringLiteral("req_title") : QStringLiteral("opt_title"));
    texts.body = _text(required ? QStringLiteral("req_body") : QStringLiteral("opt_body"), values);
    texts.notes = notes;
    texts.update = _text(QStringLiteral("update"));
    texts.later = _text(QStringLiteral("later"));

    auto *card = new UpdateCard(required, texts, overlay_);
    update_card_ = card;
    connect(card, &UpdateCard::update_requested, this,
            [this, download_url] { context_.urls.open(QUrl(download_url, QUrl::StrictMode)); });
    connect(card, &UpdateCard::later_requested, this, [this, build] { _on_later(build); });
    card->show();
    card->raise();
    emit update_card_shown(card);
}

void ToviNotices::_remove_update_card() {
    if (update_card_) {
        // Not deleted at once: the card may be in the middle of reporting
        // the click that removes it.
        update_card_->hide();
        update_card_->deleteLater();
        update_card_ = nullptr;
    }
}

void ToviNotices::_on_later(qint64 build) {
    if (!ini_file::write_value(dismiss_file_path(), UPDATE_SECTION, DISMISSED_KEY, build, false)) {
        console::warn(QStringLiteral("⚠ Could not save ") + QString::fromLatin1(DISMISS_FILE));
    }
    _remove_update_card();
}

// --- Notices ------------------------------------------------------------

void ToviNotices::poll_notices() {
    // Under a required card nothing can be read, so notices stay pending on
    // the service instead of being marked read unseen.
    if (is_polling() || blocked_) {
        return;
    }
    const QString session = _session_token();
    if (session.isEmpty()) {
        return;
    }
    _register_push();
    _call(*notices_call_, HttpRequest::Method::GET, QStringLiteral("/notifications/pending"), std::nullopt,
          [this, session](const QJsonObject &reply) {
              // A reply for a player who has signed out since belongs to nobody
              // on this screen; the service keeps those notices pending.
              if (_session_token() == session) {
                  _show_notices(reply.value(QLatin1String("notifications")).toArray());
              }
              emit notices_poll_finished();
          });
}

void ToviNotices::_show_notices(const QJsonArray &notices) {
    for (const QJsonValue &value : notices) {
        const QJsonObject record = value.toObject();
        const qint64 id = json_util::integer(record.value(QLatin1String("id")), 0);
        if (id == 0 || seen_.contains(id)) {
            continue;
        }
        seen_.insert(id);
        _mark_read(id);

        const QJsonObject data = notice_data(record.value(QLatin1String("data")));
        if (json_util::text(data.value(QLatin1String("type"))) == QLatin1String("game_result") &&
            _screen_shows_game(json_util::integer(data.value(QLatin1String("game_id")), 0))) {
            continue;
        }
        _show_banner(json_util::text(record.value(QLatin1String("title"))),
                     json_util::text(record.value(QLatin1String("body"))),
                     json_util::text(data.value(QLatin1String("result"))));
    }
}

void ToviNotices::_mark_read(qint64 notice_id) {
    read_call_->post(QStringLiteral("/notifications/%1/read").arg(notice_id), QJsonObject());
}

bool ToviNotices::_screen_shows_game(qint64 game_id) const {
    const ScreenHost *host = context_.session.screen_host();
    if (!host) {
        return false;
    }
    const auto *info = dynamic_cast<const GameScreenInfo *>(host->current_screen());
    return info && info->showing_game(game_id);
}

void ToviNotices::_show_banner(const QString &title, const QString &body, const QString &result) {
    if (!overlay_) {
        return;
    }
    auto *banner = new NoticeBanner(title, body, result, overlay_);
    banners_.append(banner);
    connect(banner, &NoticeBanner::closed, this, [this, banner] { _remove_banner(banner); });
    banner->show();
    // The dim of an update card stays above every banner.
    if (update_card_) {
        update_card_->raise();
    }
    _layout_banners();
    banner->appear();
    emit banner_shown(banner);
}

void ToviNotices::_remove_banner(NoticeBanner *banner) {
    banners_.removeAll(banner);
    banner->deleteLater();
    _layout_banners();
}

UpdateCard *ToviNotices::update_card() const { return update_card_; }

QList<NoticeBanner *> ToviNotices::banners() const {
    QList<NoticeBanner *> out;
    for (const QPointer<NoticeBanner> &banner : banners_) {
        if (banner && !banner->isHidden()) {
            out.append(banner);
        }
    }
    return out;
}

void ToviNotices::_layout_banners() {
    if (!overlay_) {
        return;
    }
    // Banners are direct children of the layer, not of a stack widget: the
    // layer takes input only over its children, so the gaps between and
    // below banners stay free for the screen beneath.
    const int margin = NoticeBanner::SHADOW_MARGIN;
    const int width = std::max(overlay_->width() - 2 * BANNER_SIDE_MARGIN, 0);
    int top = BANNER_TOP_MARGIN;
    for (NoticeBanner *banner : banners()) {
        banner->setGeometry(BANNER_SIDE_MARGIN - margin, top - margin, width + 2 * margin,
                            NoticeBanner::PANEL_HEIGHT + 2 * margin);
        top += NoticeBanner::PANEL_HEIGHT + BANNER_SPACING;
    }
}

bool ToviNotices::eventFilter(QObject *watched, QEvent *event) {
    if (watched == overlay_ && event->type() == QEvent::Resize) {
        _layout_banners();
    }
    return QObject::eventFilter(watched, event);
}

// --- Push ---------------------------------------------------------------

void ToviNotices::_register_push() {
    const QString session = _session_token();
    if (!push_ || session.isEmpty() || push_user_ == session || forgetting_) {
        return;
    }
    push_user_ = session;
    push_->request_permissions();
    if (!push_token_.isEmpty()) {
        _on_push_token(push_token_);
        return;
    }
    push_->start(push_project_.app_id, push_project_.api_key, push_project_.project_id, push_project_.sender,
                 _text(QStringLiteral("channel")));
}

void ToviNotices::_on_push_token(const QString &token) {
    if (token.isEmpty()) {
        return;
    }
    push_token_ = token;
    // While a logout withdraws the token, registering it again would undo
    // the withdrawal.
    if (_session_token().isEmpty() || forgetting_) {
        return;
    }
    ++registrations_in_flight_;
    const QJsonObject body{{QStringLiteral("token"), token}, {QStringLiteral("app"), QString::fromLatin1(APP_SLUG)}};
    _call(*push_call_, HttpRequest::Method::POST, QStringLiteral("/notifications/push-token"), body,
          [this, token](const QJsonObject &reply) {
              --registrations_in_flight_;
              if (is_true(reply.value(QLatin1String("success")))) {
                  _write_push_file(token);
              }
              if (forgetting_) {
                  _withdraw_when_ready();
              }
          });
}

void ToviNotices::_write_push_file(const QString &token) {
    // The token lets anyone push to this device: readable by the app only.
    if (!ini_file::write_value(push_file_path(), PUSH_SECTION, TOKEN_KEY, token, true)) {
        console::warn(QStringLiteral("⚠ Could not save ") + QString::fromLatin1(PUSH_FILE));
    }
}

void ToviNotices::forget_push(std::function<void()> done) {
    if (done) {
        forget_waiters_.append(std::move(done));
    }
    if (forgetting_) {
        return;
    }
    forgetting_ = true;
    _withdraw_when_ready();
}

void ToviNotices::_withdraw_when_ready() {
    // A registration still on its way could reach the service after the
    // withdrawal and leave the device registered for a signed-out player;
    // its completion brings us back here.
    if (registrations_in_flight_ > 0) {
        return;
    }
    if (push_token_.isEmpty() || _session_token().isEmpty()) {
        _finish_forget();
        return;
    }
    _call(*push_call_, HttpRequest::Method::POST, QStringLiteral("/notifications/push-token/remove"),
          QJsonObject{{QStringLiteral("token"), push_token_}}, [this](const QJsonObject &) { _finish_forget(); });
}

void ToviNotices::_finish_forget() {
    push_user_.clear();
    forgetting_ = false;
    const QList<std::function<void()>> waiters = std::exchange(forget_waiters_, {});
    for (const auto &done : waiters) {
        done();
    }
}
