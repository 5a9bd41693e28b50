#pragma once

#include "platform/tone_synth.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <optional>

class Config;
class QAudioSink;
class QIODevice;

// Plays the app's generated tones through the default audio output, in push
// mode on the main loop. Each tone is synthesized once per run and kept.
// Each kind of tone has its own player, so a new tone of one kind replaces
// the one still sounding while other kinds play on; the two settings tones
// share one player. Without an audio device (or when the device refuses
// the format) everything stays silent and nothing fails. What was asked
// for is recorded either way, for tests.
class ToneOutput : public QObject {
    Q_OBJECT
public:
    explicit ToneOutput(QObject *parent = nullptr);
    ~ToneOutput() override;

    // Plays only while `config.sound_enabled()`; answers whether it did.
    bool play_game_tone(GameTone tone, const Config &config);
    // The settings screen's confirmation: always plays.
    void play_settings_tone(SettingsTone tone);

    // Keeps every tone away from the audio device while still recording it
    // (tests on machines that do have speakers). On by default.
    void set_device_output(bool enabled) { device_output_ = enabled; }

    int played_count() const { return played_count_; }
    QString last_tone() const { return last_tone_; }
    // Known after the first tone: whether a usable audio output was found.
    bool has_audio_output() const { return sink_format_.has_value() && !device_.isNull(); }
    // Bytes of started tones not yet taken by the device; 0 once every
    // tone went over (or was given up on).
    qsizetype pending_bytes() const;

signals:
    void tone_started(const QString &name, int frames);

private:
    // One player per kind of game tone, one for the settings tones.
    static constexpr int PLAYER_COUNT = 6;
    static constexpr int SETTINGS_PLAYER = 5;
    static constexpr int TONE_COUNT = 7;  // five game tones, two settings tones

    // A device that takes nothing for this long is given up on, so the
    // feeding timer never runs on for a tone that cannot be heard.
    static constexpr int STALL_LIMIT_MS = 1000;
    static constexpr int FEED_INTERVAL_MS = 10;

    struct Player {
        QAudioSink *sink = nullptr;
        QIODevice *io = nullptr;
        QByteArray pcm;  // shares the cached bytes
        qsizetype written = 0;
        qint64 last_progress_ms = 0;

        bool pending() const { return io && written < pcm.size(); }
    };

    void play(int player, int tone_index, const QString &name, int buffer_ms);
    const ToneFrames &frames_for(int tone_index);
    const QByteArray &pcm_for(int tone_index);
    bool open_device();
    void feed_all();
    void feed(Player &player);

    std::array<Player, PLAYER_COUNT> players_;
    std::array<std::optional<ToneFrames>, TONE_COUNT> frames_;
    std::array<QByteArray, TONE_COUNT> pcm_;
    QTimer feeder_;
    QElapsedTimer clock_;
    QAudioDevice device_;
    std::optional<QAudioFormat> sink_format_;
    bool device_tried_ = false;
    bool device_output_ = true;
    int played_count_ = 0;
    QString last_tone_;
};
