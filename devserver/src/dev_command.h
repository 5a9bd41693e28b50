#pragma once

#include "service_settings.h"

#include <QJsonObject>

namespace devserver {

// The development commands run on a database file instead of serving
// (settings.command): today crypto-arrive, which simulates a payment on
// the test network. Prints the outcome as JSON; answers the exit code.
int run_dev_command(const ServiceSettings &settings);

}  // namespace devserver
