/*
 * Joins the update check, the notices poll and the push registration, passes their signals on as
 * its own and decides when each runs. The start timer fires once for the first check and poll, the
 * repeating timer runs poll_notices() alone, and a resume runs both again. Push registration has
 * no timer of its own but rides on poll_notices().
 */
#include "services/tovi_notices.h"

#include "core/app_context.h"
#include "core/global_session.h"
#include "core/local_text.h"
#include "services/notice_texts.h"
#include "widgets/notice_banner.h"
#include "widgets/update_card.h"

// notices_ keeps a reference to update_, so update_ must stay declared before it: members are
// built in that order and destroyed in reverse.
ToviNotices::ToviNotices(AppContext &context, OverlayLayer &overlay, QObject *parent)
    : QObject(parent),
      context_(context),
      update_(context, &overlay, this),
      notices_(context, &overlay, update_, this),
      push_(context, this) {
    connect(&update_, &UpdateCheck::finished, this, &ToviNotices::update_check_finished);
    connect(&update_, &UpdateCheck::card_shown, this, &ToviNotices::update_card_shown);
    connect(&notices_, &NoticesPoll::finished, this, &ToviNotices::notices_poll_finished);
    connect(&notices_, &NoticesPoll::banner_shown, this, &ToviNotices::banner_shown);

    poll_timer_.setInterval(qRound(POLL_SECONDS * 1000));
    connect(&poll_timer_, &QTimer::timeout, this, &ToviNotices::poll_notices);

    start_timer_.setSingleShot(true);
    start_timer_.setInterval(qRound(START_DELAY_SECONDS * 1000));
    connect(&start_timer_, &QTimer::timeout, this, [this] {
        check_update();
        poll_notices();
    });
}

// Waiters of an unfinished withdrawal are not called: at this point the run
// is ending and whatever asked may already be gone.
ToviNotices::~ToviNotices() = default;

void ToviNotices::start() {
    poll_timer_.start();
    start_timer_.start();
}

void ToviNotices::poll_notices() {
    if (notices_.is_polling() || update_.is_blocked() || context_.session.signed_in_token().isEmpty()) {
        return;
    }
    // Behind the same guards as the poll, so a required card holds back registration too.
    push_.register_for_session();
    notices_.poll();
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

QString ToviNotices::lookup_text(const QString &language, const QString &key,
                                 const QHash<QString, QString> &values) {
    // A key with no text stands in for its own text and is filled like any other.
    return LocalText::fill(LocalText::lookup(notice_texts(), key, language).value_or(key), values);
}
