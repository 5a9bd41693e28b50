// Must not compile: the rules come before the widgets, so a rule cannot
// reach the theme. The layer guard's test builds this file and expects the
// include to be refused.
#include "widgets/global_theme.h"
