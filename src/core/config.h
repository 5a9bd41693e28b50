#pragma once

#include "core/config_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class HttpRequest;

// Where the game service lives and how every one-shot request to it is set
// up; also carries the content version and the in-memory sound and
// colour-blind marks flags.
class Config : public QObject {
    Q_OBJECT
public:
    // The environment is read through a function so tests can give a debug
    // build its own TOVI_API_BASE without touching the process environment.
    using EnvReader = std::function<QString(const char *name)>;

    explicit Config(ConfigSettings settings, EnvReader env = {}, QObject *parent = nullptr);

    const ConfigSettings &settings() const { return settings_; }

    QString get_base_url() const;
    QString get_api_url(const QString &endpoint) const;
    QString get_websocket_url() const;
    QString get_colyseus_url(const QString &room_name) const;
    void configure_http_request(HttpRequest &request);

    // The pinned CA (one certificate, PEM or DER, as the file holds it),
    // loaded on the first call only; a failed load is final for the run.
    // Telling a certificate from other bytes takes the network module, so
    // the first call loads it: make it when a connection is on its way.
    std::optional<QByteArray> _pinned_ca();
    bool pinned_ca_tried() const { return pinned_ca_tried_; }

    // The console lines written when the service starts.
    QStringList startup_lines() const;
    void print_startup_lines() const;

    QString CURRENT_VERSION = QStringLiteral("1.0.1");

    bool sound_enabled() const { return sound_enabled_.value_or(true); }
    void set_sound_enabled(bool on) { sound_enabled_ = on; }
    // Colour-blind ball marks of this run; off until set (ColourMarksSetting).
    bool colour_blind_marks() const { return colour_blind_marks_; }
    void set_colour_blind_marks(bool on) { colour_blind_marks_ = on; }

private:
    QString service_host() const;

    ConfigSettings settings_;
    EnvReader env_;
    std::optional<QByteArray> pinned_ca_;
    bool pinned_ca_tried_ = false;
    std::optional<bool> sound_enabled_;
    bool colour_blind_marks_ = false;
};
