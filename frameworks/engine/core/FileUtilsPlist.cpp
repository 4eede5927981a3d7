// The property-list members of FileUtils, over the plist reader and writer.
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/PlistReader.h"
#include "core/PlistWriter.h"

namespace ge {

// A list read from a file is a load of its own, or part of the load that
// reads it: a damaged one is refused in one line naming it.
ValueMap FileUtils::getValueMapFromFile(const std::string& filename) {
    LoadBudget::Scope load(filename);
    const std::string fullPath = fullPathForFilename(filename);
    DictMaker maker;
    return maker.dictionaryWithContentsOfFile(fullPath);
}

ValueMap FileUtils::getValueMapFromData(const char* filedata, int filesize) {
    DictMaker maker;
    return maker.dictionaryWithDataOfFile(filedata, filesize);
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) {
    LoadBudget::Scope load(filename);
    const std::string fullPath = fullPathForFilename(filename);
    DictMaker maker;
    return maker.arrayWithContentsOfFile(fullPath);
}

bool FileUtils::writeToFile(ValueMap& dict, const std::string& fullPath) {
    return writeValueMapToPlist(dict, fullPath);
}

}  // namespace ge
