/*
 * Checks the game's short sounds at two levels: the samples that ToneSynth computes, and what
 * ToneOutput does when asked to play them. The synthesis tests compare length, loudness, phase and
 * envelope with values worked out from a rate of 44,100 frames per second. The playback tests
 * watch the tone_started signal, the play counter and the audio state: some with the device
 * switched off, one through the real audio layer, one with a missing or broken module file. Each
 * playback test builds its own ToneOutput, so its counts and its module lookup start afresh.
 */
#include "core/config.h"
#include "platform/tone_output.h"
#include "platform/tone_synth.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// Largest absolute left sample in the half-open window [from, to). The window is clipped to the
// end of the tone, and an empty window gives 0, so a tone that is too short fails the lower bounds
// instead of being read past its end.
double peak(const ToneFrames &frames, std::size_t from, std::size_t to) {
    double largest = 0;
    for (std::size_t i = from; i < to && i < frames.size(); ++i) {
        largest = std::max(largest, std::abs(double(frames[i].left)));
    }
    return largest;
}

double fraction(double cycles) {
    return cycles - std::floor(cycles);
}

}  // namespace

class TestTones : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests. Test mode moves the QStandardPaths locations, so files
    // kept there for the real user are not the ones in use.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void note_lengths() {
        // 44,100 × ms / 1000: 80 ms give 3528 frames. The frame counts in the tables below are
        // multiples of these four lengths.
        QCOMPARE(ToneSynth::frames_for_ms(80), 3528);
        QCOMPARE(ToneSynth::frames_for_ms(120), 5292);
        QCOMPARE(ToneSynth::frames_for_ms(100), 4410);
        QCOMPARE(ToneSynth::frames_for_ms(150), 6615);
    }

    void tones_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("buffer_ms");
        QTest::addColumn<double>("level");  // the largest sample, about
        // Frame counts are written as notes × frames per note. Three notes of 80 ms are 10,584
        // frames or 240 ms, which leaves 60 ms of the 300 ms buffer free.
        QTest::newRow("settings on") << "settings_on" << 3 * 3528 << 300 << 0.25;
        // The tightest fit: 2 × 4410 = 8820 frames is exactly 200 ms, the whole buffer.
        QTest::newRow("settings off") << "settings_off" << 2 * 4410 << 200 << 0.25;
        QTest::newRow("select") << "select" << 3528 << 100 << 0.2;
        QTest::newRow("match") << "match" << 2 * 3528 << 200 << 0.25;
        // The octave on top lifts the sum's crest to about 1.1365 × 0.3.
        QTest::newRow("victory") << "victory" << 5 * 5292 << 800 << 0.3 * 1.1365;
        QTest::newRow("match opening") << "match_opening" << 6615 << 200 << 0.3;
        QTest::newRow("match move") << "match_move" << 3528 << 100 << 0.2;
    }

    // The row gives only a name, so both enums are searched for the tone that bears it. A name
    // that neither knows leaves the samples empty and the buffer 0, and the frame count comparison
    // then fails.
    void tones() {
        QFETCH(QString, name);
        QFETCH(int, frames);
        QFETCH(int, buffer_ms);
        QFETCH(double, level);
        ToneFrames samples;
        int buffer = 0;
        for (auto tone : {GameTone::Select, GameTone::Match, GameTone::Victory, GameTone::MatchOpening,
                          GameTone::MatchMove}) {
            if (ToneSynth::name(tone) == name) {
                samples = ToneSynth::frames(tone);
                buffer = ToneSynth::buffer_ms(tone);
            }
        }
        // A second loop is needed because SettingsTone is another type than GameTone, and a braced
        // list must hold a single type.
        for (auto tone : {SettingsTone::On, SettingsTone::Off}) {
            if (ToneSynth::name(tone) == name) {
                samples = ToneSynth::frames(tone);
                buffer = ToneSynth::buffer_ms(tone);
            }
        }
        QCOMPARE(int(samples.size()), frames);
        QCOMPARE(buffer, buffer_ms);
        // The whole tone fits its stream buffer.
        QVERIFY(frames <= ToneSynth::frames_for_ms(buffer_ms));
        for (const StereoFrame &frame : samples) {
            QCOMPARE(frame.left, frame.right);
        }
        // The margin is lopsided: hardly anything may exceed the level, but the peak may lie up to
        // 0.005 below it, since samples need not land on the exact crest and the envelope may
        // already have begun to fall.
        const double largest = peak(samples, 0, samples.size());
        QVERIFY2(largest <= level + 1e-6 && largest >= level - 0.005, qPrintable(QString::number(largest)));
    }

    // Settings tones: the phase steps before each sample; the rising run
    // carries it from note to note, the falling pair starts each note at 0.
    void settings_phase_rules() {
        // Sample 0 is already one step of 440/44100 cycle into the sine. A generator that stepped
        // after the sample would give 0 here.
        const ToneFrames on = ToneSynth::settings_on();
        QVERIFY(qAbs(on[0].left - 0.25 * std::sin(TAU * 440.0 / 44100)) < 1e-6);
        // The first note runs 3528 × 440 / 44100 = 35.2 cycles, so the second begins at 0.2 plus
        // one step of 494 Hz, about 0.2112. That makes a sample near 0.243; starting again from 0
        // would give about 0.018.
        const double after_first_note = fraction(3528 * 440.0 / 44100);
        QVERIFY(qAbs(on[3528].left - 0.25 * std::sin(TAU * (after_first_note + 494.0 / 44100))) < 1e-4);

        // One cycle of the closing 220 Hz note takes about 200 frames, so the 300-frame window at
        // the end of this tone is sure to contain a crest.
        const ToneFrames off = ToneSynth::settings_off();
        QVERIFY(qAbs(off[0].left - 0.25 * std::sin(TAU * 330.0 / 44100)) < 1e-6);
        QVERIFY(qAbs(off[4410].left - 0.25 * std::sin(TAU * 220.0 / 44100)) < 1e-6);
        // Flat: the last cycle is as loud as the first.
        QVERIFY(peak(off, 8820 - 300, 8820) > 0.24);
    }

    // Select and match fall linearly from 1 to 0 within each note; the
    // match tone's phase runs on into its second note.
    void falling_envelopes() {
        const ToneFrames select = ToneSynth::select();
        QVERIFY(peak(select, 0, 60) > 0.19);
        // Around the middle the envelope runs from about 0.509 to 0.491, so with a level of 0.2
        // the peak must lie near 0.1. The two bounds together rule out a flat tone and a much
        // faster fall.
        QVERIFY(peak(select, 3528 / 2 - 30, 3528 / 2 + 30) < 0.103);
        QVERIFY(peak(select, 3528 / 2 - 30, 3528 / 2 + 30) > 0.095);
        // With 50 frames left a linear fall is down to 50/3528, so nothing in the tail may exceed
        // 0.2 × 50/3528, about 0.0028.
        QVERIFY(peak(select, 3528 - 50, 3528) < 0.2 * 50 / 3528.0 + 1e-6);

        const ToneFrames match = ToneSynth::match();
        QVERIFY(peak(match, 3528 - 50, 3528) < 0.25 * 50 / 3528.0 + 1e-6);
        // The second note is loud again straight after the first has faded out, so the envelope
        // restarts with each note although the phase does not.
        QVERIFY(peak(match, 3528, 3528 + 50) > 0.24);
        // 3528 × 523.25 / 44100 = 41.86 cycles, and one step of 659.25 Hz takes the fraction to
        // about 0.875. The expected sample is near -0.177, with no envelope factor because a note
        // opens at full level.
        const double phase = fraction(3528 * 523.25 / 44100 + 659.25 / 44100);
        QVERIFY(qAbs(match[3528].left - 0.25 * std::sin(TAU * phase)) < 1e-4);
    }

    // Victory: each note falls from 1 to about one half.
    void victory_envelope() {
        const ToneFrames victory = ToneSynth::victory();
        const std::size_t note = 5292;
        for (std::size_t n = 0; n < 5; ++n) {
            // Each note is measured over its first and last 120 frames. The ratio of the two peaks
            // cancels the common level and leaves the fall of the envelope, which must lie between
            // 0.46 and 0.54.
            const double start = peak(victory, n * note, n * note + 120);
            const double end = peak(victory, (n + 1) * note - 120, (n + 1) * note);
            QVERIFY2(start > 0.3 * 1.10, qPrintable(QString::number(start)));
            QVERIFY2(qAbs(end / start - 0.5) < 0.04, qPrintable(QString::number(end / start)));
        }
    }

    void synthesis_is_pure() {
        const ToneFrames a = ToneSynth::victory();
        const ToneFrames b = ToneSynth::victory();
        // The samples must match exactly, with no tolerance. Passing both end iterators makes
        // std::equal compare the lengths too, so a shorter second tone cannot pass or be overrun.
        QVERIFY(std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StereoFrame &x, const StereoFrame &y) {
            return x.left == y.left && x.right == y.right;
        }));
    }

    void game_tones_follow_the_setting_data() {
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("frames");
        QTest::newRow("select") << int(GameTone::Select) << "select" << 3528;
        QTest::newRow("match") << int(GameTone::Match) << "match" << 7056;
        QTest::newRow("victory") << int(GameTone::Victory) << "victory" << 26460;
        QTest::newRow("opening") << int(GameTone::MatchOpening) << "match_opening" << 6615;
        QTest::newRow("move") << int(GameTone::MatchMove) << "match_move" << 3528;
    }

    void game_tones_follow_the_setting() {
        QFETCH(int, tone);
        QFETCH(QString, name);
        QFETCH(int, frames);
        ToneOutput output;
        // Tones are still announced and counted with the device off, so the test needs no sound
        // hardware.
        output.set_device_output(false);
        QSignalSpy started(&output, &ToneOutput::tone_started);
        Config config{ConfigSettings{}};

        config.set_sound_enabled(false);
        // A refused tone must leave no trace: false is returned, no signal is sent and the counter
        // stays at 0.
        QVERIFY(!output.play_game_tone(GameTone(tone), config));
        QCOMPARE(started.count(), 0);
        QCOMPARE(output.played_count(), 0);

        config.set_sound_enabled(true);
        QVERIFY(output.play_game_tone(GameTone(tone), config));
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), name);
        QCOMPARE(started.at(0).at(1).toInt(), frames);
        QCOMPARE(output.last_tone(), name);
    }

    void settings_tones_play_whatever_the_setting() {
        ToneOutput output;
        output.set_device_output(false);
        QSignalSpy started(&output, &ToneOutput::tone_started);
        // No Config is passed here, so the sound setting has no say in these tones.
        output.play_settings_tone(SettingsTone::Off);
        output.play_settings_tone(SettingsTone::On);
        QCOMPARE(started.count(), 2);
        QCOMPARE(started.at(0).at(0).toString(), QString("settings_off"));
        QCOMPARE(started.at(0).at(1).toInt(), 8820);
        QCOMPARE(started.at(1).at(0).toString(), QString("settings_on"));
        QCOMPARE(started.at(1).at(1).toInt(), 10584);
        QCOMPARE(output.played_count(), 2);
    }

    // Through the real audio layer: with or without a device on this
    // machine, playing (and replacing a tone still sounding) must not fail.
    void plays_through_the_audio_layer() {
        ToneOutput output;
        Config config{ConfigSettings{}};
        QSignalSpy started(&output, &ToneOutput::tone_started);
        // A Config made from default ConfigSettings has sound on; otherwise this call would return
        // false.
        QVERIFY(output.play_game_tone(GameTone::Victory, config));
        QVERIFY(output.play_game_tone(GameTone::Victory, config));
        output.play_settings_tone(SettingsTone::On);
        output.play_settings_tone(SettingsTone::Off);
        QCOMPARE(started.count(), 4);
        // The device side came from the module the build put beside the app.
        QVERIFY(output.audio_state() != ToneOutput::AudioState::NotTried);
        QVERIFY(output.audio_state() != ToneOutput::AudioState::NoModule);
        if (output.has_audio_output()) {
            // Waits up to five seconds for the queued audio to drain. Without an output nothing
            // may be queued at all, so the other branch compares at once.
            QTRY_COMPARE_WITH_TIMEOUT(output.pending_bytes(), qsizetype(0), 5000);
        } else {
            QCOMPARE(output.pending_bytes(), qsizetype(0));
        }
    }

    // Without a usable audio module (a packaging fault) the tones are still
    // asked for and recorded; nothing sounds and nothing fails, and the
    // module is looked for once, not at every tone.
    void without_the_audio_module_the_tones_stay_silent_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no such file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a module") << QByteArray("not a shared object\n");
    }

    void without_the_audio_module_the_tones_stay_silent() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("libtovi_audio.so"));
        // The block also ends the life of the QFile, which closes it, so the content is on disk
        // before ToneOutput looks at the path.
        if (!content.isEmpty()) {
            QFile module(file);
            QVERIFY(module.open(QIODevice::WriteOnly));
            module.write(content);
        }
        ToneOutput output;
        // Has to come before the first tone, because that tone triggers the one lookup of the
        // module.
        output.set_audio_module(file);
        QSignalSpy started(&output, &ToneOutput::tone_started);
        Config config{ConfigSettings{}};
        QVERIFY(output.play_game_tone(GameTone::Match, config));
        QCOMPARE(output.audio_state(), ToneOutput::AudioState::NoModule);
        if (!content.isEmpty()) {
            // Were it looked for again, a module put there now would load.
            QVERIFY(QFile::remove(file));
            // QFile::copy refuses to overwrite, so the broken file has to be removed first. The
            // last candidate path must hold a real module for this step to work.
            QVERIFY(QFile::copy(ToneOutput::audio_module_candidates().constLast(), file));
        }
        output.play_settings_tone(SettingsTone::On);
        QCOMPARE(started.count(), 2);
        QCOMPARE(output.last_tone(), QString("settings_on"));
        QCOMPARE(output.audio_state(), ToneOutput::AudioState::NoModule);
        QVERIFY(!output.has_audio_output());
        QCOMPARE(output.pending_bytes(), qsizetype(0));
    }

    // Tones kept from the device never load the module.
    void tones_kept_from_the_device_load_no_module() {
        ToneOutput output;
        output.set_device_output(false);
        output.play_settings_tone(SettingsTone::Off);
        QCOMPARE(output.played_count(), 1);
        QCOMPARE(output.audio_state(), ToneOutput::AudioState::NotTried);
    }
};

QTEST_MAIN(TestTones)
#include "test_tones.moc"
