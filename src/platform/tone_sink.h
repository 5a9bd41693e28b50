#pragma once

#include <QByteArray>
#include <QtPlugin>

#include <memory>

// The audio device side of the tones. The app itself links no audio
// library: the sound system's client and its codecs are a good part of
// what a start would otherwise map before the first frame, for tones
// nobody hears that soon. The one implementation lives in a module of its
// own (ToneSinkModule), loaded at the first tone that goes to a device.
class ToneSink {
public:
    enum class Format { Int16, Float };
    enum class Opened {
        Ready,
        NoDevice,  // no default audio output
        NoFormat,  // the output takes neither 16-bit nor float stereo at the rate
    };

    virtual ~ToneSink() = default;

    // Opens the default output for stereo at `sample_rate`, preferring 16-bit
    // samples. Asked once.
    virtual Opened open(int sample_rate) = 0;
    // The sample format `play` takes; meaningful once `open` said Ready.
    virtual Format format() const = 0;
    // Plays interleaved stereo `pcm` on player `player`, replacing what that
    // player still sounds; the others play on. The device's buffer holds at
    // least `buffer_ms`.
    virtual void play(int player, const QByteArray &pcm, int buffer_ms) = 0;
    // Bytes of started tones not yet taken by the device.
    virtual qsizetype pending_bytes() const = 0;
};

// What the module's root object offers.
class ToneSinkModule {
public:
    virtual ~ToneSinkModule() = default;
    // A sink with `player_count` players, none of them open yet.
    virtual std::unique_ptr<ToneSink> create_sink(int player_count) = 0;
};

#define ToneSinkModule_iid "rulo.tovi.ToneSinkModule/1"
Q_DECLARE_INTERFACE(ToneSinkModule, ToneSinkModule_iid)
