#pragma once

#include <QStringList>

class Config;

// What the test_urls diagnostic prints: the settings, the addresses made
// from them, and the checks (both addresses on the service host, neither on
// port 3000, TLS on). `ok` answers whether the checks passed.
QStringList url_report(const Config &config, bool *ok = nullptr);
