/*
 * Loads the app's property list from the resource root and answers with an empty map when there is
 * nothing to load.
 */
#include "app/InfoDictionary.h"

#include <string>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/LogLevel.h"

namespace platform {

namespace {
constexpr const char* kInfoFileName = "Info.plist";
}  // namespace

ge::ValueMap mainBundleInfoDictionary() {
    ge::FileUtils* files = ge::FileUtils::getInstance();
    const std::string path = files->getResourceRoot() + kInfoFileName;
    if (!files->isFileExist(path)) {
        ge::logDebug("ge: the app has no %s", kInfoFileName);
        return {};
    }
    ge::ValueMap map = files->getValueMapFromFile(path);
    // A file that parses to a dictionary without entries is logged here too, since both cases give
    // an empty map.
    if (map.empty()) ge::log("ge: %s holds no dictionary", kInfoFileName);
    return map;
}

}  // namespace platform
