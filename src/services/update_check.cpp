/*
 * Asks the service about a newer build and puts a required or optional card on the overlay.
 * check() sends the app slug and build number, _on_reply() picks the kind of card, and
 * _show_card() replaces one still on screen. A required card sets blocked_, which nothing here
 * clears, so later checks do nothing. Putting off an optional card makes _on_later() save its
 * build, which _is_dismissed() compares with the build offered by later replies.
 */
#include "services/update_check.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_translations.h"
#include "core/ini_file.h"
#include "core/json_util.h"
#include "core/service_request.h"
#include "platform/url_opener.h"
#include "services/notice_texts.h"
#include "widgets/overlay_layer.h"
#include "widgets/update_card.h"

#include <QDir>
#include <QUrl>

namespace {

const QString UPDATE_SECTION = QStringLiteral("update");
const QString DISMISSED_KEY = QStringLiteral("dismissed_build");

// Only a JSON true counts: a missing value, the string "true" and the number 1 all give false.
bool is_true(const QJsonValue &value) { return value.isBool() && value.toBool(); }

}  // namespace

UpdateCheck::UpdateCheck(AppContext &context, OverlayLayer *overlay, QObject *parent)
    : QObject(parent), context_(context), overlay_(overlay) {
    call_ = new ServiceRequest(context_.config, &context_.session, this, ServiceRequest::Policy::OneAtATime);
}

// The card is this check's own, even though the layer holds it.
UpdateCheck::~UpdateCheck() { delete card_.data(); }

QString UpdateCheck::display_name() {
    // Empty parts are dropped because word[0] below needs at least one character.
    QStringList words = QString::fromLatin1(APP_SLUG).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (QString &word : words) {
        word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

QString UpdateCheck::dismiss_file_path() const {
    return QDir(context_.data_dir).filePath(QString::fromLatin1(DISMISS_FILE));
}

UpdateCard *UpdateCheck::card() const { return card_; }

bool UpdateCheck::is_checking() const { return call_->busy(); }

void UpdateCheck::check() {
    if (is_checking() || blocked_) {
        return;
    }
    const QString path = QStringLiteral("/public/app-update?app=%1&build=%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(APP_SLUG))))
                             .arg(APP_BUILD);
    // The signal follows the handling of the reply, so a listener already finds a new card through
    // card().
    call_->get(path, [this](const ServiceReply &reply) {
        _on_reply(reply.object);
        emit finished();
    });
}

void UpdateCheck::_on_reply(const QJsonObject &reply) {
    if (blocked_ || !is_true(reply.value(QLatin1String("success")))) {
        return;
    }
    const QJsonValue url = reply.value(QLatin1String("download_url"));
    // Without an address to send the player to, not even a required card is shown.
    if (url.isUndefined() || url.isNull()) {
        return;
    }
    const QString download_url = json_util::text(url);
    const QString version = json_util::text(reply.value(QLatin1String("latest_version")));
    const QString notes = json_util::text(reply.value(QLatin1String("notes")));

    // Tested before "available" and without reading the dismiss file, so an earlier "later" cannot
    // hold back a required update.
    if (is_true(reply.value(QLatin1String("required")))) {
        _show_card(true, download_url, version, notes, 0);
        return;
    }
    if (is_true(reply.value(QLatin1String("available")))) {
        const qint64 build = json_util::integer(reply.value(QLatin1String("latest_build")), 0);
        if (!_is_dismissed(build)) {
            _show_card(false, download_url, version, notes, build);
        }
    }
}

std::optional<qint64> UpdateCheck::_dismissed_build() const {
    const std::optional<QString> value = ini_file::read_value(dismiss_file_path(), UPDATE_SECTION, DISMISSED_KEY);
    // Nothing saved is kept apart from a saved 0; otherwise a reply whose build falls back to 0
    // would count as dismissed.
    if (!value) {
        return std::nullopt;
    }
    return json_util::integer(QJsonValue(*value), 0);
}

bool UpdateCheck::_is_dismissed(qint64 build) const {
    const std::optional<qint64> dismissed = _dismissed_build();
    // Putting off build 12 covers 12 and anything older; build 13 is offered again.
    return dismissed && *dismissed >= build;
}

void UpdateCheck::_show_card(bool required, const QString &download_url, const QString &version,
                             const QString &notes, qint64 build) {
    // Leaves before blocked_ is set, so the app is not blocked without a card to explain it.
    if (!overlay_) {
        return;
    }
    _remove_card();
    if (required) {
        blocked_ = true;
    }
    const GlobalTranslations &tr = context_.translations;
    const QHash<QString, QString> values{{QStringLiteral("app"), display_name()}, {QStringLiteral("v"), version}};
    UpdateCard::Texts texts;
    texts.title = tr.t(notice_texts(), required ? QStringLiteral("req_title") : QStringLiteral("opt_title"));
    texts.body = tr.t(notice_texts(), required ? QStringLiteral("req_body") : QStringLiteral("opt_body"), values);
    texts.notes = notes;
    texts.update = tr.t(notice_texts(), QStringLiteral("update"));
    texts.later = tr.t(notice_texts(), QStringLiteral("later"));

    auto *card = new UpdateCard(required, texts, overlay_);
    card_ = card;
    // StrictMode turns a malformed address into an invalid QUrl, where the default mode would try
    // to mend it.
    connect(card, &UpdateCard::update_requested, this,
            [this, download_url] { context_.urls.open(QUrl(download_url, QUrl::StrictMode)); });
    // The build is captured by value, so the dismissal is saved for the build this card offered.
    connect(card, &UpdateCard::later_requested, this, [this, build] { _on_later(build); });
    card->show();
    card->raise();
    emit card_shown(card);
}

void UpdateCheck::_remove_card() {
    if (card_) {
        // Not deleted at once: the card may be in the middle of reporting
        // the click that removes it.
        card_->hide();
        card_->deleteLater();
        // deleteLater() leaves the object alive until the event loop gets to it, so without this
        // card() would still return the hidden card.
        card_ = nullptr;
    }
}

void UpdateCheck::_on_later(qint64 build) {
    // The card goes away even when saving fails; the dismissal is then not remembered, and a later
    // check can offer the build again.
    if (!ini_file::write_value(dismiss_file_path(), UPDATE_SECTION, DISMISSED_KEY, build, false)) {
        console::warn(QStringLiteral("⚠ Could not save ") + QString::fromLatin1(DISMISS_FILE));
    }
    _remove_card();
}
