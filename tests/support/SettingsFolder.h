#pragma once
// Keeps the settings of one test in a folder of its own while it lives:
// `folder`/writable/ is FileUtils' writable folder (where UserDefault keeps
// its store) and `folder`/cache the XDG cache home (where the legacy settings
// file is looked for). UserDefault is destroyed on both sides, so the store is
// read from the folder and a pending change is written there, not elsewhere;
// the old writable folder and cache home come back afterwards.
#include <cstdlib>
#include <optional>
#include <string>

#include "core/FileUtils.h"
#include "core/UserDefault.h"
#include "platform-linux/FileUtilsLinux.h"

namespace ge::test {

class SettingsFolder {
public:
    explicit SettingsFolder(const std::string& folder) {
        UserDefault::destroyInstance();
        _oldWritable = files()->getWritablePath();
        files()->setWritablePath(folder + "/writable/");
        if (const char* cache = std::getenv("XDG_CACHE_HOME")) _oldCacheHome = cache;
        setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    }
    ~SettingsFolder() {
        UserDefault::destroyInstance();
        files()->setWritablePath(_oldWritable);
        if (_oldCacheHome) {
            setenv("XDG_CACHE_HOME", _oldCacheHome->c_str(), 1);
        } else {
            unsetenv("XDG_CACHE_HOME");
        }
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

private:
    static FileUtilsLinux* files() { return static_cast<FileUtilsLinux*>(FileUtils::getInstance()); }

    std::string _oldWritable;
    std::optional<std::string> _oldCacheHome;
};

}  // namespace ge::test
