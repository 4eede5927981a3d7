/*
 * Passes reads, writes and removals straight to the process-wide standard user defaults, keeping
 * no copy here, so a stored value is seen by the next load.
 */
#include "operations/core/PreservationData.h"

#include "foundation/UserDefaults.h"

void PreservationData::saveNSStringValueWith(const ge::Value& value, const std::string& key) {
    platform::UserDefaults::standard().setObject(value, key);
}

ge::Value PreservationData::loadNSStringValueWithKey(const std::string& key) {
    return platform::UserDefaults::standard().objectForKey(key);
}

void PreservationData::removeNSStringValueWithKey(const std::string& key) {
    platform::UserDefaults::standard().removeObjectForKey(key);
}
