#include "core/gzip_inflater.h"

namespace {
constexpr int GZIP_ONLY = 16 + MAX_WBITS;
constexpr qsizetype OUT_STEP = 64 * 1024;
}  // namespace

GzipInflater::GzipInflater(qint64 limit) : limit_(limit) {
    ready_ = inflateInit2(&stream_, GZIP_ONLY) == Z_OK;
    broken_ = !ready_;
}

GzipInflater::~GzipInflater() {
    if (ready_) {
        inflateEnd(&stream_);
    }
}

GzipInflater::Status GzipInflater::feed(QByteArrayView piece, QByteArray &out) {
    if (broken_) {
        return Status::Broken;
    }
    stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
    stream_.avail_in = uInt(piece.size());
    while (stream_.avail_in > 0) {
        if (!in_member_) {
            // A gzip body may hold several members one after the other.
            if (inflateReset(&stream_) != Z_OK) {
                broken_ = true;
                return Status::Broken;
            }
            in_member_ = true;
        }
        const qsizetype before = out.size();
        out.resize(before + OUT_STEP);
        stream_.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream_.avail_out = uInt(OUT_STEP);
        const int code = inflate(&stream_, Z_NO_FLUSH);
        const qsizetype made = OUT_STEP - qsizetype(stream_.avail_out);
        out.resize(before + made);
        produced_ += made;
        if (limit_ >= 0 && produced_ > limit_) {
            broken_ = true;
            return Status::TooLarge;
        }
        if (code == Z_STREAM_END) {
            in_member_ = false;
        } else if (code == Z_BUF_ERROR && made == 0) {
            break;  // needs more input than this piece holds
        } else if (code != Z_OK && code != Z_BUF_ERROR) {
            broken_ = true;
            return Status::Broken;
        }
    }
    return Status::Ok;
}
