#pragma once

#include "screen/screen_ids.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
struct AppContext;

// Screen factories keyed by screen id. The host asks it for a fresh screen
// on every switch.
class ScreenRegistry {
public:
    using Factory = std::function<QWidget *(AppContext &context)>;

    // Files the screen class T under its T::SCREEN_ID; T is built from the
    // context alone.
    template <typename T>
    void add() {
        add(T::SCREEN_ID, [](AppContext &context) -> QWidget * { return new T(context); });
    }
    void add(ScreenId screen_id, Factory factory);
    bool contains(ScreenId screen_id) const { return contains(screen_id.name()); }
    bool contains(const QString &screen_id) const { return factories_.contains(screen_id); }
    // A new screen, or nullptr for an id nobody registered.
    QWidget *create(const QString &screen_id, AppContext &context) const;
    QStringList ids() const { return factories_.keys(); }

private:
    QHash<QString, Factory> factories_;
};

// Every screen of the app, in one place.
void register_app_screens(ScreenRegistry &registry);
