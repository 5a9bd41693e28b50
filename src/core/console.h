#pragma once

#include <QString>

// The app's console: plain lines, no levels beyond the platform's streams.
// Lines go through Qt's message system (info, warning, critical) so that the
// app's handler prints them bare and tests can capture them.
namespace console {
void print(const QString &line);
void warn(const QString &line);
void error(const QString &line);

// Writes info lines to standard output and warnings and errors to standard
// error, without Qt's decorations. Installed by the app's main.
void install_plain_handler();
}  // namespace console
