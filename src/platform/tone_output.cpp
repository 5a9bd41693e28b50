/*
 * Turns a requested tone into sample frames, then into bytes in the sink's format, and hands those
 * to a numbered player. The tone is counted and announced before the device is touched, so that
 * record does not depend on sound hardware. Frames and bytes are cached per tone index.
 */
#include "platform/tone_output.h"

#include "core/config.h"
#include "core/console.h"
#include "core/plugin_module.h"

#include <algorithm>
#include <cmath>

namespace {

// Settings tones follow the game tones in the caches: settings value 1 gets index 5 + 1 = 6, the
// last of the seven slots. Game values must therefore stay within 0 to 4 and settings values
// within 0 to 1.
constexpr int GAME_TONE_COUNT = 5;

int tone_index(GameTone tone) { return static_cast<int>(tone); }
int tone_index(SettingsTone tone) { return GAME_TONE_COUNT + static_cast<int>(tone); }

}  // namespace

ToneOutput::ToneOutput(QObject *parent) : QObject(parent) {}

ToneOutput::~ToneOutput() = default;

QStringList ToneOutput::audio_module_candidates() {
    // Both named by the build (the module's file name, and where it put it).
    return plugin_module::candidates(QString::fromUtf8(TOVI_AUDIO_MODULE_NAME),
                                     QString::fromUtf8(TOVI_AUDIO_MODULE_BUILT));
}

bool ToneOutput::play_game_tone(GameTone tone, const Config &config) {
    if (!config.sound_enabled()) {
        return false;
    }
    // A game tone's index doubles as its player number, which leaves player 5 to the settings
    // tones.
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
    // The bytes depend on the sink's format, so without a sink the slot stays empty and can still
    // be filled later.
    if (!pcm.isEmpty() || !sink_) {
        return pcm;
    }
    const ToneFrames &frames = frames_for(index);
    // Two samples per frame, left then right: 100 frames make 200 samples, which take 800 bytes as
    // float or 400 as qint16.
    const auto sample_count = static_cast<qsizetype>(frames.size()) * 2;
    if (sink_->format() == ToneSink::Format::Float) {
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
            // Clamping first keeps the result within qint16: 1.5 becomes 32767 and -1.5 becomes
            // -32767.
            return static_cast<qint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        };
        for (const StereoFrame &frame : frames) {
            *out++ = to_int16(frame.left);
            *out++ = to_int16(frame.right);
        }
    }
    return pcm;
}

std::unique_ptr<ToneSink> ToneOutput::load_sink() {
    const QStringList files = module_file_.isEmpty() ? audio_module_candidates() : QStringList{module_file_};
    QString failure;
    // The cast gives null both for a null root and for one that is not a ToneSinkModule, so either
    // ends in the warning below.
    if (auto *module = qobject_cast<ToneSinkModule *>(plugin_module::load_root(files, ToneSinkModule_iid, failure))) {
        return module->create_sink(PLAYER_COUNT);
    }
    console::warn(QStringLiteral("⚠ No audio module (") +
                  (failure.isEmpty() ? QStringLiteral("not found") : failure) +
                  QStringLiteral("): tones stay silent"));
    return nullptr;
}

bool ToneOutput::open_device() {
    // The first attempt settles the state, so later tones neither reload the module nor repeat its
    // message, and a module file set afterwards has no effect.
    if (audio_state_ != AudioState::NotTried) {
        return audio_state_ == AudioState::Ready;
    }
    std::unique_ptr<ToneSink> sink = load_sink();
    if (!sink) {
        audio_state_ = AudioState::NoModule;
        return false;
    }
    switch (sink->open(ToneSynth::SAMPLE_RATE)) {
    case ToneSink::Opened::Ready:
        // Only an opened sink is kept; otherwise the local pointer destroys it on return and sink_
        // stays null.
        sink_ = std::move(sink);
        audio_state_ = AudioState::Ready;
        return true;
    case ToneSink::Opened::NoDevice:
        console::print(QStringLiteral("No audio output: tones stay silent"));
        audio_state_ = AudioState::NoDevice;
        return false;
    case ToneSink::Opened::NoFormat:
        console::warn(QStringLiteral("⚠ The audio output takes no 44100 Hz stereo: tones stay silent"));
        audio_state_ = AudioState::NoFormat;
        return false;
    }
    return false;
}

void ToneOutput::play(int player_index, int index, const QString &name, int buffer_ms) {
    ++played_count_;
    last_tone_ = name;
    emit tone_started(name, static_cast<int>(frames_for(index).size()));

    // With device output off, the module is not loaded and the state stays NotTried. Opening must
    // come before pcm_for, which needs sink_ to know the format.
    if (!device_output_ || !open_device()) {
        return;
    }
    sink_->play(player_index, pcm_for(index), buffer_ms);
}

qsizetype ToneOutput::pending_bytes() const { return sink_ ? sink_->pending_bytes() : 0; }
