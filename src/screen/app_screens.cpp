#include "screen/screen_registry.h"

#include "core/app_context.h"

// One line per screen; screens that are not built yet have no entry, and a
// switch to their id is refused with a console error.
void register_app_screens(ScreenRegistry &registry) {
    (void)registry;
}
