#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct MatchState;
struct TransportState;

// Moves made while the room is down wait here (at most two) until the
// service has accepted them over HTTP, or until the room opens and takes
// them. The texts are the queue's own, in French as players know them.
namespace offline_queue {

QString banner_text();                    // the connection banner while moves wait
QString queued_text(int queued);          // a move went into the queue
QString full_text();                      // a third move is refused
QString all_synced_text();                // the last queued move was accepted
QString one_synced_text(int remaining);   // one accepted, others still wait
QString flushed_one_text();               // one queued move went over the room
QString flushed_all_text();               // the room took the whole queue

// Places the own symbol in `cell` and queues it, unless two already wait.
// True when the move was made.
bool enqueue(MatchState &state, TransportState &transport, int cell);
// An accepted queued-move call for `cell`: the cell leaves the queue, and
// an empty queue ends the pending move. Answers the status text.
QString accepted(MatchState &state, TransportState &transport, int cell);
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
