#pragma once

#include <QHash>
#include <QString>

namespace devserver {

// Failed attempts per key (an account, a contact, a client address) within
// a window. Attempts still being checked count as failures until they are
// settled, so that a burst of guesses sent side by side cannot slip past
// the limit while the first of them are checked. Memory only: a restart
// forgets.
class AttemptLimiter {
public:
    AttemptLimiter(int limit, qint64 window_ms) : limit_(limit), window_ms_(window_ms) {}

    // Another attempt may be made now.
    bool allows(const QString &key, qint64 now_ms);
    // An attempt is under way; `settle` says how it went.
    void begin(const QString &key);
    void settle(const QString &key, bool failed, qint64 now_ms);
    // A failure settled at once.
    void fail(const QString &key, qint64 now_ms);
    // A success wipes the slate of `key`.
    void clear(const QString &key);

private:
    struct Entry {
        int failures = 0;
        int in_flight = 0;
        qint64 first_ms = 0;
    };
    void add_failure(Entry &entry, qint64 now_ms);

    int limit_;
    qint64 window_ms_;
    QHash<QString, Entry> entries_;
};

}  // namespace devserver
