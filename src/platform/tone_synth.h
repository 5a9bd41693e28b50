#pragma once

#include <QString>

#include <vector>

// One frame of generated audio, left and right in -1..1.
struct StereoFrame {
    float left = 0.0f;
    float right = 0.0f;
};
using ToneFrames = std::vector<StereoFrame>;

// Tones of the ball-sort game screen and of the head-to-head match screen;
// these follow the sound setting.
enum class GameTone { Select, Match, Victory, MatchOpening, MatchMove };
// The settings screen's confirmation tones; these play whatever the setting.
enum class SettingsTone { On, Off };

// The app's tones as sample frames at 44100 a second, the same value on
// both channels. Pure functions: the same call gives the same frames.
class ToneSynth {
public:
    static constexpr int SAMPLE_RATE = 44100;

    // 44100 × length, cut to a whole number; lengths are whole
    // milliseconds so that 0.12 s gives 5292, not 5291.999….
    static constexpr int frames_for_ms(int ms) { return SAMPLE_RATE * ms / 1000; }

    // Settings: the rising run 440, 494, 523.5 Hz, 0.08 s a note, phase
    // carried over; the falling pair 330 then 220 Hz, 0.1 s a note, phase
    // restarted. Amplitude 0.25, no envelope.
    static ToneFrames settings_on();
    static ToneFrames settings_off();
    // Ball sort: select 880 Hz 0.08 s at 0.2; match 523.25 then 659.25 Hz,
    // 0.08 s each, at 0.25; both falling linearly from 1 to 0 within each
    // note. Victory: five 0.12 s notes of a sine plus 0.3 × its octave,
    // envelope 1 − i / (2 × frames per note), 0.3 on the sum. Phase runs on.
    static ToneFrames select();
    static ToneFrames match();
    static ToneFrames victory();
    // Head-to-head: opening 440 Hz 0.15 s at 0.3; move 550 Hz 0.08 s at 0.2.
    static ToneFrames match_opening();
    static ToneFrames match_move();

    static ToneFrames frames(GameTone tone);
    static ToneFrames frames(SettingsTone tone);
    // Length of the stream buffer each tone is played through.
    static int buffer_ms(GameTone tone);
    static int buffer_ms(SettingsTone tone);
    static QString name(GameTone tone);
    static QString name(SettingsTone tone);
};
