#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class GlobalTranslations;
struct MatchState;
struct TransportState;

// Moves made while the room is down wait here (at most two) until the
// service has accepted them over HTTP, or until the room opens and takes
// them. The texts are the queue's own, in French as players know them,
// whatever the language.
namespace offline_queue {

using Texts = GlobalTranslations;
QString banner_text(const Texts &texts);                     // the connection banner while moves wait
QString queued_text(int queued, const Texts &texts);         // a move went into the queue
QString full_text(const Texts &texts);                       // a third move is refused
QString all_synced_text(const Texts &texts);                 // the last queued move was accepted
QString one_synced_text(int remaining, const Texts &texts);  // one accepted, others still wait
QString flushed_one_text(const Texts &texts);                // one queued move went over the room
QString flushed_all_text(const Texts &texts);                // the room took the whole queue

// Places the own symbol in `cell` and queues it, unless two already wait.
// True when the move was made.
bool enqueue(MatchState &state, TransportState &transport, int cell);
// An accepted queued-move call for `cell`: the cell leaves the queue, and
// an empty queue ends the pending move. Answers the status text.
QString accepted(MatchState &state, TransportState &transport, int cell, const Texts &texts);
// The cell whose retry goes out at a polling tick, or -1 when none should:
// nothing queued, or one retry already in flight (which it then marks).
int take_retry(TransportState &transport);

}  // namespace offline_queue

// The queue handed to the room when it opens: after a first wait, each cell
// still holding the own symbol is sent, with a shorter wait after each; a
// cell the opponent took meanwhile (as a poll showed) is dropped.
class OfflineFlush : public QObject {
    Q_OBJECT
public:
    static constexpr int FIRST_WAIT_MS = 600;
    static constexpr int EACH_WAIT_MS = 300;

    using StillMine = std::function<bool(int cell)>;
    using Send = std::function<void(int cell)>;
    using Done = std::function<void()>;

    explicit OfflineFlush(QObject *parent = nullptr);

    void set_waits(int first_ms, int each_ms);
    void start(const QList<int> &cells, StillMine still_mine, Send send, Done done);
    bool running() const { return running_; }

private:
    void next();

    QTimer timer_;
    QList<int> cells_;
    StillMine still_mine_;
    Send send_;
    Done done_;
    int first_ms_ = FIRST_WAIT_MS;
    int each_ms_ = EACH_WAIT_MS;
    bool running_ = false;
};
