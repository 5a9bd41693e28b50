#pragma once

#include "platform/tone_sink.h"
#include "platform/tone_synth.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class Config;

// Plays the app's generated tones through the default audio output. Each
// tone is synthesized once per run and kept. Each kind of tone has its own
// player, so a new tone of one kind replaces the one still sounding while
// other kinds play on; the two settings tones share one player. The device
// side is a module (ToneSink) loaded at the first tone that goes to a
// device. Without the module or an audio device (or when the device
// refuses the format) everything stays silent and nothing fails. What was
// asked for is recorded either way, for tests.
class ToneOutput : public QObject {
    Q_OBJECT
public:
    // How far the first tone that went to a device got.
    enum class AudioState { NotTried, NoModule, NoDevice, NoFormat, Ready };

    explicit ToneOutput(QObject *parent = nullptr);
    ~ToneOutput() override;

    // Plays only while `config.sound_enabled()`; answers whether it did.
    bool play_game_tone(GameTone tone, const Config &config);
    // The settings screen's confirmation: always plays.
    void play_settings_tone(SettingsTone tone);

    // Keeps every tone away from the audio device while still recording it
    // (tests on machines that do have speakers). On by default.
    void set_device_output(bool enabled) { device_output_ = enabled; }
    // The module file to load instead of the one built beside the app.
    void set_audio_module(const QString &file) { module_file_ = file; }
    // Where the app looks for its audio module: beside its executable, then
    // where the build that made it put the module.
    static QStringList audio_module_candidates();

    int played_count() const { return played_count_; }
    QString last_tone() const { return last_tone_; }
    AudioState audio_state() const { return audio_state_; }
    // Known after the first tone: whether a usable audio output was found.
    bool has_audio_output() const { return audio_state_ == AudioState::Ready; }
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

    void play(int player, int tone_index, const QString &name, int buffer_ms);
    const ToneFrames &frames_for(int tone_index);
    const QByteArray &pcm_for(int tone_index);
    bool open_device();
    std::unique_ptr<ToneSink> load_sink();

    std::array<std::optional<ToneFrames>, TONE_COUNT> frames_;
    std::array<QByteArray, TONE_COUNT> pcm_;
    std::unique_ptr<ToneSink> sink_;
    QString module_file_;
    AudioState audio_state_ = AudioState::NotTried;
    bool device_output_ = true;
    int played_count_ = 0;
    QString last_tone_;
};
