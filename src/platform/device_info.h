#pragma once

#include <QString>

// What the operating system tells about the device. The desktop build asks
// Qt; tests give their own values.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    virtual QString unique_id() const = 0;
    // The locale as the system names it ("fr_CA", "en", "zh-Hant-TW", ...).
    virtual QString locale_name() const = 0;
    // The application name setting, or "" when it is absent.
    virtual QString app_name() const = 0;
};

class DesktopDeviceInfo : public DeviceInfo {
public:
    QString unique_id() const override;
    QString locale_name() const override;
    QString app_name() const override;
};

// A device whose answers are fixed; used by tests and benchmarks.
class FixedDeviceInfo : public DeviceInfo {
public:
    QString id = QStringLiteral("test-device");
    QString locale = QStringLiteral("en_US");
    QString name = QStringLiteral("Tovi Ball Puzzle");

    QString unique_id() const override { return id; }
    QString locale_name() const override { return locale; }
    QString app_name() const override { return name; }
};
