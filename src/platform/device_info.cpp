/*
 * Answers the device questions from Qt and the build settings, keeping no state.
 */
#include "platform/device_info.h"

#include "build_settings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSysInfo>

QString DesktopDeviceInfo::unique_id() const {
    const QByteArray id = QSysInfo::machineUniqueId();
    // Qt gives an empty id when it can determine none; the host name then stands in.
    return id.isEmpty() ? QSysInfo::machineHostName() : QString::fromLatin1(id);
}

QString DesktopDeviceInfo::locale_name() const { return QLocale::system().name(); }

QString DesktopDeviceInfo::app_name() const { return QString::fromUtf8(build_settings::app_name); }
