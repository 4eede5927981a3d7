#include "core/FileIdentity.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "core/FileUtils.h"

namespace ge {

std::string fileIdentity(const std::string& name) {
    if (name.empty()) return "";
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files ? files->fullPathForFilename(name) : name;
    if (full.find('\0') != std::string::npos) return full;
    // The system's answer follows links, which folding ".." by text would get
    // wrong ("link/.." is the link target's parent).
    if (char* real = realpath(full.c_str(), nullptr)) {
        std::string resolved(real);
        free(real);
        return resolved;
    }
    std::string folded = std::filesystem::path(full).lexically_normal().string();
    if (folded.size() > 1 && folded.back() == '/') folded.pop_back();
    return folded.empty() ? full : folded;
}

}  // namespace ge
