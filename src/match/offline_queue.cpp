/*
 * Holds moves made without the room and gets them out by one of two routes. Over HTTP, enqueue
 * adds a cell, take_retry hands out the oldest and accepted removes it. Over the room,
 * OfflineFlush works through its own copy of the cells on a timer and leaves the queue itself to
 * its caller.
 */
#include "match/offline_queue.h"

#include "core/global_translations.h"
#include "core/local_text.h"
#include "match/match_state.h"

namespace offline_queue {

namespace {
constexpr LocalText TEXTS[] = {
    {u"banner", u"📡 Connexion instable — coup en attente de sync", u"", u"", u""},
    {u"queued", u"📡 Coup envoyé ({queued}/2 en attente)...", u"", u"", u""},
    {u"full", u"📡 Maximum 2 coups en attente — reconnexion requise", u"", u"", u""},
    {u"all_synced", u"✅ Tous les coups synchronisés!", u"", u"", u""},
    {u"one_synced", u"✅ Coup synchronisé ({remaining} restant)", u"", u"", u""},
    {u"flushed_one", u"🔄 Coup hors-ligne synchronisé!", u"", u"", u""},
    {u"flushed_all", u"✅ Coups hors-ligne synchronisés!", u"", u"", u""},
};
}  // namespace

QString banner_text(const Texts &texts) { return texts.t(TEXTS, QStringLiteral("banner")); }

QString queued_text(int queued, const Texts &texts) {
    // Fills {queued}. The 2 in the wording is literal, so a change of MAX_QUEUED_MOVES needs the
    // texts changed too.
    return texts.t(TEXTS, QStringLiteral("queued"), {{QStringLiteral("queued"), QString::number(queued)}});
}

QString full_text(const Texts &texts) { return texts.t(TEXTS, QStringLiteral("full")); }

QString all_synced_text(const Texts &texts) { return texts.t(TEXTS, QStringLiteral("all_synced")); }

QString one_synced_text(int remaining, const Texts &texts) {
    return texts.t(TEXTS, QStringLiteral("one_synced"), {{QStringLiteral("remaining"), QString::number(remaining)}});
}

QString flushed_one_text(const Texts &texts) { return texts.t(TEXTS, QStringLiteral("flushed_one")); }

QString flushed_all_text(const Texts &texts) { return texts.t(TEXTS, QStringLiteral("flushed_all")); }

bool enqueue(MatchState &state, TransportState &transport, int cell) {
    // Tested before anything changes, so a refused move leaves board and turn intact. The cell
    // must be a valid board index; it is not checked here.
    if (transport.queued_offline_moves.size() >= TransportState::MAX_QUEUED_MOVES) {
        return false;
    }
    transport.queued_offline_moves.append(cell);
    state.board[size_t(cell)] = state.my_symbol;
    state.last_move_index = cell;
    state.is_my_turn = false;
    state.move_pending = true;
    return true;
}

QString accepted(MatchState &state, TransportState &transport, int cell, const Texts &texts) {
    // Removed by value, so a cell no longer queued changes nothing.
    transport.queued_offline_moves.removeOne(cell);
    // With 4 and 9 queued, accepting 4 reports one remaining and keeps move_pending; accepting 9
    // clears it.
    if (transport.queued_offline_moves.isEmpty()) {
        state.move_pending = false;
        return all_synced_text(texts);
    }
    return one_synced_text(int(transport.queued_offline_moves.size()), texts);
}

int take_retry(TransportState &transport) {
    if (transport.queued_offline_moves.isEmpty() || transport.move_retry_pending) {
        return -1;
    }
    // Neither this function nor accepted clears the flag; the caller must do so when the call
    // ends, or no further retry goes out.
    transport.move_retry_pending = true;
    // The cell stays queued until accepted removes it, so a failed retry is offered again.
    return transport.queued_offline_moves.first();
}

}  // namespace offline_queue

OfflineFlush::OfflineFlush(QObject *parent) : QObject(parent) {
    // Each step arms the timer itself, so nothing fires after the last one.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &OfflineFlush::next);
}

void OfflineFlush::set_waits(int first_ms, int each_ms) {
    first_ms_ = first_ms;
    each_ms_ = each_ms;
}

void OfflineFlush::start(const QList<int> &cells, StillMine still_mine, Send send, Done done) {
    cells_ = cells;
    still_mine_ = std::move(still_mine);
    send_ = std::move(send);
    done_ = std::move(done);
    running_ = true;
    timer_.start(first_ms_);
}

void OfflineFlush::next() {
    // Lost cells are skipped without a wait. With 4 and 9 queued and 4 lost, the default waits
    // send 9 after 600 ms and finish 300 ms later.
    while (!cells_.isEmpty()) {
        const int cell = cells_.takeFirst();
        if (still_mine_(cell)) {
            send_(cell);
            timer_.start(each_ms_);
            return;
        }
        // Taken by the opponent meanwhile: nothing goes out for it.
    }
    // Cleared first, so running() is already false inside the callback.
    running_ = false;
    done_();
}
