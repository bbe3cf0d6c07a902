// Must not compile: the register maps sit below every layer and name nothing of them, so a map's
// include root holds no layer's headers.
#include "core/Clock.h"
