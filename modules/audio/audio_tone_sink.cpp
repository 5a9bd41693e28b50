// The tones' audio device: the default output through Qt Multimedia, in push
// mode on the main loop. Built as a module the app loads at its first tone.
#include "platform/tone_sink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QList>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace {

// Plays PCM tones for a fixed number of players, each with its own QAudioSink on the device and
// format that open() picked. play() replaces whatever its player was sounding, writes as much as
// the sink has room for, and leaves any rest to a timer shared by all players, which runs
// feed_all() every 10 ms until nothing is pending. A player whose io is null has nothing to feed,
// whatever its pcm still holds. play() does nothing until open() has found a format.
class AudioToneSink : public QObject, public ToneSink {
public:
    explicit AudioToneSink(int player_count) : players_(player_count) {
        feeder_.setInterval(FEED_INTERVAL_MS);
        connect(&feeder_, &QTimer::timeout, this, &AudioToneSink::feed_all);
        clock_.start();
    }

    ~AudioToneSink() override {
        // The sinks are children of this object, so the QObject base deletes them only after the
        // members are gone. Stopping them here lets the stateChanged handler run while players_
        // still exists.
        for (Player &player : players_) {
            if (player.sink) {
                player.sink->stop();
            }
        }
    }

    Opened open(int sample_rate) override {
        device_ = QMediaDevices::defaultAudioOutput();
        if (device_.isNull()) {
            return Opened::NoDevice;
        }
        // Int16 is tried first, so Float is chosen only when the device refuses 16-bit stereo at
        // this rate; the caller learns which from format().
        for (const auto sample_format : {QAudioFormat::Int16, QAudioFormat::Float}) {
            QAudioFormat format;
            format.setSampleRate(sample_rate);
            format.setChannelCount(2);
            format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
            format.setSampleFormat(sample_format);
            if (device_.isFormatSupported(format)) {
                format_ = format;
                return Opened::Ready;
            }
        }
        // format_ is left as it was, so after a failed first open() it is still invalid and play()
        // returns early.
        return Opened::NoFormat;
    }

    Format format() const override {
        return format_.sampleFormat() == QAudioFormat::Float ? Format::Float : Format::Int16;
    }

    void play(int player_index, const QByteArray &pcm, int buffer_ms) override {
        if (player_index < 0 || player_index >= players_.size() || !format_.isValid()) {
            return;
        }
        Player &player = players_[player_index];
        if (!player.sink) {
            player.sink = new QAudioSink(device_, format_, this);
            QAudioSink *sink = player.sink;
            // Let a drained player go, rather than hold the device open.
            connect(sink, &QAudioSink::stateChanged, this, [this, sink, player_index](QAudio::State state) {
                Player &p = players_[player_index];
                // A sink also goes idle when its buffer runs dry before the whole tone is written;
                // pending() tells that gap from the tone's end.
                if (state == QAudio::IdleState && p.sink == sink && !p.pending()) {
                    p.io = nullptr;
                    sink->stop();
                }
            });
        }
        // Stopping ends the use of the device that start() returned, so io is cleared with it. It
        // must also come before setBufferSize(), which has no effect on a running sink.
        player.sink->stop();
        player.io = nullptr;
        player.pcm = pcm;
        player.written = 0;
        // Big enough for the whole tone, so it usually goes over in one write.
        const qsizetype buffer_bytes = format_.bytesForDuration(qint64(buffer_ms) * 1000);
        // At 48000 Hz in Int16 stereo a frame is 4 bytes, so a buffer_ms of 100 asks for 19200
        // bytes; a tone of 30000 bytes raises that to 30000.
        player.sink->setBufferSize(std::max(buffer_bytes, player.pcm.size()));
        player.io = player.sink->start();
        if (!player.io || player.sink->error() != QAudio::NoError) {
            player.io = nullptr;
            return;
        }
        // Counted from this tone's start, so that feed() does not measure a stall from the
        // previous tone's last write.
        player.last_progress_ms = clock_.elapsed();
        feed(player);
        if (player.pending() && !feeder_.isActive()) {
            feeder_.start();
        }
    }

    // Counts only bytes not yet handed to a sink, so it can be 0 while a tone is still sounding.
    qsizetype pending_bytes() const override {
        qsizetype pending = 0;
        for (const Player &player : players_) {
            if (player.pending()) {
                pending += player.pcm.size() - player.written;
            }
        }
        return pending;
    }

private:
    // A device that takes nothing for this long is given up on, so the
    // feeding timer never runs on for a tone that cannot be heard.
    static constexpr int STALL_LIMIT_MS = 1000;
    static constexpr int FEED_INTERVAL_MS = 10;

    struct Player {
        QAudioSink *sink = nullptr;
        QIODevice *io = nullptr;
        QByteArray pcm;  // shares the caller's bytes
        qsizetype written = 0;
        qint64 last_progress_ms = 0;

        bool pending() const { return io && written < pcm.size(); }
    };

    // Writes until the tone is handed over, the sink is full or a write takes nothing. With the
    // last progress at 5000 ms, a tone still pending is dropped by the first call after 6000 ms.
    void feed(Player &player) {
        while (player.pending()) {
            const qsizetype room = player.sink->bytesFree();
            if (room <= 0) {
                break;
            }
            const qsizetype chunk = std::min(room, player.pcm.size() - player.written);
            const qint64 taken = player.io->write(player.pcm.constData() + player.written, chunk);
            if (taken <= 0) {
                break;
            }
            player.written += taken;
            player.last_progress_ms = clock_.elapsed();
        }
        if (player.pending() && clock_.elapsed() - player.last_progress_ms > STALL_LIMIT_MS) {
            player.sink->stop();
            player.io = nullptr;
        }
    }

    void feed_all() {
        bool pending = false;
        for (Player &player : players_) {
            feed(player);
            pending = pending || player.pending();
        }
        // Finished and stalled players both count as not pending, so the timer stops for either;
        // play() starts it again.
        if (!pending) {
            feeder_.stop();
        }
    }

    QList<Player> players_;
    QTimer feeder_;
    QElapsedTimer clock_;
    QAudioDevice device_;
    QAudioFormat format_;
};

}  // namespace

class AudioToneSinkModule : public QObject, public ToneSinkModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ToneSinkModule_iid)
    Q_INTERFACES(ToneSinkModule)
public:
    std::unique_ptr<ToneSink> create_sink(int player_count) override {
        return std::make_unique<AudioToneSink>(player_count);
    }
};

#include "audio_tone_sink.moc"
