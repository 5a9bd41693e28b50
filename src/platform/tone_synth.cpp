/*
 * Builds every tone from a small Voice recipe: one render loop accumulates a sine phase note by
 * note, shapes it with a per-note envelope, scales it by the peak and writes the same value to
 * both channels. The tone functions differ only in their recipe, and the frames overloads pick one
 * by enum value. Buffer lengths and names come from separate lookups on the same enums, so a new
 * tone needs an entry in each. Nothing is kept between calls.
 */
#include "platform/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// CarriedOver keeps the sine running across a note change, so the waveform does not jump there;
// Restarted begins each note at phase zero.
enum class Phase { CarriedOver, Restarted };
enum class Envelope { Flat, FallToZero, FallToHalf };

struct Voice {
    std::initializer_list<double> notes_hz;
    int note_ms = 0;
    Phase phase = Phase::CarriedOver;
    double peak = 0.0;
    Envelope envelope = Envelope::Flat;
    double octave = 0.0;  // weight of the sine at twice the frequency
};

// Gain for frame `i` of a note, with `i` from 0 to frames - 1. In an 80 ms note of 3528 frames,
// FallToZero gives 1 at frame 0, 0.5 at frame 1764 and 1/3528 at the last one; FallToHalf ends
// just above 0.5.
double envelope_at(Envelope envelope, int i, int frames) {
    switch (envelope) {
    case Envelope::Flat:
        return 1.0;
    case Envelope::FallToZero:
        return 1.0 - static_cast<double>(i) / frames;
    case Envelope::FallToHalf:
        return std::clamp(1.0 - static_cast<double>(i) / (2.0 * frames), 0.0, 1.0);
    }
    return 1.0;
}

ToneFrames render(const Voice &voice) {
    const int per_note = ToneSynth::frames_for_ms(voice.note_ms);
    ToneFrames out;
    out.reserve(static_cast<std::size_t>(per_note) * voice.notes_hz.size());
    constexpr double TAU = 2.0 * std::numbers::pi;
    double phase = 0.0;  // in cycles, 0..1
    for (const double hz : voice.notes_hz) {
        if (voice.phase == Phase::Restarted) {
            phase = 0.0;
        }
        const double step = hz / ToneSynth::SAMPLE_RATE;
        for (int i = 0; i < per_note; ++i) {
            // The step is added before the sample is taken, so a tone's first frame is already one
            // step into the cycle. A single subtraction is enough to wrap while the frequency
            // stays below the sample rate, because the step is then less than 1.
            phase += step;
            if (phase >= 1.0) {
                phase -= 1.0;
            }
            const double wave = std::sin(TAU * phase) + voice.octave * std::sin(2.0 * TAU * phase);
            // The peak scales the sum of both sines, so a sample stays within (1 + octave) × peak:
            // 1.3 × 0.3 = 0.39 for victory. Keep that product at or below 1 to stay in the frame's
            // range.
            const auto value = static_cast<float>(wave * envelope_at(voice.envelope, i, per_note) * voice.peak);
            out.push_back({value, value});
        }
    }
    return out;
}

}  // namespace

ToneFrames ToneSynth::settings_on() {
    return render({.notes_hz = {440.0, 494.0, 523.5}, .note_ms = 80, .phase = Phase::CarriedOver, .peak = 0.25});
}

ToneFrames ToneSynth::settings_off() {
    return render({.notes_hz = {330.0, 220.0}, .note_ms = 100, .phase = Phase::Restarted, .peak = 0.25});
}

ToneFrames ToneSynth::select() {
    return render({.notes_hz = {880.0}, .note_ms = 80, .peak = 0.2, .envelope = Envelope::FallToZero});
}

ToneFrames ToneSynth::match() {
    return render({.notes_hz = {523.25, 659.25}, .note_ms = 80, .peak = 0.25, .envelope = Envelope::FallToZero});
}

ToneFrames ToneSynth::victory() {
    return render({.notes_hz = {523.25, 587.33, 659.25, 783.99, 1046.5},
                   .note_ms = 120,
                   .peak = 0.3,
                   .envelope = Envelope::FallToHalf,
                   .octave = 0.3});
}

ToneFrames ToneSynth::match_opening() {
    return render({.notes_hz = {440.0}, .note_ms = 150, .peak = 0.3});
}

ToneFrames ToneSynth::match_move() {
    return render({.notes_hz = {550.0}, .note_ms = 80, .peak = 0.2});
}

ToneFrames ToneSynth::frames(GameTone tone) {
    switch (tone) {
    case GameTone::Select:
        return select();
    case GameTone::Match:
        return match();
    case GameTone::Victory:
        return victory();
    case GameTone::MatchOpening:
        return match_opening();
    case GameTone::MatchMove:
        return match_move();
    }
    return {};
}

ToneFrames ToneSynth::frames(SettingsTone tone) {
    return tone == SettingsTone::On ? settings_on() : settings_off();
}

// Each buffer covers its whole tone: victory lasts 5 × 120 = 600 ms and gets 800, match lasts 160
// and gets 200. Check the value here when a tone grows longer.
int ToneSynth::buffer_ms(GameTone tone) {
    switch (tone) {
    case GameTone::Select:
        return 100;
    case GameTone::Match:
        return 200;
    case GameTone::Victory:
        return 800;
    case GameTone::MatchOpening:
        return 200;
    case GameTone::MatchMove:
        return 100;
    }
    return 100;
}

// The falling pair fills its buffer exactly, 2 × 100 = 200 ms; the rising run takes 240 of its 300
// ms.
int ToneSynth::buffer_ms(SettingsTone tone) {
    return tone == SettingsTone::On ? 300 : 200;
}

QString ToneSynth::name(GameTone tone) {
    switch (tone) {
    case GameTone::Select:
        return QStringLiteral("select");
    case GameTone::Match:
        return QStringLiteral("match");
    case GameTone::Victory:
        return QStringLiteral("victory");
    case GameTone::MatchOpening:
        return QStringLiteral("match_opening");
    case GameTone::MatchMove:
        return QStringLiteral("match_move");
    }
    return QString();
}

QString ToneSynth::name(SettingsTone tone) {
    return tone == SettingsTone::On ? QStringLiteral("settings_on") : QStringLiteral("settings_off");
}
