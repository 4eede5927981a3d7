#pragma once
// File access that counts whole-file reads per base name and notes the
// thread of each read, for tests that show how often a file is read. Install
// it with CountingFiles (or FileUtils::setCreator) before the first use of
// the file utilities.
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/FileUtils.h"
#include "platform-linux/FileUtilsLinux.h"

namespace ge::test {

// Resource-root file access that counts whole-file reads per base name and
// notes the thread of each read.
class CountingFileUtils : public FileUtilsLinux {
public:
    Data getDataFromFile(const std::string& filename) override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            ++_reads[baseName(filename)];
            _threads[baseName(filename)].push_back(std::this_thread::get_id());
        }
        return FileUtilsLinux::getDataFromFile(filename);
    }
    ValueMap getValueMapFromFile(const std::string& filename) override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _threads[baseName(filename)].push_back(std::this_thread::get_id());
        }
        return FileUtilsLinux::getValueMapFromFile(filename);
    }
    // Reads of files of this base name.
    int reads(const std::string& name) const {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _reads.find(name);
        return it == _reads.end() ? 0 : it->second;
    }
    // The threads that read files of this base name (property lists included).
    std::vector<std::thread::id> threads(const std::string& name) const {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _threads.find(name);
        return it == _threads.end() ? std::vector<std::thread::id>() : it->second;
    }

private:
    static std::string baseName(const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    mutable std::mutex _mutex;
    std::map<std::string, int> _reads;
    std::map<std::string, std::vector<std::thread::id>> _threads;
};

// The counting file access as the process's file utilities while it lives;
// the plain Linux ones again afterwards.
class CountingFiles {
public:
    CountingFiles() {
        FileUtils::destroyInstance();
        FileUtils::setCreator([]() -> FileUtils* { return new CountingFileUtils(); });
        files = static_cast<CountingFileUtils*>(FileUtils::getInstance());
    }
    ~CountingFiles() {
        FileUtils::destroyInstance();
        FileUtils::setCreator([]() -> FileUtils* { return new FileUtilsLinux(); });
    }
    CountingFiles(const CountingFiles&) = delete;
    CountingFiles& operator=(const CountingFiles&) = delete;

    CountingFileUtils* files = nullptr;
};

}  // namespace ge::test
