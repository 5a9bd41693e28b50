#include "services/notices_poll.h"

#include "core/app_context.h"
#include "core/game_screen_info.h"
#include "core/global_session.h"
#include "core/json_util.h"
#include "core/screen_host.h"
#include "core/service_request.h"
#include "services/update_check.h"
#include "widgets/notice_banner.h"
#include "widgets/overlay_layer.h"
#include "widgets/update_card.h"

#include <QEvent>
#include <QJsonArray>

namespace {

constexpr int BANNER_SIDE_MARGIN = 12;
constexpr int BANNER_TOP_MARGIN = 14;
constexpr int BANNER_SPACING = 8;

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

NoticesPoll::NoticesPoll(AppContext &context, OverlayLayer *overlay, const UpdateCheck &update, QObject *parent)
    : QObject(parent), context_(context), overlay_(overlay), update_(update) {
    call_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
    read_call_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::FireAndForget);
    if (overlay) {
        overlay->installEventFilter(this);
    }
}

// The banners are this poll's own, even though the layer holds them.
NoticesPoll::~NoticesPoll() {
    for (const QPointer<NoticeBanner> &banner : std::as_const(banners_)) {
        delete banner.data();
    }
}

bool NoticesPoll::is_polling() const { return call_->busy(); }

void NoticesPoll::poll() {
    const QString session = context_.session.signed_in_token();
    if (is_polling() || session.isEmpty()) {
        return;
    }
    call_->get(QStringLiteral("/notifications/pending"), [this, session](const ServiceReply &reply) {
        // A reply for a player who has signed out since belongs to nobody
        // on this screen; the service keeps those notices pending.
        if (context_.session.signed_in_token() == session) {
            _show_notices(reply.object.value(QLatin1String("notifications")).toArray());
        }
        emit finished();
    });
}

void NoticesPoll::_show_notices(const QJsonArray &notices) {
    for (const QJsonValue &value : notices) {
        const QJsonObject record = value.toObject();
        const qint64 id = json_util::integer(record.value(QLatin1String("id")), 0);
        if (id == 0 || seen_.contains(id)) {
            continue;
        }
        seen_.insert(id);
        read_call_->post(QStringLiteral("/notifications/%1/read").arg(id), QJsonObject());

        const QJsonObject data = notice_data(record.value(QLatin1String("data")));
        if (json_util::text(data.value(QLatin1String("type"))) == QLatin1String("game_result") &&
            _screen_shows_game(json_util::integer(data.value(QLatin1String("game_id")), 0))) {
            // No banner: the screen of that game tells the player instead.
            if (const ScreenHost *host = context_.session.screen_host()) {
                if (auto *info = dynamic_cast<GameScreenInfo *>(host->current_screen())) {
                    QJsonObject handed = record;
                    handed.insert(QStringLiteral("data"), data);
                    info->take_result_notice(handed);
                }
            }
            continue;
        }
        _show_banner(json_util::text(record.value(QLatin1String("title"))),
                     json_util::text(record.value(QLatin1String("body"))),
                     json_util::text(data.value(QLatin1String("result"))));
    }
}

bool NoticesPoll::_screen_shows_game(qint64 game_id) const {
    const ScreenHost *host = context_.session.screen_host();
    if (!host) {
        return false;
    }
    const auto *info = dynamic_cast<const GameScreenInfo *>(host->current_screen());
    return info && info->showing_game(game_id);
}

void NoticesPoll::_show_banner(const QString &title, const QString &body, const QString &result) {
    if (!overlay_) {
        return;
    }
    auto *banner = new NoticeBanner(title, body, result, overlay_);
    banners_.append(banner);
    connect(banner, &NoticeBanner::closed, this, [this, banner] { _remove_banner(banner); });
    banner->show();
    // The dim of an update card stays above every banner.
    if (UpdateCard *card = update_.card()) {
        card->raise();
    }
    _layout_banners();
    banner->appear();
    emit banner_shown(banner);
}

void NoticesPoll::_remove_banner(NoticeBanner *banner) {
    banners_.removeAll(banner);
    banner->deleteLater();
    _layout_banners();
}

QList<NoticeBanner *> NoticesPoll::banners() const {
    QList<NoticeBanner *> out;
    for (const QPointer<NoticeBanner> &banner : banners_) {
        if (banner && !banner->isHidden()) {
            out.append(banner);
        }
    }
    return out;
}

void NoticesPoll::_layout_banners() {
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

bool NoticesPoll::eventFilter(QObject *watched, QEvent *event) {
    if (watched == overlay_ && event->type() == QEvent::Resize) {
        _layout_banners();
    }
    return QObject::eventFilter(watched, event);
}
