/*
 * Returns the version string fixed at build time by the header's macro.
 */
#include "tenax/Version.h"

namespace Tenax {

const char* version() {
  return TENAX_VERSION_STRING;
}

}  // namespace Tenax
