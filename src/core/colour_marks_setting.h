#pragma once

#include <QString>

class Config;

// Whether balls carry colour-blind marks. Kept in "settings.save" beside
// the sound flag (SoundSetting writes the file) under "colour_blind_marks",
// mirrored for the run on Config. Off unless the file says true, so every
// file written before the marks existed reads as off.
class ColourMarksSetting {
public:
    static constexpr const char *FIELD = "colour_blind_marks";

    static bool read_stored(const QString &data_dir);
    // Writes the file whole (the sound flag as Config holds it), then sets
    // Config's flag, whether or not the file could be written.
    static bool write(const QString &data_dir, Config &config, bool on);
    // Called once by the composition root, before the first game screen.
    static void load_into(Config &config, const QString &data_dir);
};
