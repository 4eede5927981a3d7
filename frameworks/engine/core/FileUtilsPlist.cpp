// The property-list members of FileUtils. They belong with the plist reader
// and writer (SAXParser, DictMaker); until those are in, files read this way
// come back empty and writes fail.
#include "core/FileUtils.h"
#include "core/Log.h"

namespace ge {

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) {
    log("ge: FileUtils: no property-list reader for %s", filename.c_str());
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char*, int) {
    log("ge: FileUtils: no property-list reader");
    return ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) {
    log("ge: FileUtils: no property-list reader for %s", filename.c_str());
    return ValueVector();
}

bool FileUtils::writeToFile(ValueMap&, const std::string& fullPath) {
    log("ge: FileUtils: no property-list writer for %s", fullPath.c_str());
    return false;
}

}  // namespace ge
