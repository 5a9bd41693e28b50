// Must not compile: core is the first layer and sees no other. The layer
// guard's test builds this file and expects the include to be refused.
#include "screen/screen_base.h"
