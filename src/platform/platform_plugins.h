#pragma once

#include "platform/system_notifier.h"

#include <memory>

class PushMessagingPlugin;
class SystemNotifier;

// The platform's optional components that background services look up at
// start. A desktop build has none of them; a phone build offers what it
// packages; tests offer any subset.
class PlatformPlugins {
public:
    virtual ~PlatformPlugins() = default;
    virtual bool is_android() const = 0;
    // A new system notifier, or nullptr when the platform has none.
    virtual std::unique_ptr<SystemNotifier> create_system_notifier() = 0;
    // The platform-registered push-messaging plugin, or nullptr.
    virtual PushMessagingPlugin *push_messaging_plugin() = 0;
};

// Desktop and development builds: no phone components at all.
class DesktopPlatformPlugins : public PlatformPlugins {
public:
    bool is_android() const override { return false; }
    std::unique_ptr<SystemNotifier> create_system_notifier() override { return nullptr; }
    PushMessagingPlugin *push_messaging_plugin() override { return nullptr; }
};
