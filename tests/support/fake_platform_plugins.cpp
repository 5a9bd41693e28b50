#include "support/fake_platform_plugins.h"
