#pragma once
// Makes a folder the resource root of a fresh FileUtils while it lives, so
// that relative names resolve there; the old root comes back afterwards.
#include <cstdlib>
#include <optional>
#include <string>

#include "core/FileUtils.h"

namespace ge::test {

class ResourceRoot {
public:
    explicit ResourceRoot(const std::string& folder) {
        if (const char* root = std::getenv("GE_RESOURCE_ROOT")) _oldRoot = root;
        FileUtils::destroyInstance();
        setenv("GE_RESOURCE_ROOT", folder.c_str(), 1);
        FileUtils::getInstance();
    }
    ~ResourceRoot() {
        FileUtils::destroyInstance();
        if (_oldRoot) {
            setenv("GE_RESOURCE_ROOT", _oldRoot->c_str(), 1);
        } else {
            unsetenv("GE_RESOURCE_ROOT");
        }
    }
    ResourceRoot(const ResourceRoot&) = delete;
    ResourceRoot& operator=(const ResourceRoot&) = delete;

private:
    std::optional<std::string> _oldRoot;
};

}  // namespace ge::test
