#pragma once

#include <QJsonObject>
#include <QString>

class Config;

// The app-wide game-sound switch. Stored as "settings.save" in the data
// directory (one JSON object, {"sound_enabled": true|false}, always written
// whole), mirrored for the run on Config. Anything unreadable means on.
// The same file carries the colour-blind marks (ColourMarksSetting) as a
// further key, written only while they are on, so the file of a player who
// never turns them on stays the one-field form every build reads.
class SoundSetting {
public:
    static constexpr const char *FILE_NAME = "settings.save";
    static constexpr const char *FIELD = "sound_enabled";

    // The stored flag: on when the file is absent, does not parse, is not
    // an object, or lacks the field (or holds something else than a bool).
    static bool read_stored(const QString &data_dir);
    // Writes the file whole, then sets Config's flag to the same value,
    // whether or not the file could be written. Answers whether it was.
    static bool write(const QString &data_dir, Config &config, bool enabled);
    // The flag of this run, on when it was never set.
    static bool read_in_memory(const Config &config);
    // Called once by the composition root, before any screen plays a sound.
    static void load_into(Config &config, const QString &data_dir);

    static QString file_path(const QString &data_dir);
    // The one writer of the file: both settings, whole. Answers whether the
    // file was written.
    static bool write_file(const QString &data_dir, bool sound_enabled, bool colour_blind_marks);
    // The file's object; empty when it is absent or holds no object.
    static QJsonObject read_file(const QString &data_dir);
};
