/*
 * Gives the purge hook an empty body, so calling it changes nothing.
 */
#include "director/FontCacheSeam.h"

namespace ge::fontcacheseam {

void purgeFontCaches() {}

}  // namespace ge::fontcacheseam
