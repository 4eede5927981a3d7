#include "core/Version.h"

namespace ge {

const char* geVersion() { return "ge 3.3"; }

}  // namespace ge
