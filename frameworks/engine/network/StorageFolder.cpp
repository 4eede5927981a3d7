#include "network/StorageFolder.h"

#include <filesystem>
#include <system_error>

#include "core/FileUtils.h"
#include "core/Log.h"

namespace ge::network {

std::string checkedStorageFolder(const FileUtils& files, const std::string& requested, const char* owner) {
    const std::string full = files.checkedWritablePath(requested);  // logs a path outside
    if (full.empty()) return "";
    std::error_code ec;
    if (std::filesystem::equivalent(full, files.getWritablePath(), ec)) {
        ge::log("%s : refused the storage folder %s: it is the writable folder itself\n", owner, requested.c_str());
        return "";
    }
    return full.back() == '/' ? full : full + '/';
}

}  // namespace ge::network
