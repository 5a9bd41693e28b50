#pragma once

// The account record lives in core/user.h, beside the session that hands
// it out; this name stays for the units that know it from here.
#include "core/user.h"
