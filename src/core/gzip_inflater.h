#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

// Inflates a gzip body piece by piece as it arrives, so that a size limit
// holds for what comes out (a small compressed body can stand for a huge
// one) and a download never has to be held whole.
class GzipInflater {
public:
    enum class Status { Ok, Broken, TooLarge };

    // `limit`: the most bytes it may produce in all, or -1 for no limit.
    explicit GzipInflater(qint64 limit = -1);
    ~GzipInflater();
    GzipInflater(const GzipInflater &) = delete;
    GzipInflater &operator=(const GzipInflater &) = delete;

    // Appends what `piece` inflates to onto `out`.
    Status feed(QByteArrayView piece, QByteArray &out);
    // True when the input ended at the end of a whole gzip member (or there
    // was no input at all, as for a reply without a body).
    bool finish() const { return !broken_ && !in_member_; }
    qint64 produced() const { return produced_; }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool in_member_ = false;
    bool broken_ = false;
    qint64 limit_;
    qint64 produced_ = 0;
};
