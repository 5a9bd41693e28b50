/*
 * Supplies a start that ignores its arguments and emits nothing.
 */
#include "platform/desktop_push_addon.h"

void DesktopPushAddon::start(const QString &, const QString &, const QString &, const QString &,
                             const QString &) {}
