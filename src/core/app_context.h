#pragma once

#include <QString>

class Config;
class GlobalSession;
class GlobalTranslations;
class ToneOutput;
class DeviceInfo;
class UrlOpener;
class ToviNotices;
class PushAddon;
class Vibrator;

// The global services of one run, built once by the composition root (or by
// a test fixture) and handed by reference to every screen and service.
// Nothing here is a singleton: a test builds its own set.
struct AppContext {
    Config &config;
    GlobalSession &session;
    GlobalTranslations &translations;
    ToneOutput &tones;
    const DeviceInfo &device;
    UrlOpener &urls;
    // The per-user data directory where the small preference files live.
    QString data_dir;
    // Set once the notices service exists (it needs the overlay layer).
    ToviNotices *notices = nullptr;
    PushAddon *push = nullptr;
    // The vibration motor; none (nullptr) is a device without one.
    Vibrator *vibrator = nullptr;
};
