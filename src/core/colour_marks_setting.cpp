/*
 * Keeps the marks flag in the file shared with the sound flag, and copies it to Config for the
 * run.
 */
#include "core/colour_marks_setting.h"

#include "core/config.h"
#include "core/sound_setting.h"

#include <QJsonObject>

bool ColourMarksSetting::read_stored(const QString &data_dir) {
    // A missing or non-boolean value reads as off, even the string "true".
    return SoundSetting::read_file(data_dir).value(QLatin1String(FIELD)).toBool(false);
}

bool ColourMarksSetting::write(const QString &data_dir, Config &config, bool on) {
    // The sound flag goes along because the write replaces both.
    const bool written = SoundSetting::write_file(data_dir, config.sound_enabled(), on);
    config.set_colour_blind_marks(on);
    return written;
}

void ColourMarksSetting::load_into(Config &config, const QString &data_dir) {
    config.set_colour_blind_marks(read_stored(data_dir));
}
