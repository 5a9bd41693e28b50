#include "match/offline_queue.h"

#include "match/match_state.h"

namespace offline_queue {

QString banner_text() { return QStringLiteral("📡 Connexion instable — coup en attente de sync"); }

QString queued_text(int queued) {
    return QStringLiteral("📡 Coup envoyé (") + QString::number(queued) + QStringLiteral("/2 en attente)...");
}

QString full_text() { return QStringLiteral("📡 Maximum 2 coups en attente — reconnexion requise"); }

QString all_synced_text() { return QStringLiteral("✅ Tous les coups synchronisés!"); }

QString one_synced_text(int remaining) {
    return QStringLiteral("✅ Coup synchronisé (") + QString::number(remaining) + QStringLiteral(" restant)");
}

QString flushed_one_text() { return QStringLiteral("🔄 Coup hors-ligne synchronisé!"); }

QString flushed_all_text() { return QStringLiteral("✅ Coups hors-ligne synchronisés!"); }

bool enqueue(MatchState &state, TransportState &transport, int cell) {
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

QString accepted(MatchState &state, TransportState &transport, int cell) {
    transport.queued_offline_moves.removeOne(cell);
    if (transport.queued_offline_moves.isEmpty()) {
        state.move_pending = false;
        return all_synced_text();
    }
    return one_synced_text(int(transport.queued_offline_moves.size()));
}

int take_retry(TransportState &transport) {
    if (transport.queued_offline_moves.isEmpty() || transport.move_retry_pending) {
        return -1;
    }
    transport.move_retry_pending = true;
    return transport.queued_offline_moves.first();
}

}  // namespace offline_queue

OfflineFlush::OfflineFlush(QObject *parent) : QObject(parent) {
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
    while (!cells_.isEmpty()) {
        const int cell = cells_.takeFirst();
        if (still_mine_(cell)) {
            send_(cell);
            timer_.start(each_ms_);
            return;
        }
        // Taken by the opponent meanwhile: nothing goes out for it.
    }
    running_ = false;
    done_();
}
