// Prints the build settings and the addresses made from them, and checks
// them; exits non-zero when a check fails.
#include "core/config.h"
#include "core/url_report.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Its own instance of the settings, and no environment override: this
    // reports what the build itself would use.
    Config config(ConfigSettings::from_build(), [](const char *) { return QString(); });
    bool ok = false;
    for (const QString &line : url_report(config, &ok)) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    return ok ? 0 : 1;
}
