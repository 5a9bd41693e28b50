#include "platform/tone_output.h"

#include "core/config.h"
#include "core/console.h"

#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>

namespace {

constexpr int GAME_TONE_COUNT = 5;

int tone_index(GameTone tone) { return static_cast<int>(tone); }
int tone_index(SettingsTone tone) { return GAME_TONE_COUNT + static_cast<int>(tone); }

QAudioFormat stereo_format(QAudioFormat::SampleFormat sample_format) {
    QAudioFormat format;
    format.setSampleRate(ToneSynth::SAMPLE_RATE);
    format.setChannelCount(2);
    format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    format.setSampleFormat(sample_format);
    return format;
}

}  // namespace

ToneOutput::ToneOutput(QObject *parent) : QObject(parent) {
    feeder_.setInterval(FEED_INTERVAL_MS);
    connect(&feeder_, &QTimer::timeout, this, &ToneOutput::feed_all);
    clock_.start();
}

ToneOutput::~ToneOutput() {
    for (Player &player : players_) {
        if (player.sink) {
            player.sink->stop();
        }
    }
}

bool ToneOutput::play_game_tone(GameTone tone, const Config &config) {
    if (!config.sound_enabled()) {
        return false;
    }
    play(tone_index(tone), tone_index(tone), ToneSynth::name(tone), ToneSynth::buffer_ms(tone));
    return true;
}

void ToneOutput::play_settings_tone(SettingsTone tone) {
    play(SETTINGS_PLAYER, tone_index(tone), ToneSynth::name(tone), ToneSynth::buffer_ms(tone));
}

const ToneFrames &ToneOutput::frames_for(int index) {
    std::optional<ToneFrames> &cached = frames_[static_cast<std::size_t>(index)];
    if (!cached) {
        cached = index < GAME_TONE_COUNT ? ToneSynth::frames(static_cast<GameTone>(index))
                                         : ToneSynth::frames(static_cast<SettingsTone>(index - GAME_TONE_COUNT));
    }
    return *cached;
}

const QByteArray &ToneOutput::pcm_for(int index) {
    QByteArray &pcm = pcm_[static_cast<std::size_t>(index)];
    if (!pcm.isEmpty() || !sink_format_) {
        return pcm;
    }
    const ToneFrames &frames = frames_for(index);
    const auto sample_count = static_cast<qsizetype>(frames.size()) * 2;
    if (sink_format_->sampleFormat() == QAudioFormat::Float) {
        pcm.resize(sample_count * static_cast<qsizetype>(sizeof(float)));
        auto *out = reinterpret_cast<float *>(pcm.data());
        for (const StereoFrame &frame : frames) {
            *out++ = frame.left;
            *out++ = frame.right;
        }
    } else {
        pcm.resize(sample_count * static_cast<qsizetype>(sizeof(qint16)));
        auto *out = reinterpret_cast<qint16 *>(pcm.data());
        const auto to_int16 = [](float v) {
            return static_cast<qint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        };
        for (const StereoFrame &frame : frames) {
            *out++ = to_int16(frame.left);
            *out++ = to_int16(frame.right);
        }
    }
    return pcm;
}

bool ToneOutput::open_device() {
    if (device_tried_) {
        return sink_format_.has_value();
    }
    device_tried_ = true;
    device_ = QMediaDevices::defaultAudioOutput();
    if (device_.isNull()) {
        console::print(QStringLiteral("No audio output: tones stay silent"));
        return false;
    }
    for (const auto sample_format : {QAudioFormat::Int16, QAudioFormat::Float}) {
        const QAudioFormat format = stereo_format(sample_format);
        if (device_.isFormatSupported(format)) {
            sink_format_ = format;
            return true;
        }
    }
    console::warn(QStringLiteral("⚠ The audio output takes no 44100 Hz stereo: tones stay silent"));
    return false;
}

void ToneOutput::play(int player_index, int index, const QString &name, int buffer_ms) {
    ++played_count_;
    last_tone_ = name;
    emit tone_started(name, static_cast<int>(frames_for(index).size()));

    if (!device_output_ || !open_device()) {
        return;
    }
    Player &player = players_[static_cast<std::size_t>(player_index)];
    if (!player.sink) {
        player.sink = new QAudioSink(device_, *sink_format_, this);
        QAudioSink *sink = player.sink;
        // Let a drained player go, rather than hold the device open.
        connect(sink, &QAudioSink::stateChanged, this, [this, sink, player_index](QAudio::State state) {
            Player &p = players_[static_cast<std::size_t>(player_index)];
            if (state == QAudio::IdleState && p.sink == sink && !p.pending()) {
                p.io = nullptr;
                sink->stop();
            }
        });
    }
    player.sink->stop();
    player.io = nullptr;
    player.pcm = pcm_for(index);
    player.written = 0;
    // Big enough for the whole tone, so it usually goes over in one write.
    const qsizetype buffer_bytes = sink_format_->bytesForDuration(qint64(buffer_ms) * 1000);
    player.sink->setBufferSize(std::max(buffer_bytes, player.pcm.size()));
    player.io = player.sink->start();
    if (!player.io || player.sink->error() != QAudio::NoError) {
        player.io = nullptr;
        return;
    }
    player.last_progress_ms = clock_.elapsed();
    feed(player);
    if (player.pending() && !feeder_.isActive()) {
        feeder_.start();
    }
}

void ToneOutput::feed(Player &player) {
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

qsizetype ToneOutput::pending_bytes() const {
    qsizetype pending = 0;
    for (const Player &player : players_) {
        if (player.pending()) {
            pending += player.pcm.size() - player.written;
        }
    }
    return pending;
}

void ToneOutput::feed_all() {
    bool pending = false;
    for (Player &player : players_) {
        feed(player);
        pending = pending || player.pending();
    }
    if (!pending) {
        feeder_.stop();
    }
}
