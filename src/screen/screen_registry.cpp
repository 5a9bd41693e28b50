/*
 * Keeps screen factories in a hash by name and runs the matching one for each new screen.
 */
#include "screen/screen_registry.h"

#include <QWidget>

void ScreenRegistry::add(ScreenId screen_id, Factory factory) {
    // A repeated name replaces its earlier factory.
    factories_.insert(screen_id.name(), std::move(factory));
}

QWidget *ScreenRegistry::create(const QString &screen_id, AppContext &context) const {
    const auto it = factories_.constFind(screen_id);
    return it == factories_.constEnd() ? nullptr : (*it)(context);
}
