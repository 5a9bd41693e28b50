/*
 * Keeps the sound switch in step between a small JSON settings file and the running Config.
 * Start-up copies the stored flag into Config, later reads use Config alone, and a change goes to
 * the file first and then to Config. The file is shared with the colour-blind marks, so each save
 * rebuilds both settings.
 */
#include "core/sound_setting.h"

#include "core/colour_marks_setting.h"
#include "core/config.h"
#include "core/console.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

QString SoundSetting::file_path(const QString &data_dir) {
    return QDir(data_dir).filePath(QString::fromLatin1(FILE_NAME));
}

QJsonObject SoundSetting::read_file(const QString &data_dir) {
    QFile file(file_path(data_dir));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Text that does not parse, or whose top level is a list, gives an empty object here, so
    // callers need no error path.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool SoundSetting::read_stored(const QString &data_dir) {
    const QJsonValue value = read_file(data_dir).value(QLatin1String(FIELD));
    return value.isBool() ? value.toBool() : true;
}

bool SoundSetting::write_file(const QString &data_dir, bool sound_enabled, bool colour_blind_marks) {
    QJsonObject object;
    object.insert(QLatin1String(FIELD), sound_enabled);
    if (colour_blind_marks) {
        object.insert(QLatin1String(ColourMarksSetting::FIELD), true);
    }
    const QByteArray content = QJsonDocument(object).toJson(QJsonDocument::Compact);

    bool written = false;
    // An empty directory would resolve to the working directory, so it counts as a failed save.
    if (!data_dir.isEmpty() && QDir().mkpath(data_dir)) {
        QSaveFile file(file_path(data_dir));
        // QSaveFile replaces the old file only on commit, so a failed or short write leaves the
        // earlier settings intact.
        written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    }
    if (!written) {
        console::warn(QStringLiteral("⚠ Could not save the settings to ") + file_path(data_dir));
    }
    return written;
}

bool SoundSetting::write(const QString &data_dir, Config &config, bool enabled) {
    // The marks come from Config, not from the file, so Config must already hold them or this save
    // drops their key.
    const bool written = write_file(data_dir, enabled, config.colour_blind_marks());
    config.set_sound_enabled(enabled);
    return written;
}

bool SoundSetting::read_in_memory(const Config &config) {
    return config.sound_enabled();
}

void SoundSetting::load_into(Config &config, const QString &data_dir) {
    config.set_sound_enabled(read_stored(data_dir));
}
