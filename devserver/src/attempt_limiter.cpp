#include "attempt_limiter.h"

namespace devserver {

namespace {
// Beyond this many keys, settled ones are forgotten: a flood of made-up
// identifiers must not grow the service's memory without end.
constexpr qsizetype MAX_KEYS = 100'000;
}  // namespace

bool AttemptLimiter::allows(const QString &key, qint64 now_ms) {
    auto entry = entries_.find(key);
    if (entry == entries_.end())
        return true;
    if (entry->failures > 0 && now_ms - entry->first_ms >= window_ms_) {
        entry->failures = 0;
        entry->first_ms = 0;
    }
    if (entry->failures == 0 && entry->in_flight == 0) {
        entries_.erase(entry);
        return true;
    }
    return entry->failures + entry->in_flight < limit_;
}

void AttemptLimiter::begin(const QString &key) {
    if (entries_.size() >= MAX_KEYS)
        entries_.removeIf([](const auto &item) { return item.value().in_flight == 0; });
    ++entries_[key].in_flight;
}

void AttemptLimiter::settle(const QString &key, bool failed, qint64 now_ms) {
    auto entry = entries_.find(key);
    if (entry == entries_.end())
        return;
    if (entry->in_flight > 0)
        --entry->in_flight;
    if (failed)
        add_failure(*entry, now_ms);
    else if (entry->failures == 0 && entry->in_flight == 0)
        entries_.erase(entry);
}

void AttemptLimiter::fail(const QString &key, qint64 now_ms) {
    if (entries_.size() >= MAX_KEYS)
        entries_.removeIf([](const auto &item) { return item.value().in_flight == 0; });
    add_failure(entries_[key], now_ms);
}

void AttemptLimiter::clear(const QString &key) {
    auto entry = entries_.find(key);
    if (entry == entries_.end())
        return;
    entry->failures = 0;
    entry->first_ms = 0;
    if (entry->in_flight == 0)
        entries_.erase(entry);
}

void AttemptLimiter::add_failure(Entry &entry, qint64 now_ms) {
    if (entry.failures == 0 || now_ms - entry.first_ms >= window_ms_) {
        entry.failures = 0;
        entry.first_ms = now_ms;
    }
    ++entry.failures;
}

}  // namespace devserver
