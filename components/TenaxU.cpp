// Compiles the umbrella header on its own, so that it stays self-contained.
#include "TenaxU.h"
