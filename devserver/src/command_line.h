#pragma once

#include "service_settings.h"

#include <QStringList>

namespace devserver {

// Reads the service's options. On a mistake (or --help) it fills
// `message` and answers false; `exit_code` tells which of the two it was.
bool parse_command_line(const QStringList &arguments, ServiceSettings *settings, QString *message,
                        int *exit_code);

}  // namespace devserver
