#pragma once
// The storage folder of an asset manager: a folder the manager fills and
// empties, so it must lie inside the writable folder.
#include <string>

namespace ge {
class FileUtils;
}

namespace ge::network {

// The folder a script named, as a full path ending in "/": inside the
// writable folder (a relative path is taken from there) and not that folder
// itself. "" when refused, with one log line naming `owner`.
std::string checkedStorageFolder(const FileUtils& files, const std::string& requested, const char* owner);

}  // namespace ge::network
