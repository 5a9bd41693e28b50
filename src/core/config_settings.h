#pragma once

#include <QString>

// The build settings of Config. The app takes them from the build
// (`from_build`); tests and the test_urls diagnostic build their own.
struct ConfigSettings {
    bool use_network_ip = true;
    QString network_ip;
    QString port = QStringLiteral("443");
    bool use_ssl = true;
    QString pinned_ca_path = QStringLiteral(":/certs/pinned_ca.crt");
    bool debug_build = false;

    static ConfigSettings from_build();
};
